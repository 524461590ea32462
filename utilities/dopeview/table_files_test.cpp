/*
 * Tests renumbering, indexing and paging of range tables on real files, in temporary directories
 * that a fake machine's DOS layer maps as drives. The renumbering tests hand a list of names to
 * RenumberRangeTables, then look at its return code and at the names or contents found on the
 * host's disk. The paging tests fill a LineIndex with BuildLineIndex and then open a TableFile on
 * it. The table keeps a reference to the index, so the index has to be built before a line is
 * asked for and has to outlive the table.
 */
#include "utilities/dopeview/table_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/fake/fake_machine.h"
#include "platform/fake/temp_drive.h"
#include "utilities/dopeview/range_tables.h"

namespace dopeview {
namespace {

class TableFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fm.machine.dos.MapDrive('C', dir.path());
    fm.machine.dos.SetCurrentPath("C:\\");
  }
  // The names in the directory, sorted.
  std::vector<std::string> OnDisk() const {
    // Reads the host directory itself rather than going through dos(), so the result does not
    // depend on the layer that did the renaming.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename().string());
    // Directory iteration has no set order; without the sort a comparison with a fixed list could
    // fail by chance.
    std::sort(names.begin(), names.end());
    return names;
  }
  platform::DosFs& dos() { return fm.machine.dos; }

  // Declared before fm, so the directory is made first and destroyed last, after the machine that
  // maps it.
  platform::fake::TempDir dir{"tables"};
  platform::fake::FakeMachine fm;
};

TEST_F(TableFilesTest, RenumberingClosesGapsInSortedOrder) {
  // The number decides the order before the name does: Q.R07 comes ahead of P.R42 and becomes
  // Q.R01. X.R5 is listed ahead of A.R01, so it takes 01 and pushes A to 02.
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> list;  // after renumbering, in list order
  } cases[] = {
      {{"A.R01", "B.R03", "C.R04"}, {"A.R01", "B.R02", "C.R03"}},
      {{"A.R01", "B.R03", "X.R5"}, {"X.R01", "A.R02", "B.R03"}},
      {{"A.R01", "B.R02", "C.R03"}, {"A.R01", "B.R02", "C.R03"}},
      {{"Q.R07", "P.R42"}, {"Q.R01", "P.R02"}},
  };
  for (const auto& c : cases) {
    // Each case gets its own directory on D:, so files left by one case cannot take a name the
    // next one needs.
    platform::fake::TempDir d("renumber");
    dos().MapDrive('D', d.path());
    dos().SetCurrentPath("D:\\");
    for (const auto& f : c.files) d.Write(f, "table " + f);
    std::vector<std::string> names = c.files;
    // RenumberRangeTables numbers by position and expects a sorted list, so the sort has to come
    // first.
    SortRangeTables(names);
    utilities::RenameFailure failure;
    EXPECT_EQ(RenumberRangeTables(dos(), names, &failure), 0);
    EXPECT_EQ(names, c.list);
    // The list is in table order but the directory is compared in name order: X.R01, A.R02, B.R03
    // has to become A.R02, B.R03, X.R01 here.
    std::vector<std::string> want = c.list;
    std::sort(want.begin(), want.end());
    std::vector<std::string> got;
    for (const auto& e : std::filesystem::directory_iterator(d.path()))
      got.push_back(e.path().filename().string());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    // Contents travel with their names: the table first listed as c.files[i] keeps its text.
    for (size_t i = 0; i < c.list.size(); ++i) EXPECT_EQ(d.Read(c.list[i]).substr(0, 6), "table ");
    // Unmapped while d still exists, so the mapping does not outlive the directory object behind
    // it.
    dos().UnmapDrive('D');
  }
}

