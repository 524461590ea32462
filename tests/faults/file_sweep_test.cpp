// One failure at each file-layer call in turn: the same run repeated with the 1st, 2nd, 3rd ...
// call on a drive failing (open, create, read, write, close, rename, replace, delete), until a run
// meets no injected failure. After every run each file is as it was or as the finished run leaves
// it, no work file remains, and the failure was reported, unless the run still finished whole
// (a failure that cost nothing, such as closing a file that was only read) and asked every
// question a run without failures asks: a file is never replaced without its question.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "tests/faults/file_cases.h"

namespace faults {
namespace {

const FileCase& Case(std::string_view name) {
  for (const FileCase& k : FileCases())
    if (k.name == name) return k;
  throw std::runtime_error("no case " + std::string(name));
}

TEST(FileSweep, AFailureAtEachCallLosesNothing) {
  // The drives each case works on: the user's C:, and A: where it reads from.
  const struct {
    const char* name;
    std::string drives;
  } swept[] = {{"COPYFILES", "CA"},
               {"COPY a pattern", "CA"},
               {"EXTRACT", "CA"},
               {"EDITFILE with backup", "C"},
               {"WRITEFILE", "C"}};
  for (const auto& [name, drives] : swept) {
    const FileCase& k = Case(name);
    // The keys a run without failures takes: one for each file that exists (asked about).
    size_t questions = 0;
    {
      Machine m("YYY");
      k.prepare(m, Layout::kPlain);
      k.run(m, Layout::kPlain);
      questions = 3 - m.fake.backend.KeysLeft();
    }
    for (char drive : drives) {
      int64_t n = 1;
      for (;; ++n) {
        SCOPED_TRACE(std::string(name) + ", call " + std::to_string(n) + " on " + drive + ":");
        Machine m("YYY");
        k.prepare(m, Layout::kPlain);
        const Snapshot before = m.Files();
        const Snapshot finished = k.finished(Layout::kPlain);
        platform::DriveFaults f;
        f.failCall = n;
        m.fake.machine.dos.InjectFaults(drive, f);
        const Seen seen = k.run(m, Layout::kPlain);
        const size_t answered = 3 - m.fake.backend.KeysLeft();
        const bool met = m.fake.machine.dos.FileCalls(drive) >= n;
        m.fake.machine.dos.InjectFaults(drive, {});
        const Snapshot after = m.Files();

        bool whole = seen.successShown;
        for (const auto& [key, content] : finished)
          whole = whole && after.count(key) && after.at(key) == content;
        for (const auto& [key, content] : before) {
          const bool kept = after.count(key) && after.at(key) == content;
          const bool done =
              finished.count(key) && after.count(key) && after.at(key) == finished.at(key);
          EXPECT_TRUE(kept || done) << key << " is neither as it was nor as the run leaves it";
          whole = whole && (kept || finished.count(key));
        }
        for (const auto& [key, content] : after) {
          if (before.count(key)) continue;
          EXPECT_FALSE(IsWorkName(key)) << key << " was left behind";
          EXPECT_TRUE(finished.count(key) || k.products.count(key)) << key << " was made";
          if (finished.count(key) && !k.products.count(key)) {
            EXPECT_TRUE(content == finished.at(key)) << key << " is only part of the file";
          }
        }
        if (!met) {
          EXPECT_TRUE(whole) << "a run without a failure did not finish: " << seen.what;
          break;
        }
        EXPECT_TRUE(seen.failureShown || whole) << "a failure that changed the outcome was not "
                                                   "reported: "
                                                << seen.what;
        EXPECT_TRUE(seen.failureShown || answered == questions)
            << answered << " of " << questions << " questions asked: " << seen.what;
        EXPECT_FALSE(seen.failureShown && seen.successShown) << seen.what;
        if (::testing::Test::HasFailure()) return;  // one broken run tells enough
      }
      EXPECT_GT(n, 3) << name << " on " << drive << ": too few calls to sweep";
      std::printf("%s on %c: %lld runs, each with one call failing (%zu questions)\n", name, drive,
                  static_cast<long long>(n - 1), questions);
    }
  }
}

}  // namespace
}  // namespace faults
