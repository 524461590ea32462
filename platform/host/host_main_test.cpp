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

}  // namespace
}  // namespace platform
