/*
 * Drives BasicScreen on a fake machine and checks the results through the screen's own getters and
 * through the fake's cells, tones and clock. The function key line is shown at the start, so tests
 * that need row 25 hide it first. Keys for LineInput are queued before the call, because it keeps
 * reading until Enter and ends in ProgramExit when the keys run out.
 */
#include "utilities/common/basic_screen.h"

#include <gtest/gtest.h>

#include "platform/exit.h"
#include "platform/fake/fake_machine.h"

namespace utilities {
namespace {

class BasicScreenTest : public ::testing::Test {
 protected:
  // Must stay above screen: members are built in the order of declaration, and screen is handed
  // fm.machine.
  platform::fake::FakeMachine fm;
  BasicScreen screen{fm.machine};

  // Row and column both count from 1 as in Locate, while substr counts from 0, hence the column -
  // 1.
  std::string Text(int row, int column, int length) const {
    return fm.Row(row).substr(static_cast<size_t>(column - 1), static_cast<size_t>(length));
  }
};

TEST_F(BasicScreenTest, LastCellOfRow25DoesNotScrollUntilTheNextCharacter) {
  screen.HideFunctionKeyLine();
  EXPECT_EQ(screen.WindowBottom(), 25);
  screen.Locate(24, 1);
  screen.Print("above");
  screen.Locate(25, 1);
  // Exactly 80 characters fill the row. The cursor stays on column 80 and the move to the next row
  // is left pending, so "above" is still on row 24.
  screen.Print(std::string(80, 'c'));
  EXPECT_EQ(Text(24, 1, 5), "above") << "no scroll";
  EXPECT_EQ(fm.CharAt(80, 25), 'c');
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 80);
  screen.Print("d");  // writing on moves to the next row first, which scrolls
  EXPECT_EQ(Text(23, 1, 5), "above");
  EXPECT_EQ(fm.CharAt(80, 24), 'c');
  EXPECT_EQ(Text(25, 1, 2), "d ");
}

TEST_F(BasicScreenTest, LineEndAfterAFullRowMovesOneRowOnly) {
  screen.Locate(3, 1);
  // The full row leaves a move to row 4 pending, and the line end only carries it out. Counting
  // both would put the cursor on row 5 and leave row 4 empty.
  screen.PrintLine(std::string(80, 'x'));
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(screen.CursorColumn(), 1);
  screen.PrintLine("y");
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(fm.CharAt(1, 4), 'y');
}

TEST_F(BasicScreenTest, ScrollingStaysInsideTheTextWindow) {
  screen.HideFunctionKeyLine();
  screen.Locate(9, 1);
  screen.Print("banner");
  screen.Locate(25, 1);
  screen.Print("credit");
  // Setting the window also moves the cursor to its top row, so the loop below starts printing on
  // row 10.
  screen.SetTextWindow(10, 24);
  EXPECT_EQ(screen.CursorRow(), 10);
  screen.Color(14, 1);
  for (int i = 0; i < 20; ++i) screen.PrintLine("line " + std::to_string(i));
  EXPECT_EQ(Text(9, 1, 6), "banner");
  EXPECT_EQ(Text(25, 1, 6), "credit");
  EXPECT_EQ(Text(10, 1, 7), "line 6 ") << "six lines scrolled out of the window's 15 rows";
  EXPECT_EQ(Text(23, 1, 7), "line 19");
  EXPECT_EQ(Text(24, 1, 7), "       ");
  EXPECT_EQ(fm.AttrAt(1, 24), 0x1E) << "the freed row takes the current colours";
  EXPECT_EQ(screen.CursorRow(), 24);
}

TEST_F(BasicScreenTest, RowOf25BelongsToTheProgramOnlyWithoutTheKeyLine) {
  EXPECT_EQ(screen.WindowBottom(), 24);
  screen.Locate(5, 5);
  screen.Locate(25, 1);
  EXPECT_EQ(screen.CursorRow(), 5) << "refused while the key line is shown";
  // Asking for row 25 as the bottom while the key line is shown leaves the bottom at 24.
  screen.SetTextWindow(10, 25);
  EXPECT_EQ(screen.WindowBottom(), 24);
  screen.HideFunctionKeyLine();
  screen.Locate(25, 1);
  EXPECT_EQ(screen.CursorRow(), 25);
}

// The background goes in the high four bits, and a foreground from 16 up sets the top bit: 20 on 0
// is 0x80 + 4 = 0x84. Only the low three bits of the background count, so 10 on 9 becomes 10 on 1,
// 0x1A.
TEST_F(BasicScreenTest, ColourNumbersMakeTheAttribute) {
  struct Case {
    int fg, bg;
    uint8_t attr;
  } cases[] = {{7, 0, 0x07},  {15, 1, 0x1F}, {0, 7, 0x70},
               {20, 0, 0x84}, {31, 4, 0xCF}, {10, 9, 0x1A}};
  for (auto c : cases) {
    screen.Color(c.fg, c.bg);
    EXPECT_EQ(screen.Attribute(), c.attr) << c.fg << " on " << c.bg;
  }
}

TEST_F(BasicScreenTest, ClsBlanksOnlyTheTextWindow) {
  screen.HideFunctionKeyLine();
  screen.Locate(1, 1);
  screen.Print("top");
  screen.Locate(25, 1);
  screen.Print("bottom");
  screen.Locate(12, 1);
  screen.Print("inside");
  screen.SetTextWindow(10, 24);
  screen.Color(7, 1);
  screen.Cls();
  EXPECT_EQ(Text(1, 1, 3), "top");
  EXPECT_EQ(Text(25, 1, 6), "bottom");
  EXPECT_EQ(Text(12, 1, 6), "      ");
  // Row 24 is the window's last row and takes 7 on 1; row 9 lies just above the window and keeps 7
  // on 0.
  EXPECT_EQ(fm.AttrAt(80, 24), 0x17);
  EXPECT_EQ(fm.AttrAt(80, 9), 0x07);
  EXPECT_EQ(screen.CursorRow(), 10);
  EXPECT_EQ(screen.CursorColumn(), 1);
  // The video layer counts rows from 0, so its 9 is the screen's row 10.
  EXPECT_EQ(fm.machine.video.CursorRow(), 9);
}

// Typing inserts until Ins switches to overwriting: in "abc<Home><Ins>XY" the X replaces a and the
// Y replaces b, which leaves "XYc".
TEST_F(BasicScreenTest, LineInputEditsInPlace) {
  struct Case {
    const char* keys;
    const char* result;
  } cases[] = {
      {"12<Enter>", "12"},
      {"13<Left>2<Enter>", "123"},
      {"abc<Home><Del>x<End>y<Enter>", "xbcy"},
      {"abc<Bksp><Bksp>z<Enter>", "az"},
      {"abc<Esc>5<Enter>", "5"},
      {"abc<Home><Ins>XY<Enter>", "XYc"},
      {"<Enter>", ""},
  };
  for (auto c : cases) {
    platform::fake::FakeMachine m(c.keys);
    BasicScreen s(m.machine);
    s.Locate(20, 10);
    s.Print("?");
    s.Print("   wide   ");  // leftovers of earlier text are overwritten only where typed
    s.Locate(20, 11);
    EXPECT_EQ(s.LineInput(10), c.result) << c.keys;
    EXPECT_EQ(m.Row(20).substr(10, std::string(c.result).size()), c.result) << "echoed";
    // Enter leaves the cursor behind the whole text, wherever the editing stopped. In "13<Left>2"
    // the last key was typed before the 3, yet column 14 is expected.
    EXPECT_EQ(s.CursorColumn(), 11 + static_cast<int>(std::string(c.result).size()));
    EXPECT_EQ(s.CursorRow(), 20) << "Enter writes no line end";
  }
}

TEST_F(BasicScreenTest, LineInputEchoErasesWhatWasDeleted) {
  fm.Type("abcd<Bksp><Bksp><Enter>");
  screen.Locate(5, 1);
  EXPECT_EQ(screen.LineInput(20), "ab");
  // The two blanks after "ab" are the cells where c and d had been echoed.
  EXPECT_EQ(Text(5, 1, 5), "ab   ");
}

TEST_F(BasicScreenTest, LineInputRefusesBeyondItsLengthWithABeepAndShowsTheCursor) {
  fm.Type("12345<Left><Left><Left><Left><Enter>");
  screen.SetCursorVisible(false);
  screen.Locate(5, 1);
  EXPECT_EQ(screen.LineInput(3), "123");
  // A beep is recorded as a tone of 800 followed by 0, so three beeps make six entries. Three
  // Lefts walk back from the end to the start, and the fourth has nowhere to go.
  EXPECT_EQ(fm.backend.tones, (std::vector<int>{800, 0, 800, 0, 800, 0}))
      << "4, 5, the fourth Left";
  EXPECT_FALSE(screen.CursorVisible()) << "restored after the input";

  // One key and no Enter: the input runs dry inside LineInput, so the exception leaves before the
  // hidden cursor is restored, which lets the test see its state during the wait.
  platform::fake::FakeMachine m("x");
  BasicScreen s(m.machine);
  s.SetCursorVisible(false);
  EXPECT_THROW(s.LineInput(3), platform::ProgramExit);
  EXPECT_TRUE(s.CursorVisible()) << "visible while it waits";
}

// A key beeps when it has no effect at that moment, not because of its kind: Esc beeps on an empty
// text but not on "abc". In the last case Del leaves "bc", Right steps over the b and Bksp removes
// it.
TEST_F(BasicScreenTest, LineInputBeepsAtEachKeyThatChangesNothing) {
  struct Case {
    const char* keys;
    const char* result;
    size_t beeps;
  } cases[] = {
      {"<Bksp>x", "x", 1},
      {"<Esc>", "", 1},
      {"ab<Right>", "ab", 1},
      {"ab<Del>", "ab", 1},
      {"a<Tab>b", "ab", 1},
      {"a<F1><Up>", "a", 2},
      {"ab<Home><Right>c", "acb", 0},
      {"ab<Ins>c", "abc", 0},
      {"abc<Esc>", "", 0},
      {"abc<Home><Del><Right><Bksp>", "c", 0},
  };
  for (const Case& c : cases) {
    platform::fake::FakeMachine m(std::string(c.keys) + "<Enter>");
    BasicScreen s(m.machine);
    s.Locate(3, 1);
    EXPECT_EQ(s.LineInput(10), c.result) << c.keys;
    // Two recorded tones for each beep, the sound and the 0 after it.
    EXPECT_EQ(m.backend.tones.size(), 2 * c.beeps) << c.keys;
  }
}

TEST_F(BasicScreenTest, LineInputStaysOnItsRow) {
  fm.Type("abcdefgh<Enter>");
  // From column 76 only columns 76 to 79 take characters, although the limit is 40; e to h are
  // refused, and nothing wraps to row 8.
  screen.Locate(7, 76);
  EXPECT_EQ(screen.LineInput(40), "abcd");
  EXPECT_EQ(Text(8, 1, 4), "    ");
}

TEST_F(BasicScreenTest, SleepEndsAfterItsTimeOrAtAKeyThatStaysWaiting) {
  int64_t t0 = fm.backend.MonotonicMs();
  EXPECT_FALSE(screen.SleepOrKey(5000));
  // The fake's clock moves by exactly the time slept, so equality can be tested.
  EXPECT_EQ(fm.backend.MonotonicMs() - t0, 5000);
  fm.Type("k");
  EXPECT_TRUE(screen.SleepOrKey(5000));
  // SleepOrKey only notices the key; it is still queued for WaitKey to take.
  EXPECT_EQ(screen.WaitKey(), platform::key::Char('k'));
}

}  // namespace
}  // namespace utilities
