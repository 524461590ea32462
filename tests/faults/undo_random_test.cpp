// Installations taken back (random_installation.h makes them): after --undo the tree is the one
// before, byte for byte with its dates and permissions; so it is after two runs undone in turn;
// a file the user changed after the run stays as the user left it and is named. Runs and undos
// killed at random moments are in kill_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/faults/random_installation.h"

namespace faults {
namespace {

using platform::journal::test_support::Differences;
using platform::journal::test_support::Tree;

TEST(UndoRandom, GivesTheTreeBeforeTheRunBack) {
  std::map<char, int> kinds;  // the steps the runs took, by kind, to show what was covered
  for (uint32_t seed = kFirstSeed; seed < kFirstSeed + kRounds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Installation install(seed);
    TempDir state("undo-state");
    const Tree before = TreeOf(install.c.path());
    install.Run(state.path());
    const Tree installed = TreeOf(install.c.path());
    ASSERT_FALSE(installed == before) << "the run changed nothing";
    for (const platform::journal::Run& run : platform::journal::ReadRuns(state.path()))
      for (const platform::journal::Step& step : run.steps) ++kinds[step.kind];
    const std::string said = UndoLast(state.path(), platform::journal::UndoResult::kUndone);
    const Tree after = TreeOf(install.c.path());
    EXPECT_TRUE(after == before) << Differences(before, after) << "\n" << said;
  }
  std::printf(
      "%d runs undone: %d files made, %d replaced or edited, %d directories made, %d "
      "directory times\n",
      kRounds, kinds['N'], kinds['K'], kinds['D'], kinds['T']);
  for (char kind : {'N', 'K', 'D', 'T'}) EXPECT_GT(kinds[kind], 0) << kind;
}

TEST(UndoRandom, TwoRunsUndoneInTurnGiveTheTreeBeforeTheFirstBack) {
  for (uint32_t seed = kFirstSeed; seed < kFirstSeed + kRounds / 2; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Installation install(seed);
    TempDir state("undo-state");
    const Tree before = TreeOf(install.c.path());
    install.Run(state.path());
    const Tree first = TreeOf(install.c.path());
    std::reverse(install.keys.begin(), install.keys.end());  // other answers the second time
    install.Run(state.path());
    UndoLast(state.path(), platform::journal::UndoResult::kUndone);
    const Tree middle = TreeOf(install.c.path());
    EXPECT_TRUE(middle == first) << Differences(first, middle);
    UndoLast(state.path(), platform::journal::UndoResult::kUndone);
    const Tree after = TreeOf(install.c.path());
    EXPECT_TRUE(after == before) << Differences(before, after);
  }
}

TEST(UndoRandom, AFileTheUserChangedSinceStaysAndIsNamed) {
  int changed = 0;
  for (uint32_t seed = kFirstSeed; seed < kFirstSeed + kRounds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Installation install(seed);
    TempDir state("undo-state");
    Tree before = TreeOf(install.c.path());
    install.Run(state.path());
    // A file that was there before and that the run replaced: the user edits it in place.
    std::string name;
    for (const auto& [path, entry] : TreeOf(install.c.path())) {
      const auto old = before.find(path);
      if (S_ISREG(entry.mode) && (entry.mode & S_IWUSR) && old != before.end() &&
          !(old->second == entry))
        name = path;
    }
    if (name.empty()) continue;
    ++changed;
    Put(install.c.At(name), "the user's work since the installation");
    const std::string said = UndoLast(state.path(), platform::journal::UndoResult::kUndone);
    EXPECT_NE(said.find("left alone, changed since the run: " + install.c.At(name)),
              std::string::npos)
        << said;
    Tree after = TreeOf(install.c.path());
    EXPECT_EQ(install.c.Read(name), "the user's work since the installation");
    after.erase(name);
    before.erase(name);
    EXPECT_TRUE(after == before) << Differences(before, after);
  }
  EXPECT_GT(changed, kRounds / 3) << "too few runs replaced a file of the user's";
}

// The undo of one random installation with a failure at each of its calls in turn: each
// failure is reported and the files are as the run left them, and the undo after it, the fault
// gone, takes the run back; or the failing call came after the undo was done, and it is undone.
TEST(UndoRandom, AFailureAtAnyCallOfTheUndoLosesNothing) {
  int failed = 0;
  int64_t n = 1;
  for (;; ++n) {
    Installation install(kFirstSeed);
    TempDir state("undo-state");
    const Tree before = TreeOf(install.c.path(), false);
    install.Run(state.path());
    const Tree installed = TreeOf(install.c.path(), false);
    platform::journal::UndoHost host;
    host.failCall = n;
    std::FILE* null = std::fopen("/dev/null", "w");
    const platform::journal::UndoResult result = platform::journal::UndoRun(
        platform::journal::ReadRuns(state.path()).back(), host, null, null);
    std::fclose(null);
    const Tree now = TreeOf(install.c.path(), false);
    if (result == platform::journal::UndoResult::kFailed) {
      ++failed;
      EXPECT_TRUE(now == installed) << "call " << n << ":" << Differences(installed, now);
      UndoLast(state.path(), platform::journal::UndoResult::kUndone);
    } else {
      EXPECT_EQ(result, platform::journal::UndoResult::kUndone) << "call " << n;
    }
    const Tree after = TreeOf(install.c.path(), false);
    EXPECT_TRUE(after == before) << "call " << n << ":" << Differences(before, after);
    if (host.calls < n) break;  // no call was left to fail
  }
  std::printf("the undo failed at %d of its %lld calls, each reported and reversed\n", failed,
              static_cast<long long>(n - 1));
  EXPECT_GT(failed, 10);
}

}  // namespace
}  // namespace faults
