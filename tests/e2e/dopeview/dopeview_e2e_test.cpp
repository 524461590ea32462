// DOPEVIEW as built, headless on the demo data: every screen of a run against its golden dump,
// and what the run did to the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fake/golden.h"
#include "tests/e2e/demo_data_run.h"
#include "tests/e2e/plain_user.h"

namespace {

class DopeviewOnDemoData : public e2e::DemoDataRun {
 protected:
  DopeviewOnDemoData() : DemoDataRun("dopeview") {}

  // Runs DOPEVIEW in the demo directory with the keys; returns its exit status and leaves the
  // screens in Dump().
  int Run(const std::string& keys) { return DemoDataRun::Run("utilities/dopeview/dopeview", keys); }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(data.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(DopeviewOnDemoData, ListingRenumbersAndTheViewerPages) {
  const size_t before = Files().size();
  // Continue past 50, read table 02 (25 lines), every paging key, a refused key, Esc, no more.
  EXPECT_EQ(Run("y2<Enter><End><PgUp><Up><Home><PgDn><Down>Qx<Esc>n"), 0);
  EXPECT_TRUE(platform::fake::MatchesGoldenScreens(Dump(), "tests/e2e/dopeview/golden/viewer"));
  std::vector<std::string> files = Files();
  EXPECT_TRUE(std::binary_search(files.begin(), files.end(), "22LR.R01")) << "R5 sorted first";
  EXPECT_TRUE(std::binary_search(files.begin(), files.end(), "223REM.R02"));
  EXPECT_TRUE(std::binary_search(files.begin(), files.end(), "65CREED.R60"));
  EXPECT_TRUE(std::binary_search(files.begin(), files.end(), "REPORT.RTF"));
  EXPECT_TRUE(std::binary_search(files.begin(), files.end(), "ANALYSIS.R"));
  EXPECT_EQ(files.size(), before) << "nothing lost";
  // A second run finds the numbers dense and renames nothing.
  EXPECT_EQ(Run("n00<Enter>"), 0);
  EXPECT_EQ(Files(), files);
}

TEST_F(DopeviewOnDemoData, LongTableIndexedWholeAndShortTableClamped) {
  // Table 03 has 6001 data lines: End shows its last ten. Table 01 has 9: nothing moves it.
  EXPECT_EQ(Run("n3<Enter><End><Esc>yn1<Enter><End><PgDn><Esc>n"), 0);
  EXPECT_TRUE(platform::fake::MatchesGoldenScreens(Dump(), "tests/e2e/dopeview/golden/long_short"));
}

TEST_F(DopeviewOnDemoData, BuiltInColoursWithoutTiraxExeAndInvalidChoices) {
  std::filesystem::remove(data.At("TIRAX.EXE"));
  EXPECT_EQ(Run("n61<Enter>abc<Enter>00<Enter>"), 0);
  EXPECT_TRUE(
      platform::fake::MatchesGoldenScreens(Dump(), "tests/e2e/dopeview/golden/builtin_colours"));
}

TEST_F(DopeviewOnDemoData, AReadOnlyDirectoryIsListedAsItIsAndRead) {
  const e2e::PlainUser user = e2e::AsPlainUser();
  if (!user.skipReason.empty()) GTEST_SKIP() << user.skipReason;
  const std::vector<std::string> before = Files();
  const int status = e2e::RunAsPlainUserInReadOnly(user, "utilities/dopeview/dopeview", data, work,
                                                   "n2<Enter><Esc>n");
  EXPECT_EQ(status, 0);
  const std::string dump = Dump();
  EXPECT_NE(dump.find("Not renumbered (Permission denied): the tables keep their names."),
            std::string::npos);
  // In the order renumbering would give them: 22LR.R5 first, then 223REM.R01.
  EXPECT_NE(dump.find("01 22LR.R5"), std::string::npos);
  EXPECT_NE(dump.find("02 223REM.R01"), std::string::npos);
  EXPECT_NE(dump.find(" [#02] "), std::string::npos);
  EXPECT_NE(dump.find(".223 Remington"), std::string::npos) << "the table's header";
  EXPECT_EQ(Files(), before);
}

// A table larger than the memory the program may have: DOPEVIEW indexes it, shows its last page
// and ends as it does on a small one (an index of every line once ended it with bad_alloc).
TEST(DopeviewUnderAMemoryLimit, PagesATableLargerThanTheLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves far more address space than the limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer reserves far more address space than the limit";
#endif
#endif
  constexpr int64_t kLimit = 64 << 20;
  constexpr int kLines = 16'000'000;  // "NNNN\r\n": 96 MB
  platform::fake::TempDir dir("dopeview-limit"), work("dopeview-limit-run");
  {
    std::ofstream out(dir.At("BIG.R01"), std::ios::binary);
    out << "Range  Velocity\r\n-----\r\n";
    std::string block;
    for (int i = 0; i < kLines; ++i) {
      char line[8];
      std::snprintf(line, sizeof line, "%04d\r\n", (i + 1) % 10000);
      block += line;
      if (block.size() >= (1 << 20)) {
        out << block;
        block.clear();
      }
    }
    out << block << "last line\r\n";
  }
  ASSERT_GT(static_cast<int64_t>(std::filesystem::file_size(dir.At("BIG.R01"))), kLimit);
  work.Write("keys.txt", "1<Enter><End><Esc>n");
  const auto run = platform::fake::RunHostProgram(
      "/usr/bin/prlimit",
      {"--as=" + std::to_string(kLimit), "--", e2e::BuiltFile("utilities/dopeview/dopeview")},
      {dir.path(),
       {{"DOS_KEYS", work.At("keys.txt")},
        {"DOS_SCREEN", work.At("dump.txt")},
        {"DOS_DRIVE_C", dir.path()}},
       {}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("internal error"), std::string::npos) << run.err;
  const std::vector<std::string> screens = platform::fake::DumpScreens(work.Read("dump.txt"));
  ASSERT_GE(screens.size(), 3u);
  // The screen the Esc was typed on: the last page, its last line the table's.
  EXPECT_NE(screens[screens.size() - 2].find("last line"), std::string::npos)
      << screens[screens.size() - 2];
}

}  // namespace
