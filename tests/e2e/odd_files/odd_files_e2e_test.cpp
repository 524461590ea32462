// A FIFO under a name the programs open, as built and run headless: opening one for reading
// waits for a writer that never comes, so each run here would hang if a program took it for a
// file. Each must end by itself: the utilities take a FIFO for no file at all, the installer and
// the prompt report it as a file they cannot read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/fake/host_run.h"
#include "platform/fake/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using platform::fake::BuiltFile;
using platform::fake::TempDir;

// Far longer than any of these runs takes, even under the sanitizers.
constexpr int kTimeLimit = 60;

void MakeFifo(const std::string& path) {
  fs::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0666), 0) << path;
}

struct Ran {
  int status = -1;
  bool timedOut = false;
  std::vector<std::string> screens;
  std::string err;
};

// Runs a program headless on the keys, with C: (and the start) in drive and the settings given.
Ran RunHeadless(const std::string& program, const std::string& drive, const std::string& keys,
                std::map<std::string, std::string> settings = {},
                const std::vector<std::string>& args = {}) {
  TempDir work("odd-run");
  work.Write("keys.txt", keys);
  settings["DOS_KEYS"] = work.At("keys.txt");
  settings["DOS_SCREEN"] = work.At("dump.txt");
  if (!settings.count("DOS_DRIVE_C")) settings["DOS_DRIVE_C"] = drive;
  platform::fake::HostRunOptions options{drive, settings, {}};
  options.timeLimitSeconds = kTimeLimit;
  const platform::fake::HostRun run = platform::fake::RunHostProgram(program, args, options);
  Ran ran;
  ran.status = run.status;
  ran.timedOut = run.timedOut;
  ran.screens = platform::fake::DumpScreens(work.Read("dump.txt"));
  ran.err = run.err;
  return ran;
}

// The number the installer's error dialog shows in its corner: the digits on the dialog's frame
// row just above the line that says which key retries or quits; "" when no dialog is shown.
std::string DialogNumber(const std::string& screen) {
  std::vector<std::string> rows;
  for (size_t at = 0; at < screen.size() && rows.size() < 26;) {
    const size_t end = screen.find('\n', at);
    rows.push_back(screen.substr(at, end - at));
    at = end == std::string::npos ? screen.size() : end + 1;
  }
  for (size_t row = 2; row < rows.size(); ++row) {
    if (rows[row].find("Press ") == std::string::npos) continue;
    std::string number;
    for (char ch : rows[row - 1])
      if (ch >= '0' && ch <= '9') number += ch;
    return number;
  }
  return "";
}

// A FIFO is not found by the search that looks for a source, and refused when opened by name.
bool NotFoundOrDenied(const std::string& screen) {
  const std::string number = DialogNumber(screen);
  return number == "2" || number == "5";
}

class DemoData : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto made =
        platform::fake::RunHostProgram(BuiltFile("demo/tirax-demo-data"), {data.path()});
    ASSERT_EQ(made.status, 0) << made.err;
  }
  TempDir data{"odd-demo"};
};

// The utilities read TIRAX.EXE for their colours and open the files their patterns find: a FIFO
// there is as no file, and the run is the run without it, screen for screen.
TEST_F(DemoData, TheUtilitiesTakeAFifoForNoFile) {
  const struct {
    const char* program;
    const char* keys;
    std::map<std::string, std::string> settings;
    const char* name;  // made a FIFO
  } cases[] = {
      {"utilities/dopeview/dopeview", "n00<Enter>", {}, "TIRAX.EXE"},
      {"utilities/dopeview/dopeview", "n00<Enter>", {}, "PIPE.R07"},
      {"utilities/trajconv/trajconv", "<Esc>", {{"DOS_ADAPTER", "VGA"}}, "TIRAX.EXE"},
      {"utilities/trajconv/trajconv", "<Esc>", {{"DOS_ADAPTER", "VGA"}}, "PIPE.CT1"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.program) + " with " + k.name + " a FIFO");
    // A first run closes the demo data's gaps and says what it renamed; the runs compared start
    // from names that stay.
    RunHeadless(BuiltFile(k.program), data.path(), k.keys, k.settings);
    const std::string path = data.At(k.name);
    MakeFifo(path);
    const Ran fifo = RunHeadless(BuiltFile(k.program), data.path(), k.keys, k.settings);
    EXPECT_FALSE(fifo.timedOut) << "held by the FIFO";
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << "the FIFO is gone";
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    fs::remove(path);
    const Ran none = RunHeadless(BuiltFile(k.program), data.path(), k.keys, k.settings);
    EXPECT_EQ(fifo.status, none.status);
    EXPECT_EQ(fifo.screens, none.screens) << "the FIFO was not taken for no file";
    EXPECT_FALSE(fifo.screens.empty());
  }
}

