#include "platform/host/host_main.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/fake/temp_drive.h"

namespace platform {
namespace {

// A headless run that ends through an unexpected exception still leaves its last screen in the
// dump and ends with a message and status 1, as a run in the terminal does.
TEST(RunOnHostHeadless, AnInternalErrorStillWritesTheLastScreen) {
  fake::TempDir dir{"host-main"};
  dir.Write("keys.txt", "");
  setenv("DOS_KEYS", dir.At("keys.txt").c_str(), 1);
  setenv("DOS_SCREEN", dir.At("screen.txt").c_str(), 1);
  setenv("DOS_DRIVE_C", dir.path().c_str(), 1);
  char name[] = "prog";
  char* argv[] = {name, nullptr};
  int status = RunOnHost(1, argv, [](Machine& m, const std::vector<std::string>&) -> int {
    m.console.Write("left");
    throw std::runtime_error("boom");
  });
  unsetenv("DOS_KEYS");
  unsetenv("DOS_SCREEN");
  unsetenv("DOS_DRIVE_C");
  EXPECT_EQ(status, 1);
  std::string dump = dir.Read("screen.txt");
  ASSERT_EQ(dump.rfind("--- screen\nleft ", 0), 0u) << dump.substr(0, 100);
  EXPECT_EQ(dump.find("--- screen", 1), std::string::npos) << "one screen, at the end";
}

// A bad setting ends the start with one line naming it and status 2: the program does not run and
// no screen is written.
TEST(RunOnHost, BadSettingsEndTheStartBeforeAnythingIsDrawn) {
  fake::TempDir dir{"host-main-bad"};
  dir.Write("keys.txt", "");
  setenv("DOS_KEYS", dir.At("keys.txt").c_str(), 1);
  setenv("DOS_SCREEN", dir.At("screen.txt").c_str(), 1);
  setenv("DOS_DRIVE_C", dir.path().c_str(), 1);
  setenv("DOS_ADAPTER", "XGA", 1);
  setenv("DOS_VIDEO_MODE", "9", 1);
  char name[] = "prog";
  char* argv[] = {name, nullptr};
  bool ran = false;
  testing::internal::CaptureStderr();
  int status = RunOnHost(1, argv, [&ran](Machine&, const std::vector<std::string>&) -> int {
    ran = true;
    return 0;
  });
  const std::string messages = testing::internal::GetCapturedStderr();
  for (const char* name :
       {"DOS_KEYS", "DOS_SCREEN", "DOS_DRIVE_C", "DOS_ADAPTER", "DOS_VIDEO_MODE"})
    unsetenv(name);
  EXPECT_EQ(status, 2);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(dir.Exists("screen.txt"));
  EXPECT_EQ(messages,
            "prog: DOS_VIDEO_MODE=9: must be 3 (colour) or 7 (monochrome)\n"
            "prog: DOS_ADAPTER=XGA: must be MDA, CGA, EGA, EGA-OLD, VGA, VGA-MONO, MCGA or PGA\n");
}

// Runs a program that succeeds, headless with the given key script and dump, and tells what it
// ended with and said.
struct Outcome {
  int status;
  bool ran;
  std::string messages;
};
Outcome RunHeadlessWith(const std::string& keysPath, const std::string& screenPath,
                        const std::string& drive) {
  setenv("DOS_KEYS", keysPath.c_str(), 1);
  setenv("DOS_SCREEN", screenPath.c_str(), 1);
  setenv("DOS_DRIVE_C", drive.c_str(), 1);
  char name[] = "prog";
  char* argv[] = {name, nullptr};
  Outcome o{-1, false, ""};
  testing::internal::CaptureStderr();
  o.status = RunOnHost(1, argv, [&o](Machine& m, const std::vector<std::string>&) -> int {
    o.ran = true;
    m.keyboard.ReadKey();
    return 0;
  });
  o.messages = testing::internal::GetCapturedStderr();
  for (const char* name : {"DOS_KEYS", "DOS_SCREEN", "DOS_DRIVE_C"}) unsetenv(name);
  return o;
}

// A run whose screens could not all be written ends with a status that says so, and why, even
// though the program itself succeeded. /dev/full takes the open and refuses every write, also
// for root.
TEST(RunOnHostHeadless, AScreenDumpThatCannotBeWrittenMakesTheRunFail) {
  fake::TempDir dir{"host-main-full"};
  dir.Write("keys.txt", "x");
  const Outcome o = RunHeadlessWith(dir.At("keys.txt"), "/dev/full", dir.path());
  EXPECT_TRUE(o.ran);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.messages,
            "prog: cannot write the screen dump /dev/full (DOS_SCREEN): No space left on device\n");
}

// A key script that names an unknown key is told as a bad setting is: before the program runs,
// naming the setting and its value, status 2.
TEST(RunOnHostHeadless, AKeyScriptWithAnUnknownKeyEndsTheStart) {
  fake::TempDir dir{"host-main-keys"};
  dir.Write("keys.txt", "ab<Escape>");
  const Outcome o = RunHeadlessWith(dir.At("keys.txt"), dir.At("screen.txt"), dir.path());
  EXPECT_FALSE(o.ran);
  EXPECT_EQ(o.status, 2);
  EXPECT_FALSE(dir.Exists("screen.txt"));
  EXPECT_EQ(o.messages, "prog: DOS_KEYS=" + dir.At("keys.txt") +
                            ": unknown key name <Escape> (write << for a <)\n");
  // The name is repeated from the script: its control bytes are escaped.
  dir.Write("keys.txt", "<\x1B]0;owned\x07>");
  EXPECT_EQ(RunHeadlessWith(dir.At("keys.txt"), dir.At("screen.txt"), dir.path()).messages,
            "prog: DOS_KEYS=" + dir.At("keys.txt") +
                ": unknown key name <\\x1B]0;owned\\x07> (write << for a <)\n");
}

}  // namespace
}  // namespace platform
