// Every file operation under every fault: through the file layer's fault seam, and on a small
// real file system that fills up. In every cell each file the user had is there afterwards byte
// for byte (or, where the run may finish, as the finished run leaves it), the user was told what
// failed and never shown a success after a failure, and no work file is left.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "platform/fake/link_swapper.h"
#include "platform/fake/temp_drive.h"
#include "tests/faults/file_cases.h"

namespace faults {
namespace {

// Runs of each case while its directory is swapped: the race is lost (or won) in a few of them.
constexpr int kRacedRuns = 40;

// Runs one case in one layout under the faults and checks what it left.
void CheckCell(const FileCase& k, Layout layout, const platform::DriveFaults& f, bool fails,
               const std::string& cRoot = "", const std::function<void(Machine&)>& fill = {}) {
  Machine m("YYY", cRoot);
  k.prepare(m, layout);
  if (fill) fill(m);
  const Snapshot before = m.Files();
  m.fake.machine.dos.InjectFaults('C', f);
  const Seen seen = k.run(m, layout);
  m.fake.machine.dos.InjectFaults('C', {});
  const Snapshot after = m.Files();
  const Snapshot finished = k.finished(layout);
  if (fails) {
    EXPECT_TRUE(seen.failureShown) << seen.what;
    EXPECT_FALSE(seen.successShown) << seen.what;
  } else {
    EXPECT_TRUE(seen.successShown) << seen.what;
    EXPECT_FALSE(seen.failureShown) << seen.what;
  }
  if (k.renamesOnly) {
    // Every content under one name or another; finished, under the names the run gives.
    if (!fails) {
      EXPECT_TRUE(after == finished) << "the files are not as the finished run leaves them";
      return;
    }
    std::multiset<std::string> had, has;
    for (const auto& [key, content] : before) had.insert(content);
    for (const auto& [key, content] : after) has.insert(content);
    EXPECT_TRUE(had == has) << "contents were lost or made";
    for (const auto& [key, content] : after) EXPECT_FALSE(IsWorkName(key)) << key;
    return;
  }
  for (const auto& [key, content] : before) {
    const auto it = after.find(key);
    if (it == after.end()) {
      ADD_FAILURE() << key << " is gone";
      continue;
    }
    if (!fails && finished.count(key)) {
      EXPECT_TRUE(it->second == finished.at(key)) << key << " is not as the finished run leaves it";
    } else {
      EXPECT_TRUE(it->second == content) << key << " changed";
    }
  }
  for (const auto& [key, content] : after) {
    if (before.count(key)) continue;
    EXPECT_FALSE(IsWorkName(key)) << key << " was left behind";
    if (fails) {
      EXPECT_TRUE(k.products.count(key)) << key << " was made by a run that failed";
    } else if (finished.count(key)) {
      EXPECT_TRUE(content == finished.at(key)) << key << " is not as the finished run leaves it";
    } else {
      EXPECT_TRUE(k.products.count(key)) << key << " was made";
    }
  }
}

// The failures reported so far in the running test.
int Reports() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// Runs one case many times while C:\DEST and C:\SWAP, a link out of the drive, are swapped as
// fast as can be. A run may finish or fail, but nothing outside the drive is touched, each file
// the user had is whole (old or as the finished run leaves it), no work file is left, and a run
// that said it was done did all of it.
void CheckRacedCell(const FileCase& k, int runs) {
  long swaps = 0;
  int finishedRuns = 0;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const int reportsBefore = Reports();
    Machine m("YYY");
    k.prepare(m, Layout::kSwapped);
    const Snapshot before = m.Files();
    Seen seen;
    {
      platform::fake::LinkSwapper swapper(m.c + "/DEST", m.c + "/SWAP");
      seen = k.run(m, Layout::kSwapped);
      swaps += swapper.Stop();
    }
    const Snapshot after = m.Files();
    const Snapshot finished = k.finished(Layout::kSwapped);
    EXPECT_FALSE(seen.failureShown && seen.successShown) << seen.what;
    for (const auto& [key, content] : before) {
      const auto it = after.find(key);
      if (it == after.end()) {
        ADD_FAILURE() << key << " is gone";
        continue;
      }
      const bool done = finished.count(key) && it->second == finished.at(key);
      EXPECT_TRUE(it->second == content || done) << key << " is neither old nor new";
    }
    for (const auto& [key, content] : after) {
      if (before.count(key)) continue;
      EXPECT_NE(key.substr(0, 2), "O/") << key << " was made outside the drive";
      EXPECT_FALSE(IsWorkName(key)) << key << " was left behind";
      const bool done = finished.count(key) && content == finished.at(key);
      EXPECT_TRUE(done || k.products.count(key)) << key << " was made";
    }
    if (seen.successShown) {
      ++finishedRuns;
      for (const auto& [key, content] : finished) {
        const auto it = after.find(key);
        EXPECT_TRUE(it != after.end() && it->second == content)
            << key << " is not as the finished run leaves it, yet the run said it was done";
      }
    }
    // One failed run's report says it all.
    if (Reports() > reportsBefore) return;
  }
  // Both ways must have been met for the race to mean anything.
  EXPECT_GT(swaps, runs) << "the swaps hardly overlapped the runs";
  ::testing::Test::RecordProperty(std::string(k.name) + " runs finished", finishedRuns);
}

struct Column {
  const char* name;
  Layout layout;
  std::function<platform::DriveFaults(const FileCase&)> faults;
  bool fails;
};

const std::vector<Column>& Columns() {
  static const std::vector<Column> columns = {
      {"disk full at the first write", Layout::kPlain,
       [](const FileCase&) { return platform::DriveFaults{.fullAfterBytes = 0}; }, true},
      {"disk full midway", Layout::kPlain,
       [](const FileCase& k) { return platform::DriveFaults{.fullAfterBytes = k.payload / 2}; },
       true},
      {"disk full at the close", Layout::kPlain,
       [](const FileCase&) { return platform::DriveFaults{.failClose = true}; }, true},
      {"write-protected", Layout::kPlain,
       [](const FileCase&) { return platform::DriveFaults{.writeProtected = true}; }, true},
      {"drive not ready", Layout::kPlain,
       [](const FileCase&) { return platform::DriveFaults{.notReady = true}; }, true},
      {"a failing rename", Layout::kPlain,
       [](const FileCase&) { return platform::DriveFaults{.failRename = true}; }, true},
      {"the same host file", Layout::kSameFile,
       [](const FileCase&) { return platform::DriveFaults{}; }, true},
      {"a link out of the drive", Layout::kLinkOut,
       [](const FileCase&) { return platform::DriveFaults{}; }, true},
      {"a work-name clash", Layout::kWorkName,
       [](const FileCase&) { return platform::DriveFaults{}; }, false},
      {"a FIFO under a name it opens", Layout::kFifo,
       [](const FileCase&) { return platform::DriveFaults{}; }, true},
      // Checked apart, many times over: see CheckRacedCell.
      {"its directory swapped for a link out meanwhile", Layout::kSwapped,
       [](const FileCase&) { return platform::DriveFaults{}; }, false},
  };
  return columns;
}

TEST(FaultMatrix, EveryOperationUnderEveryFaultLosesNothing) {
  alarm(600);  // a run held by a FIFO ends the test rather than holding it for ever
  for (const FileCase& k : FileCases()) {
    for (const Column& col : Columns()) {
      if (std::find(k.layouts.begin(), k.layouts.end(), col.layout) == k.layouts.end()) continue;
      SCOPED_TRACE(std::string(k.name) + " / " + col.name);
      if (col.layout == Layout::kSwapped) {
        CheckRacedCell(k, kRacedRuns);
        continue;
      }
      // A full disk, or a close that fails, does not stop work that only renames.
      const bool writes = std::string(col.name).find("disk full") == std::string::npos;
      const bool fails = col.fails && !(col.layout == Layout::kLinkOut && k.linkOutSucceeds) &&
                         (writes || !k.renamesOnly);
      CheckCell(k, col.layout, col.faults(k),
                fails && !(col.layout == Layout::kFifo && k.fifoSkipped));
    }
    SCOPED_TRACE(std::string(k.name) + " / no fault");
    CheckCell(k, Layout::kPlain, {}, false);
  }
  alarm(0);
}

TEST(FaultMatrix, ARealDiskThatFillsUpLosesNothing) {
  for (const FileCase& k : FileCases()) {
    if (k.renamesOnly) continue;  // a full disk does not stop renames
    SCOPED_TRACE(k.name);
    platform::fake::SmallDisk disk;
    if (disk.path().empty())
      GTEST_SKIP() << "this machine refuses to mount a small tmpfs (" << disk.refused()
                   << "); the fault seam's rows stand in for it";
    // A file of the user's fills the disk up to half of what the case writes.
    CheckCell(k, Layout::kPlain, {}, true, disk.path(), [&](Machine& m) {
      struct statvfs vfs;
      ASSERT_EQ(statvfs(m.c.c_str(), &vfs), 0);
      const int64_t free = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
      const int64_t filler = free - k.payload / 2;
      ASSERT_GT(filler, 0);
      std::ofstream(m.c + "/FILLER", std::ios::binary) << std::string(filler, 'f');
    });
  }
}

}  // namespace
}  // namespace faults
