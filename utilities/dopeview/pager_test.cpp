/*
 * Checks the pager against a fake machine, reading the result from its screen rows, colour
 * attributes and tones. MemoryLines stands in for a table and names each line by its number, so
 * the first row tells which page is shown. Most key cases go through ViewWithKeys, while the page
 * tests set up their own screen to look at single rows. Each of them sets the text window first,
 * as the pager relies on it.
 */
#include "utilities/dopeview/pager.h"

#include <gtest/gtest.h>

#include "platform/exit.h"
#include "platform/fake/fake_machine.h"

namespace dopeview {
namespace {

// Data lines "line 1" .. "line n"; every seventh is marked. Counts what is read.
class MemoryLines : public PageSource {
 public:
  explicit MemoryLines(int count) : count_(count) {}
  int LineCount() const override { return count_; }
  std::string Line(int number) override {
    ++reads;
    std::string line = "line " + std::to_string(number);
    return number % 7 == 0 ? line + " [marked]" : line;
  }
  // Grows with each Line call, so a test can tell that a page asks for its own lines and no
  // others.
  int reads = 0;

 private:
  int count_;
};

// On the screen these give attribute 0x17 for normal text, 7 on background 1, and 0x1F for marked
// lines, 15 on the same background.
constexpr utilities::ColourScheme kScheme{7, 15, 7, 1, 0};

struct Viewed {
  std::string firstRow;  // row 14
  int beeps = 0;
};

// Plays the keys on a fresh machine and reports what is left on the screen. The added Esc is what
// ends PageThroughTable, so the cases leave it out.
Viewed ViewWithKeys(int lineCount, const std::string& keys) {
  platform::fake::FakeMachine fm(keys + "<Esc>");
  utilities::BasicScreen screen(fm.machine);
  screen.SetTextWindow(kPageTop, kPageBottom);
  MemoryLines lines(lineCount);
  PageThroughTable(screen, kScheme, lines);
  Viewed v;
  v.firstRow = fm.Row(kPageTop).substr(0, 20);
  while (!v.firstRow.empty() && v.firstRow.back() == ' ') v.firstRow.pop_back();
  // Entries of 0 Hz are not counted as beeps.
  for (int hz : fm.backend.tones) v.beeps += hz != 0;
  return v;
}

// The last full page of 25 lines starts at 25 - 9 = 16, so 17 becomes 16. Eleven lines are the
// fewest that allow a start at 2.
TEST(Pager, FirstLineIsClampedToAFullLastPage) {
  struct Case {
    int first, count, want;
  } cases[] = {{0, 25, 1},   {-8, 25, 1}, {16, 25, 16}, {17, 25, 16},
               {10, 25, 10}, {5, 9, 1},   {-8, 9, 1},   {1, 10, 1},
               {2, 10, 1},   {2, 11, 2},  {100, 0, 1},  {9999, 100000, 9999}};
  for (auto c : cases)
    EXPECT_EQ(ClampFirstLine(c.first, c.count), c.want) << c.first << " of " << c.count;
}

// A move stopped at either end of the table is silent; only keys that do not move, or any key but
// Esc in an empty table, beep. In the case with five beeps, x, g, F1, Left and Enter each give
// one: the small g is not the capital G that acts as Home.
TEST(Pager, KeysMoveThePageAsTheKeyLineSays) {
  struct Case {
    int lines;
    const char* keys;
    const char* firstRow;
    int beeps;
  } cases[] = {
      {25, "", "line 1", 0},
      {25, "<End>", "line 16", 0},
      {25, "<PgDn>", "line 10", 0},
      {25, "<Up>", "line 1", 0},
      {25, "<Down><Down>", "line 3", 0},
      {25, "<PgDn><PgDn><PgDn>", "line 16", 0},
      {25, "<End><PgUp>", "line 7 [marked]", 0},
      {25, "<End><Down>", "line 16", 0},
      {25, "<End><Home>", "line 1", 0},
      {25, "O", "line 16", 0},
      {25, "Q", "line 10", 0},
      {25, "PP", "line 3", 0},
      {25, "OH", "line 15", 0},
      {25, "OI", "line 7 [marked]", 0},
      {25, "OG", "line 1", 0},
      {25, "<PgDn>xg<F1><Left><Enter>", "line 10", 5},
      {9, "<End>", "line 1", 0},
      {9, "<PgDn><Down>Q", "line 1", 0},
      {0, "<Down><End>x", "", 3},
  };
  for (auto c : cases) {
    Viewed v = ViewWithKeys(c.lines, c.keys);
    EXPECT_EQ(v.firstRow, c.firstRow) << c.lines << " lines, keys " << c.keys;
    EXPECT_EQ(v.beeps, c.beeps) << c.lines << " lines, keys " << c.keys;
  }
}

TEST(Pager, PageShowsTenLinesMarkedOnesEmphasisedAndReadsOnlyThose) {
  platform::fake::FakeMachine fm;
  utilities::BasicScreen screen(fm.machine);
  screen.SetTextWindow(kPageTop, kPageBottom);
  screen.Locate(24, 1);
  // Row 24 gets no data line, so this text can vanish only through the blanking of the window.
  screen.Print("stale text of a page before");
  MemoryLines lines(25);
  int first = 5;
  ShowPage(screen, kScheme, lines, first);
  EXPECT_EQ(lines.reads, 10);
  EXPECT_EQ(fm.Row(14).substr(0, 7), "line 5 ");
  EXPECT_EQ(fm.Row(16).substr(0, 17), "line 7 [marked]  ");
  EXPECT_EQ(fm.AttrAt(1, 16), 0x1F) << "marked: highlight on background";
  EXPECT_EQ(fm.AttrAt(1, 15), 0x17);
  EXPECT_EQ(fm.Row(23).substr(0, 8), "line 14 ");
  EXPECT_EQ(fm.Row(24).substr(0, 10), "          ") << "the window is blanked before";
  EXPECT_EQ(screen.CursorRow(), 24);
}

// Without the limit to the table's own length the pager would ask for a tenth line, and reads
// would be 10.
TEST(Pager, NineLinesAreAllShownAndNothingBelow) {
  platform::fake::FakeMachine fm("<Esc>");
  utilities::BasicScreen screen(fm.machine);
  screen.SetTextWindow(kPageTop, kPageBottom);
  MemoryLines lines(9);
  PageThroughTable(screen, kScheme, lines);
  EXPECT_EQ(lines.reads, 9);
  EXPECT_EQ(fm.Row(22).substr(0, 7), "line 9 ");
  EXPECT_EQ(fm.Row(23).substr(0, 7), "       ");
}

}  // namespace
}  // namespace dopeview
