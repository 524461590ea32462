// TRAJCONV as built, headless on the demo data: the screens of whole runs against their golden
// dumps, and the files the runs wrote.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fake/golden.h"
#include "tests/e2e/demo_data_run.h"
#include "tests/e2e/plain_user.h"

namespace {

class TrajconvOnDemoData : public e2e::DemoDataRun {
 protected:
  TrajconvOnDemoData() : DemoDataRun("trajconv") {}

  // Runs TRAJCONV in the demo directory on the given adapter; returns its exit status and leaves
  // the screens in Dump().
  int Run(const std::string& adapter, const std::string& keys) {
    return DemoDataRun::Run("utilities/trajconv/trajconv", keys,
                            {{"DOS_ADAPTER", adapter}, {"DOS_TIME", "2026-12-20 09:15:00"}});
  }
  std::string File(const std::string& name) const { return data.Read(name); }

  std::vector<std::string> Trajectories() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(data.path())) {
      std::string name = e.path().filename().string();
      std::string ext = name.substr(name.find('.') + 1);
      if (ext.rfind("CT", 0) == 0 || ext.rfind("ET", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(TrajconvOnDemoData, TwoTranslationsToEgaOnAVgaMachine) {
  // 308WIN.CT2 becomes the third EGA file; another translation lists it, 308WIN.CT1 the fourth.
  EXPECT_EQ(Run("VGA", "2y1n"), 0);
  EXPECT_TRUE(platform::fake::MatchesGoldenScreens(Dump(), "tests/e2e/trajconv/golden/vga"));
  EXPECT_EQ(Trajectories(),
            (std::vector<std::string>{"223REM.CT3", "270WIN.ET1", "3006SPR.ET2", "308WIN.CT1",
                                      "308WIN.CT2", "308WIN.ET3", "308WIN.ET4"}));
  const std::string written = File("308WIN.ET4");
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 8 + 101 + 2);
  EXPECT_NE(written.find("MATCH LOAD[Translated to 308WIN.ET4: 12-20-2026/09:15:"),
            std::string::npos);
}

TEST_F(TrajconvOnDemoData, EgaToCgaOnACgaMachine) {
  EXPECT_EQ(Run("CGA", "2n"), 0);
  EXPECT_TRUE(platform::fake::MatchesGoldenScreens(Dump(), "tests/e2e/trajconv/golden/cga"));
  const std::string written = File("3006SPR.CT4");
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 8 + 51 + 2);
  // The first and last points as the source had them.
  EXPECT_NE(written.find("\r\n   0.00   0 \r\n"), std::string::npos);
  EXPECT_NE(written.find("\r\n 700.00   0 \r\n"), std::string::npos);
}

TEST_F(TrajconvOnDemoData, MonochromeMachineChangesNothing) {
  const auto before = Trajectories();
  EXPECT_EQ(Run("MDA", "x"), 0);
  EXPECT_NE(Dump().find("No graphics adapter detected."), std::string::npos);
  EXPECT_EQ(Trajectories(), before);
}

TEST_F(TrajconvOnDemoData, ASourceTheUserCannotReadIsReportedAsSuch) {
  const e2e::PlainUser user = e2e::AsPlainUser();
  if (!user.skipReason.empty()) GTEST_SKIP() << user.skipReason;
  const std::vector<std::string> before = Trajectories();
  chmod(data.path().c_str(), 0777);
  chmod(data.At("308WIN.CT1").c_str(), 0);
  std::string said;
  const int status = e2e::RunAsPlainUser(user, "utilities/trajconv/trajconv", data, work, "1",
                                         {{"DOS_ADAPTER", "VGA"}}, &said);
  chmod(data.At("308WIN.CT1").c_str(), 0644);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(said,
            "trajconv: Cannot read 308WIN.CT1: Permission denied\n"
            "trajconv: No file was changed.\n");
  EXPECT_EQ(Trajectories(), before);
}

TEST_F(TrajconvOnDemoData, AReadOnlyDirectoryWithAGapIsListedAndReportsItsWriteFailure) {
  const e2e::PlainUser user = e2e::AsPlainUser();
  if (!user.skipReason.empty()) GTEST_SKIP() << user.skipReason;
  // A gap in the CGA numbers that a renumbering would close: 308WIN.CT5 wants to be 308WIN.CT3.
  std::filesystem::rename(data.At("308WIN.CT1"), data.At("308WIN.CT5"));
  const std::vector<std::string> before = Trajectories();
  std::string said;
  const int status = e2e::RunAsPlainUserInReadOnly(user, "utilities/trajconv/trajconv", data, work,
                                                   "2", {{"DOS_ADAPTER", "VGA"}}, &said);
  const std::string dump = Dump();
  EXPECT_NE(dump.find("Not renumbered (Permission denied): the CGA files keep their names."),
            std::string::npos);
  // In the order renumbering would give them, each after the key that chooses it.
  EXPECT_NE(dump.find("1 308WIN.CT2"), std::string::npos);
  EXPECT_NE(dump.find("2 223REM.CT3"), std::string::npos);
  EXPECT_NE(dump.find("3 308WIN.CT5"), std::string::npos);
  EXPECT_EQ(status, 1);
  // Key 2 chose 223REM.CT3; its translation is written where it can be, and here it cannot.
  EXPECT_EQ(said,
            "trajconv: Cannot write 223REM.ET3: Permission denied\n"
            "trajconv: No file was changed.\n");
  EXPECT_EQ(Trajectories(), before);
}

}  // namespace
