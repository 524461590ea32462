// A utility as built, run headless in a fresh demo data directory mapped as C:: the keys go in,
// the screens are dumped, the exit status comes back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/fake/host_run.h"
#include "platform/fake/temp_drive.h"

namespace e2e {

using platform::fake::BuiltFile;

class DemoDataRun : public ::testing::Test {
 protected:
  explicit DemoDataRun(const std::string& tag) : data(tag + "-demo"), work(tag + "-run") {}

  void SetUp() override {
    const auto made =
        platform::fake::RunHostProgram(BuiltFile("demo/tirax-demo-data"), {data.path()});
    ASSERT_EQ(made.status, 0) << made.err;
  }

  // Runs the program (a path in the build tree) on the keys, with further settings; returns its
  // exit status and leaves the screens in Dump().
  int Run(const std::string& program, const std::string& keys,
          const std::map<std::string, std::string>& settings = {}) {
    work.Write("keys.txt", keys);
    std::filesystem::remove(work.At("dump.txt"));
    std::map<std::string, std::string> env = settings;
    env["DOS_KEYS"] = work.At("keys.txt");
    env["DOS_SCREEN"] = work.At("dump.txt");
    env["DOS_DRIVE_C"] = data.path();
    return platform::fake::RunHostProgram(BuiltFile(program), {}, {data.path(), env, {}}).status;
  }
  std::string Dump() const { return work.Read("dump.txt"); }

  platform::fake::TempDir data;
  platform::fake::TempDir work;
};

}  // namespace e2e