TEST_F(TableFilesTest, NamesThatClashRenumberInTurn) {
  dir.Write("T.R5", "five");
  dir.Write("T.R01", "one");
  std::vector<std::string> names = {"T.R01", "T.R5"};
  SortRangeTables(names);
  utilities::RenameFailure failure;
  EXPECT_EQ(RenumberRangeTables(dos(), names, &failure), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"T.R01", "T.R02"}));
  EXPECT_EQ(dir.Read("T.R01"), "five");
  EXPECT_EQ(dir.Read("T.R02"), "one");
}

TEST_F(TableFilesTest, ANewNameTakenByWhatIsNotATableLosesNothing) {
  dir.Write("T.R5", "five");
  // A directory holds the wanted name and is not in the list, so renumbering cannot move it out of
  // the way. The rename is refused, and the list entry has to go on naming the file as it still is
  // on disk.
  std::filesystem::create_directory(dir.At("T.R01"));
  std::vector<std::string> names = {"T.R5"};
  utilities::RenameFailure failure;
  EXPECT_EQ(RenumberRangeTables(dos(), names, &failure), platform::kDosAccessDenied);
  EXPECT_EQ(failure.from, "T.R5");
  EXPECT_EQ(failure.to, "T.R01");
  EXPECT_EQ(names, (std::vector<std::string>{"T.R5"}));
  EXPECT_EQ(dir.Read("T.R5"), "five");
}

TEST_F(TableFilesTest, RefusedRenameIsReportedWithItsCode) {
  dir.Write("A.R02", "x");
  // The table is A.R02 at position 1, so one rename is certain to be tried; an A.R01 would already
  // have its number and never meet the fault.
  dos().InjectFaults('C', platform::DriveFaults{.failRename = true});
  std::vector<std::string> names = {"A.R02"};
  utilities::RenameFailure failure;
  EXPECT_EQ(RenumberRangeTables(dos(), names, &failure), platform::kDosAccessDenied);
  EXPECT_EQ(OnDisk(), (std::vector<std::string>{"A.R02"}));
}

TEST_F(TableFilesTest, NoTableIsEverRenamedAboveNinetyNine) {
  std::vector<std::string> names;
  // All 102 tables start as R01, from T100.R01 to T201.R01, so only their positions can tell them
  // apart.
  for (int i = 0; i < 102; ++i) {
    std::string name = "T" + std::to_string(100 + i) + ".R01";
    dir.Write(name, "x");
    names.push_back(name);
  }
  SortRangeTables(names);
  utilities::RenameFailure failure;
  ASSERT_EQ(RenumberRangeTables(dos(), names, &failure), 0);
  std::vector<std::string> disk = OnDisk();
  EXPECT_EQ(disk.size(), 102u);
  int r01 = 0;
  for (const auto& n : disk) {
    // One letter, three digits and ".R01" make 8 characters; a three-digit table number would make
    // 9.
    EXPECT_EQ(n.size(), 8u) << n << ": always two digits";
    r01 += n.ends_with(".R01");
  }
  EXPECT_EQ(r01, 4) << "position 1 and the three beyond 99 keep R01";
  // Index 98 is position 99, the last one that is given a number.
  EXPECT_EQ(names[98].substr(names[98].size() - 3), "R99");
}

TEST_F(TableFilesTest, IndexHoldsTheDataLinesAndReadsThemBack) {
  dir.Write("A.R01",
            "Zero = 100 yd\r\n"  // layout
            "first data\r\n"     // 15
            "\r\n"               // empty: layout
            "   \r\n"            // blanks: data, at 29
            "\f\r\n"             // form feed
            "   Range  Velocity\r\n"
            "marked [x]\n"        // LF only, at 57
            "last without end");  // at 68
  LineIndex index;
  ASSERT_EQ(BuildLineIndex(dos(), "A.R01", index), 0);
  // The four are "first data", the line of blanks, "marked [x]" and the last line, which counts
  // although no line end follows it.
  EXPECT_EQ(index.lines, 4);
  EXPECT_EQ(index.starts, (std::vector<int64_t>{15})) << "where the first page starts";
  TableFile table(dos(), index, [](int code) { FAIL() << "read failed: " << code; });
  ASSERT_EQ(table.Open("A.R01"), 0);
  EXPECT_EQ(table.LineCount(), 4);
  EXPECT_EQ(table.Line(1), "first data");
  EXPECT_EQ(table.Line(2), "   ");
  EXPECT_EQ(table.Line(3), "marked [x]");
  EXPECT_EQ(table.Line(4), "last without end");
  // Header counts lines of the file, not data lines, and starts from the top even though pages
  // further on have just been read.
  EXPECT_EQ(table.Header(3), (std::vector<std::string>{"Zero = 100 yd", "first data", ""}));
}