// TYPE names the file outright: the prompt says it cannot be read.
TEST_F(DemoData, TypeOfAFifoSaysAccessDenied) {
  MakeFifo(data.At("PIPE.TXT"));
  platform::fake::HostRunOptions options{data.path(), {{"DOS_DRIVE_C", data.path()}}, {}};
  options.timeLimitSeconds = kTimeLimit;
  const auto run =
      platform::fake::RunHostProgram(BuiltFile("doscmd"), {"TYPE", "PIPE.TXT"}, options);
  EXPECT_FALSE(run.timedOut) << "held by the FIFO";
  EXPECT_EQ(run.status, 1);
  EXPECT_NE((run.out + run.err).find("Access denied - PIPE.TXT"), std::string::npos)
      << run.out << run.err;
}

// The installer opens its sources and the file it shows by name: a FIFO among them is no file it
// can find or read, reported in the numbered error dialog (2 or 5), where the run waits.
TEST(InstallerAndFifos, ASourceOrAViewedFileThatIsAFifoIsReported) {
  TempDir disk("odd-disk"), c("odd-c");
  for (const char* name : {"TXREADME.BAT", "EGA_SAV1.ET1", "CGA_SAV1.CT1", "AMMO.DAT", "M.NDX",
                           "D.NDX", "TRAJCONV.EXE", "DOPEVIEW.EXE"})
    disk.Write(name, std::string("contents of ") + name);
  MakeFifo(disk.At("TIRAX.EXE"));
  const Ran copy = RunHeadless(TIRAX_INSTALLER_PATH, disk.path(), "<Enter><Enter><Enter>",
                               {{"DOS_DRIVE_A", disk.path()}, {"DOS_DRIVE_C", c.path()}});
  EXPECT_FALSE(copy.timedOut) << "held by the FIFO";
  ASSERT_FALSE(copy.screens.empty());
  EXPECT_TRUE(NotFoundOrDenied(copy.screens.back())) << copy.screens.back();
  EXPECT_FALSE(fs::exists(c.At("TIRAX/TIRAX.EXE")));

  // The example disk: the readme it shows, and the archive it unpacks.
  const struct {
    const char* name;
    const char* keys;
  } loadbook[] = {{"README.TXT", "<Down><Enter>"}, {"LOADS.LZW", "<Enter><Enter><Enter>"}};
  for (const auto& k : loadbook) {
    SCOPED_TRACE(k.name);
    TempDir copyOfDisk("odd-loadbook"), user("odd-loadbook-c");
    fs::copy(LOADBOOK_DISK, copyOfDisk.path(), fs::copy_options::recursive);
    user.Write("AUTOEXEC.BAT", "@ECHO OFF\r\n");
    MakeFifo(copyOfDisk.At(k.name));
    const Ran ran = RunHeadless(copyOfDisk.At("INSTALL.EXE"), copyOfDisk.path(), k.keys,
                                {{"DOS_DRIVE_A", copyOfDisk.path()},
                                 {"DOS_DRIVE_C", user.path()},
                                 {"DOS_LABEL_A", "LOADBOOK 1"}});
    EXPECT_FALSE(ran.timedOut) << "held by the FIFO";
    ASSERT_FALSE(ran.screens.empty());
    EXPECT_TRUE(NotFoundOrDenied(ran.screens.back())) << ran.screens.back();
  }
}

}  // namespace
