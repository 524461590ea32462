#include "platform/dos/devices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos/dos_errors.h"
#include "platform/fake/temp_drive.h"

namespace platform {
namespace {

using fake::TempDir;

TEST(Devices, NamesWithAnyExtensionAndCase) {
  struct Case {
    const char* name;
    std::optional<DosDevice> device;
  } cases[] = {
      {"PRN", DosDevice::kLpt1},      {"prn.txt", DosDevice::kLpt1}, {"LPT1.DOC", DosDevice::kLpt1},
      {"lpt2", DosDevice::kLpt2},     {"LPT3.X", DosDevice::kLpt3},  {"AUX", DosDevice::kCom1},
      {"COM1.DAT", DosDevice::kCom1}, {"com2", DosDevice::kCom2},    {"NUL.ABC", DosDevice::kNul},
      {"CON", DosDevice::kCon},       {"LPT4", std::nullopt},        {"PRNX", std::nullopt},
      {"NULL", std::nullopt},         {"XPRN.TXT", std::nullopt},    {"TXT.PRN", std::nullopt},
      {"PRN:", DosDevice::kLpt1},     {"com2:", DosDevice::kCom2},   {"A:", std::nullopt},
  };
  for (const Case& k : cases) EXPECT_EQ(DeviceFromName(k.name), k.device) << k.name;
}

// Writes text to a device through a fresh open, and closes it; the first failing code.
int Send(const Devices& devices, DosDevice device, std::string_view text) {
  std::unique_ptr<DeviceStream> s;
  if (int e = devices.Open(device, &s)) return e;
  size_t done;
  int w = s->Write(text.data(), text.size(), &done);
  int c = s->Close();
  return w ? w : c;
}

TEST(Devices, TargetsFromTheSettings) {
  TempDir bin("bin"), beside("beside");
  Environment env;
  env.Set("PATH", "/nonexistent");
  Devices devices;
  devices.Configure(HostSettingsOrThrow(env, beside.path()), env, beside.path());
  EXPECT_EQ(devices.Target(DosDevice::kLpt1), beside.At("lpt1.txt"));
  EXPECT_EQ(devices.Target(DosDevice::kCom2), beside.At("com2.txt"));
  bin.Write("lp", "#!/bin/sh\ncat >/dev/null\n");
  chmod(bin.At("lp").c_str(), 0755);
  env.Set("PATH", "/nonexistent:" + bin.path());
  devices.Configure(HostSettingsOrThrow(env, beside.path()), env, beside.path());
  EXPECT_EQ(devices.Target(DosDevice::kLpt1), "|lp");
  EXPECT_EQ(devices.Target(DosDevice::kLpt2), beside.At("lpt2.txt"));
  env.Set("DOS_LPT1", "/tmp/printer.out");
  env.Set("DOS_COM1", "|cat");
  devices.Configure(HostSettingsOrThrow(env, beside.path()), env, beside.path());
  EXPECT_EQ(devices.Target(DosDevice::kLpt1), "/tmp/printer.out");
  EXPECT_EQ(devices.Target(DosDevice::kCom1), "|cat");
}

// The default file lies beside the C: directory, where others may be able to write: whatever
// was planted under its name is not written to.
TEST(Devices, TheDefaultFileIsNeverWrittenThroughALinkNorToAFifo) {
  alarm(30);  // a print held by a FIFO ends the test run rather than holding it
  TempDir beside("beside"), elsewhere("elsewhere");
  Environment env;
  env.Set("PATH", "/nonexistent");
  Devices devices;
  devices.Configure(HostSettingsOrThrow(env, beside.path()), env, beside.path());
  const mode_t mask = umask(0);  // the mode must not depend on the umask being kind
  EXPECT_EQ(Send(devices, DosDevice::kLpt1, "page 1\f"), kDosOk);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(beside.At("lpt1.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "made readable by others";
  EXPECT_EQ(Send(devices, DosDevice::kLpt1, "page 2\f"), kDosOk);
  EXPECT_EQ(beside.Read("lpt1.txt"), "page 1\fpage 2\f");

  elsewhere.Write("victim", "theirs");
  ASSERT_EQ(symlink(elsewhere.At("victim").c_str(), beside.At("lpt2.txt").c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.At("made").c_str(), beside.At("lpt3.txt").c_str()), 0);  // dangling
  ASSERT_EQ(mkfifo(beside.At("com1.txt").c_str(), 0666), 0);
  for (DosDevice device : {DosDevice::kLpt2, DosDevice::kLpt3, DosDevice::kCom1}) {
    SCOPED_TRACE(DeviceName(device));
    EXPECT_EQ(Send(devices, device, "page"), kDosWriteFault);
  }
  EXPECT_EQ(elsewhere.Read("victim"), "theirs");
  EXPECT_FALSE(elsewhere.Exists("made"));

  // A file the user names is the user's choice: a link there is followed.
  devices.SetTarget(DosDevice::kLpt2, beside.At("lpt2.txt"));
  EXPECT_EQ(Send(devices, DosDevice::kLpt2, " and mine"), kDosOk);
  EXPECT_EQ(elsewhere.Read("victim"), "theirs and mine");
  alarm(0);
}

TEST(Devices, TheDefaultFilesFolderIsMadeWhenNothingHasMadeItYet) {
  // A fresh account: nothing has used C: yet, so the folder beside it is not there.
  TempDir home("home");
  const std::string beside = home.At("dos");
  Environment env;
  env.Set("PATH", "/nonexistent");
  Devices devices;
  devices.Configure(HostSettingsOrThrow(env, home.path()), env, beside);
  EXPECT_EQ(Send(devices, DosDevice::kLpt1, "page 1\f"), kDosOk);
  EXPECT_EQ(home.Read("dos/lpt1.txt"), "page 1\f");
  // A file the user names is the user's choice: its folder is not made.
  devices.SetTarget(DosDevice::kLpt2, home.At("nowhere/lpt2.txt"));
  EXPECT_EQ(Send(devices, DosDevice::kLpt2, "page"), kDosWriteFault);
  EXPECT_FALSE(home.Exists("nowhere"));
}

TEST(Devices, AFileTargetIsAppendedTo) {
  TempDir out("out");
  Devices devices;
  devices.SetTarget(DosDevice::kLpt2, out.At("printer"));
  EXPECT_EQ(Send(devices, DosDevice::kLpt2, "first "), kDosOk);
  EXPECT_EQ(Send(devices, DosDevice::kLpt2, "second"), kDosOk);
  EXPECT_EQ(out.Read("printer"), "first second");
  devices.SetTarget(DosDevice::kLpt2, out.At("no/such/dir/printer"));
  EXPECT_EQ(Send(devices, DosDevice::kLpt2, "x"), kDosWriteFault);
}

TEST(Devices, APipeTargetFeedsTheCommand) {
  TempDir out("out");
  Devices devices;
  devices.SetTarget(DosDevice::kCom1, "|cat > " + out.At("got"));
  EXPECT_EQ(Send(devices, DosDevice::kCom1, "line 1\r\nline 2\r\n"), kDosOk);
  EXPECT_EQ(out.Read("got"), "line 1\r\nline 2\r\n");
  // A command that fails, or that stops reading, is a device write fault, not the program's end.
  devices.SetTarget(DosDevice::kCom1, "|exit 3");
  EXPECT_EQ(Send(devices, DosDevice::kCom1, "x"), kDosWriteFault);
  devices.SetTarget(DosDevice::kCom1, "|exec 0<&-");
  EXPECT_EQ(Send(devices, DosDevice::kCom1, std::string(1 << 20, 'x')), kDosWriteFault);
}

TEST(Devices, NulAndConAndAPortNotConnected) {
  Devices devices;
  EXPECT_EQ(Send(devices, DosDevice::kLpt3, "x"), kDosWriteFault);
  std::string screen;
  devices.SetConsole([&](std::string_view t) { screen += t; });
  EXPECT_EQ(Send(devices, DosDevice::kNul, "nothing"), kDosOk);
  EXPECT_EQ(Send(devices, DosDevice::kCon, "shown"), kDosOk);
  EXPECT_EQ(screen, "shown");
}

}  // namespace
}  // namespace platform
