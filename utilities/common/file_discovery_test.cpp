/*
 * Checks the directory searches and the reading of file heads on a temporary directory mapped as
 * drive C. Files are created in the host directory and then looked up through the DOS layer, which
 * shows how host names, directories and special files appear to the utilities.
 */
#include "utilities/common/file_discovery.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "platform/fake/fake_machine.h"
#include "platform/fake/temp_drive.h"

namespace utilities {
namespace {

class FileDiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fm.machine.dos.MapDrive('C', dir.path());
    fm.machine.dos.SetCurrentPath("C:\\");
  }
  // Declared before fm, so it is destroyed after the machine whose drive is mapped onto it.
  platform::fake::TempDir dir{"discovery"};
  platform::fake::FakeMachine fm;
};

TEST_F(FileDiscoveryTest, NothingMatchingCountsZeroAndCollectsNothing) {
  dir.Write("README.TXT", "x");
  EXPECT_EQ(CountMatchingFiles(fm.machine.dos, "*.R*"), 0);
  EXPECT_TRUE(CollectMatchingNames(fm.machine.dos, "*.R*", 0).empty());
  EXPECT_TRUE(MatchingNames(fm.machine.dos, "*.R*").empty());
  EXPECT_EQ(FirstMatch(fm.machine.dos, "*.R*"), "");
}

TEST_F(FileDiscoveryTest, CountsAndCollectsOrdinaryFilesOnly) {
  // Only an extension that starts with R matches, in either case: F.XR1 has its R in second place
  // and E has no extension.
  for (const char* name : {"a.r01", "B.R", "C.RAW", "D.TXT", "E", "F.XR1"}) dir.Write(name, "x");
  // Writing a file below it creates TABLES.R02 as a directory, whose name fits the pattern but
  // must not be counted.
  dir.Write("TABLES.R02/INSIDE.R03", "a directory that matches");
  const int32_t count = CountMatchingFiles(fm.machine.dos, "*.R*");
  EXPECT_EQ(count, 3);
  std::vector<std::string> names = CollectMatchingNames(fm.machine.dos, "*.R*", count);
  // Sorted because the directory order is not fixed; the comparison further down leaves the order
  // alone, since both ways must agree on it.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.R01", "B.R", "C.RAW"})) << "bare, upper case";
  EXPECT_EQ(MatchingNames(fm.machine.dos, "*.R*"), CollectMatchingNames(fm.machine.dos, "*.R*", 3))
      << "one search gives what counting and collecting give, in the same order";
}

// A FIFO named like a candidate would block the program that opens it: it is not a candidate.
TEST_F(FileDiscoveryTest, OnlyRegularFilesAreCandidates) {
  dir.Write("GOOD.R01", "x");
  // Must succeed for the test to mean anything: without the FIFOs the checks below would pass as
  // well.
  ASSERT_EQ(mkfifo(dir.At("PIPE.R02").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(dir.At("TIRAX.EXE").c_str(), 0600), 0);
  EXPECT_EQ(MatchingNames(fm.machine.dos, "*.R*"), std::vector<std::string>{"GOOD.R01"});
  EXPECT_EQ(CountMatchingFiles(fm.machine.dos, "*.R*"), 1);
  EXPECT_FALSE(FileExists(fm.machine.dos, "TIRAX.EXE"));
}

TEST_F(FileDiscoveryTest, ExistenceOfOneName) {
  EXPECT_FALSE(FileExists(fm.machine.dos, "TIRAX.EXE"));
  // A lower-case name on the host is found by its upper-case DOS name.
  dir.Write("tirax.exe", "MZ");
  EXPECT_TRUE(FileExists(fm.machine.dos, "TIRAX.EXE"));
  EXPECT_FALSE(FileExists(fm.machine.dos, "*.EXE")) << "a pattern is not a name";
  dir.Write("SUB/OTHER.EXE", "MZ");
  EXPECT_FALSE(FileExists(fm.machine.dos, "SUB")) << "a directory is not a file";
}

TEST_F(FileDiscoveryTest, AFilesHeadIsItsFirstBytesOrNothingWhenItCannotBeRead) {
  // With "ab" in front the file has 1126 bytes, so its head is "ab" and 1022 times x.
  const std::string longer(kHeadBytes + 100, 'x');
  dir.Write("EMPTY.R01", "");
  dir.Write("SHORT.R02", "Range\r\n");
  dir.Write("LONG.R03", "ab" + longer);
  dir.Write("TABLES.R04/INSIDE.R05", "a directory");
  // An empty file gives a present but empty head, which differs from the nullopt of a file that
  // cannot be read.
  const struct {
    const char* name;
    std::optional<std::string> head;
  } cases[] = {
      {"EMPTY.R01", ""},
      {"SHORT.R02", "Range\r\n"},
      {"LONG.R03", ("ab" + longer).substr(0, kHeadBytes)},
      {"MISSING.R06", std::nullopt},
      {"TABLES.R04", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FileHead(fm.machine.dos, c.name), c.head) << c.name;
}

}  // namespace
}  // namespace utilities
