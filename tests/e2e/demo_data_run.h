// A utility as built, run headless in a fresh demo data directory mapped as C:: the keys go in,
// the screens are dumped, the exit status comes back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fake/temp_drive.h"

namespace e2e {

// A file of the build tree.
inline std::string Built(const std::string& relative) {
  const char* bin = std::getenv("TIRAX_BINARY_DIR");
  return std::string(bin ? bin : "build") + "/" + relative;
}

inline std::string Quoted(const std::string& s) {
  return "'" + s + "'";
}

class DemoDataRun : public ::testing::Test {
 protected:
  explicit DemoDataRun(const std::string& tag) : data(tag + "-demo"), work(tag + "-run") {}

  void SetUp() override {
    ASSERT_EQ(
        std::system((Quoted(Built("demo/tirax-demo-data")) + " " + Quoted(data.path())).c_str()),
        0);
  }

  // Runs the program (a path in the build tree) on the keys, with further settings
  // ("NAME=value ...", quoted as needed); returns its exit status and leaves the screens in Dump().
  int Run(const std::string& program, const std::string& keys, const std::string& settings = "") {
    work.Write("keys.txt", keys);
    std::filesystem::remove(work.At("dump.txt"));
    const std::string command =
        "cd " + Quoted(data.path()) + " && DOS_KEYS=" + Quoted(work.At("keys.txt")) +
        " DOS_SCREEN=" + Quoted(work.At("dump.txt")) + " DOS_DRIVE_C=" + Quoted(data.path()) + " " +
        settings + " " + Quoted(Built(program));
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Dump() const { return work.Read("dump.txt"); }

  platform::fake::TempDir data;
  platform::fake::TempDir work;
};

}  // namespace e2e
