/*
 * Checks SplitCommandTail against a table of tails: blank ones give no arguments, runs of blanks
 * count as one separator, and a closing carriage return is dropped.
 */
#include "platform/dos/exec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(CommandTail, SplitAsDosProgramsSplitIt) {
  struct Case {
    const char* tail;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {" /Q", {"/Q"}},
      {"a  b\tc", {"a", "b", "c"}},
      {"\"two words\" x", {"two words", "x"}},
      {"x\r", {"x"}},
  };
  for (const Case& k : cases) EXPECT_EQ(SplitCommandTail(k.tail), k.args) << k.tail;
}

}  // namespace
}  // namespace platform
