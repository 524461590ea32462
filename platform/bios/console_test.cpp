/*
 * Drives the console of a fake machine and reads back the characters, attributes and cursor it
 * leaves. Positions count from 1, as (column, row). The tests go through the wrap at the right
 * edge, rejected positions, clearing, and a text window that scrolls between rows that must stay.
 */
#include "platform/bios/console.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_machine.h"

namespace platform {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  fake::FakeMachine fm;
  // Refers to the console inside fm, so fm has to be declared first.
  Console& con = fm.machine.console;
};

TEST_F(ConsoleTest, WrapsAfterColumn80AndScrollsOnlyWhenWritingOnFromTheLastCell) {
  con.GotoXY(79, 24);
  con.Write("ab");
  EXPECT_EQ(con.WhereX(), 1);
  EXPECT_EQ(con.WhereY(), 25);
  EXPECT_EQ(fm.CharAt(80, 24), 'b');
  con.Write("xyz");
  EXPECT_EQ(fm.CharAt(80, 24), 'b') << "no scroll yet";
  con.GotoXY(79, 25);
  con.attribute = 0x1E;
  con.Write("Q");
  EXPECT_EQ(fm.CharAt(80, 24), 'b') << "(79,25) does not scroll";
  con.Write("R");  // the cell (80,25): writing on from it scrolls
  // The scroll takes b from row 24 to 23, and x and R from row 25 to 24.
  EXPECT_EQ(fm.CharAt(80, 23), 'b');
  EXPECT_EQ(fm.CharAt(80, 24), 'R');
  EXPECT_EQ(fm.CharAt(1, 24), 'x');
  EXPECT_EQ(fm.CharAt(1, 25), ' ');
  EXPECT_EQ(fm.AttrAt(1, 25), 0x1E) << "the new row is blank in the current attribute";
  EXPECT_EQ(con.WhereX(), 1);
  EXPECT_EQ(con.WhereY(), 25);
}

TEST_F(ConsoleTest, PositionOutsideTheScreenLeavesTheCursor) {
  con.GotoXY(10, 5);
  // One step past each edge in turn, then both coordinates negative.
  for (auto [c, r] : {std::pair{0, 5}, {81, 5}, {10, 0}, {10, 26}, {-3, -3}}) {
    con.GotoXY(c, r);
    EXPECT_EQ(con.WhereX(), 10);
    EXPECT_EQ(con.WhereY(), 5);
  }
}

TEST_F(ConsoleTest, ClearScreenUsesTheCurrentAttributeAndHomesTheCursor) {
  con.Write("junk");
  con.attribute = 0x70;
  con.ClearScreen();
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(fm.CharAt(c, r), ' ');
      ASSERT_EQ(fm.AttrAt(c, r), 0x70);
    }
  EXPECT_EQ(con.WhereX(), 1);
  EXPECT_EQ(con.WhereY(), 1);
}

TEST_F(ConsoleTest, TextWindowScrollsOnlyItsOwnRows) {
  con.GotoXY(1, 25);
  con.Write("credit");
  con.GotoXY(1, 1);
  con.Write("top");
  con.SetTextWindow(10, 24);
  con.Write("first\r\n");
  // The window has 15 rows. Of the 21 line ends, 14 bring the cursor from row 10 to row 24 and the
  // other 7 scroll, so the last text stands on row 23 above a blank row 24.
  for (int i = 0; i < 20; ++i) con.Write("line\r\n");
  EXPECT_EQ(fm.Row(1).substr(0, 3), "top");
  EXPECT_EQ(fm.Row(25).substr(0, 6), "credit");
  EXPECT_EQ(fm.Row(23).substr(0, 4), "line");
  EXPECT_EQ(fm.Row(24).substr(0, 4), "    ");
  EXPECT_EQ(con.WhereY(), 24);
}

}  // namespace
}  // namespace platform