TEST_F(TableFilesTest, IndexGrowsBeyondItsFirstSizeAndMayBeEmpty) {
  std::string big = "Range heading\r\n";
  for (int i = 1; i <= 6500; ++i) big += "line " + std::to_string(i) + "\r\n";
  dir.Write("BIG.R01", big);
  dir.Write("NONE.R02", "Range\r\n-----\r\n\r\nEnd\r\n");
  LineIndex index;
  ASSERT_EQ(BuildLineIndex(dos(), "BIG.R01", index), 0);
  EXPECT_EQ(index.lines, 6500);
  EXPECT_EQ(index.starts.size(), 650u);
  TableFile table(dos(), index, [](int code) { FAIL() << "read failed: " << code; });
  ASSERT_EQ(table.Open("BIG.R01"), 0);
  EXPECT_EQ(table.Line(6500), "line 6500");
  EXPECT_EQ(table.Line(5001), "line 5001");
  // The table refers to this same index, so it is closed before the index is built again for
  // another file.
  table.Close();
  ASSERT_EQ(BuildLineIndex(dos(), "NONE.R02", index), 0);
  EXPECT_EQ(index.lines, 0);
  // Nothing of BIG.R01's 650 entries may be left over when the index is used again.
  EXPECT_TRUE(index.starts.empty());
  EXPECT_EQ(BuildLineIndex(dos(), "GONE.R03", index), platform::kDosFileNotFound);
}

// A page is read from the index's position before it, up to its last line; the lines of the page
// come from that one read, and nothing is read again for them.
TEST_F(TableFilesTest, APageIsReadFromItsIndexEntryAndOnce) {
  std::string text = "Range\r\n";
  // Adding 100000 keeps each number at six digits, so all data lines have the same length and the
  // bytes read can be worked out.
  for (int i = 1; i <= 5000; ++i) text += "data line number " + std::to_string(100000 + i) + "\r\n";
  dir.Write("A.R01", text);
  const int64_t lineBytes = 25;  // "data line number 1xxxxx\r\n"
  LineIndex index;
  ASSERT_EQ(BuildLineIndex(dos(), "A.R01", index), 0);
  TableFile table(dos(), index, [](int code) { FAIL() << "read failed: " << code; });
  ASSERT_EQ(table.Open("A.R01"), 0);
  EXPECT_EQ(table.Line(2019), "data line number 102019");
  const int64_t page = table.BytesRead();
  // From line 2011 to 2028, in reads of a few kilobytes.
  EXPECT_GE(page, 18 * lineBytes);
  EXPECT_LE(page, 18 * lineBytes + 4096);
  for (int k = 2020; k <= 2028; ++k)
    EXPECT_EQ(table.Line(k), "data line number " + std::to_string(100000 + k));
  EXPECT_EQ(table.BytesRead(), page) << "the page's other lines came with it";
  EXPECT_EQ(table.Line(2018), "data line number 102018") << "the line before: a new read";
  EXPECT_GT(table.BytesRead(), page);
  EXPECT_EQ(table.Line(5000), "data line number 105000");
  // A number past the last line gives an empty string and does not call the error function.
  EXPECT_EQ(table.Line(5001), "");
}

// A table of more data lines than the index holds entries at its first stride: the stride
// doubles, the index stays within its bound, and every line still reads back.
TEST_F(TableFilesTest, TheIndexStaysSmallWhateverTheTablesLength) {
  // This is 1310727 lines. Stride 10 would need 131073 entries and stride 20 still 65537, one over
  // the bound of 65536, so the stride ends at 40. Without the 7 extra lines, stride 20 would just
  // fit.
  const int lines = static_cast<int>(LineIndex::kMaxStarts) * 10 * 2 + 7;  // past two doublings
  std::string text = "Range  Velocity\r\n-----\r\n";
  text.reserve(static_cast<size_t>(lines) * 9);
  for (int i = 1; i <= lines; ++i) {
    text += std::to_string(i);
    text += i % 1000 == 0 ? "\r\n\r\n" : "\r\n";  // empty layout lines among them
  }
  dir.Write("LONG.R01", text);
  LineIndex index;
  ASSERT_EQ(BuildLineIndex(dos(), "LONG.R01", index), 0);
  EXPECT_EQ(index.lines, lines);
  EXPECT_LE(index.starts.size(), LineIndex::kMaxStarts);
  EXPECT_EQ(index.stride, 40);
  // Capacity is checked as well as size, since dropped entries could leave the memory allocated:
  // 65536 entries of 8 bytes are 512 KiB.
  EXPECT_LE(index.starts.capacity() * sizeof(int64_t), 512u * 1024);
  TableFile table(dos(), index, [](int code) { FAIL() << "read failed: " << code; });
  ASSERT_EQ(table.Open("LONG.R01"), 0);
  EXPECT_EQ(table.LineCount(), lines);
  for (int k : {1, 39, 40, 41, 1000, 1001, 655360, 655361, lines - 9, lines})
    EXPECT_EQ(table.Line(k), std::to_string(k)) << k;
  int64_t before = table.BytesRead();
  table.Line(lines / 2);
  EXPECT_LE(table.BytesRead() - before, 40 * 9 + 4096) << "no more than a stride and a page";
}

// A table past 2 GiB pages as a small one does: positions beyond what 32 bits hold. The middle
// of it is a hole (read as NULs, one long data line), so the file takes no room on the disk; the
// index reads it once, and the pages shown lie beyond it.
TEST_F(TableFilesTest, ATablePastTwoGibibytesPagesAsASmallOneDoes) {
  dir.Write("HUGE.R01", "Range\r\nfirst\r\n");
  const int64_t hole = (int64_t{1} << 31) + (1 << 20);
  // Making the file longer with truncate fills the gap with NULs, which continue the line after
  // "first".
  ASSERT_EQ(truncate(dir.At("HUGE.R01").c_str(), hole), 0);
  {
    // Opened for appending: a plain output stream would empty the file and lose the hole.
    std::ofstream out(dir.At("HUGE.R01"), std::ios::binary | std::ios::app);
    out << "\r\n";
    for (int i = 1; i <= 25; ++i) out << "beyond " << i << "\r\n";
  }
  LineIndex index;
  ASSERT_EQ(BuildLineIndex(dos(), "HUGE.R01", index), 0);
  // The data lines are "first", the line of NULs and the 25 written after it.
  EXPECT_EQ(index.lines, 27);
  ASSERT_EQ(index.starts.size(), 3u);
  EXPECT_GT(index.starts[2], int64_t{1} << 31);
  TableFile table(dos(), index, [](int code) { FAIL() << "read failed: " << code; });
  ASSERT_EQ(table.Open("HUGE.R01"), 0);
  EXPECT_EQ(table.LineCount(), 27);
  EXPECT_EQ(table.Line(21), "beyond 19");
  EXPECT_EQ(table.Line(27), "beyond 25");
  EXPECT_LT(table.BytesRead(), 4096) << "from the page's entry on, not from the start";
}

}  // namespace
}  // namespace dopeview
