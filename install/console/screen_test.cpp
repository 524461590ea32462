/*
 * These tests draw on a fake machine and read characters and attributes back from its screen
 * memory. Those that need a screen build their own machine and state, so nothing carries over from
 * one test to the next. Positions come in two forms: CharAt and AttrAt take a 1-based column and
 * row, while PutCell takes a 0-based row and column.
 */
#include "install/console/screen.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_machine.h"
#include "platform/fake/golden.h"

namespace console {
namespace {

using platform::fake::FakeMachine;

struct ColourCase {
  bool colourMode;
  uint8_t fg, bg;
  uint8_t attribute;
};

TEST(SetColour, ColourAndMonochromeTables) {
  // The monochrome rows pin the order of the tests: 15 on 1 gives 0x0F, but 15 on 15 gives 0x77
  // because equal colours win. 8 on 0 and 7 on 0 both end as 0x07, so the foreground's own value
  // is lost there.
  const ColourCase cases[] = {
      {true, 9, 1, 0x19},   {true, 17, 9, 0x91},   {true, 15, 7, 0x7F},  {true, 0, 7, 0x70},
      {false, 15, 1, 0x0F}, {false, 1, 7, 0x70},   {false, 0, 7, 0x70},  {false, 8, 0, 0x07},
      {false, 1, 1, 0x77},  {false, 15, 15, 0x77}, {false, 15, 0, 0x0F}, {false, 10, 1, 0x70},
      {false, 7, 0, 0x07},  {false, 14, 1, 0x70},
  };
  FakeMachine fake;
  ConsoleState state(fake.machine);
  for (const auto& c : cases) {
    state.colourMode = c.colourMode;
    SetColour(state, c.fg, c.bg);
    EXPECT_EQ(fake.machine.console.attribute, c.attribute)
        << (c.colourMode ? "colour " : "mono ") << int(c.fg) << " on " << int(c.bg);
  }
}

// The differences are 2, -1 and -5. Halving toward zero gives 1, 0 and -2, where rounding down
// would give -1 and -3 for the last two.
TEST(TextHelpers, CentrePad) {
  EXPECT_EQ(CentrePad(7, "12345"), 1);
  EXPECT_EQ(CentrePad(5, "123456"), 0);
  EXPECT_EQ(CentrePad(5, "1234567890"), -2);
}

TEST(Cursor, ShowAndHideKeepTheShape) {
  FakeMachine fake;
  ConsoleState state(fake.machine);
  fake.machine.video.SetCursorShape(0x0B, 0x0C);
  HideCursor(state);
  EXPECT_TRUE(fake.machine.video.CursorHidden());
  EXPECT_EQ(fake.machine.video.CursorStart(), 0x2B);
  EXPECT_EQ(fake.machine.video.CursorEnd(), 0x0C);
  ShowCursor(state);
  EXPECT_FALSE(fake.machine.video.CursorHidden());
  EXPECT_EQ(fake.machine.video.CursorStart(), 0x0B);
}

// Row 1 of a fresh screen carries a marker; a scroll would move it away.
void MarkRowOne(FakeMachine& fake) {
  fake.machine.video.PutCell(0, 0, 'M', 0x4E);
}

TEST(PaintBackdrop, PaintsAllRowsOnceThenLeavesRow25AndNeverScrolls) {
  FakeMachine fake;
  ConsoleState state(fake.machine);
  state.backdropLine = std::string(80, '\xB1');
  state.backdropForeground = 1;
  state.backdropBackground = 1;
  PaintBackdrop(state);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      // ASSERT ends the test at the first wrong cell, so a bad paint does not report up to 2000 of
      // them.
      ASSERT_EQ(fake.CharAt(col, row), 0xB1) << col << "," << row;
      ASSERT_EQ(fake.AttrAt(col, row), 0x11) << col << "," << row;
    }
  EXPECT_TRUE(state.bottomLineTaken);

  // A second paint in other colours leaves row 25 alone, and the top line when it is taken.
  fake.machine.video.PutCell(24, 10, 'S', 0x70);
  // With the top line taken, painting starts at row 2, so the marker in row 1 can vanish only
  // through a scroll or a wrong first row.
  state.topLineTaken = true;
  MarkRowOne(fake);
  state.backdropForeground = 14;
  PaintBackdrop(state);
  EXPECT_EQ(fake.CharAt(1, 1), 'M');
  // Foreground 14 on background 1 gives 0x1E, which tells the second paint from the first one's
  // 0x11.
  EXPECT_EQ(fake.AttrAt(1, 2), 0x1E);
  EXPECT_EQ(fake.AttrAt(80, 24), 0x1E);
  EXPECT_EQ(fake.CharAt(11, 25), 'S');
  EXPECT_EQ(fake.AttrAt(1, 25), 0x11);
}

TEST(PaintBackdrop, ShortLineCoversItsLengthAndTheCornerTakesTheFirstCharacter) {
  FakeMachine fake;
  ConsoleState state(fake.machine);
  state.backdropLine = "ab";
  state.backdropForeground = 15;
  state.backdropBackground = 4;
  MarkRowOne(fake);
  // The two-character line never reaches column 80, so this cell is still untouched when the
  // corner takes its attribute.
  fake.machine.video.PutCell(23, 79, 'x', 0x2A);  // (80, 24) keeps its own colours
  PaintBackdrop(state);
  EXPECT_EQ(fake.Row(1).substr(0, 3), "ab ");
  EXPECT_EQ(fake.AttrAt(3, 1), 0x07);
  EXPECT_EQ(fake.Row(25).substr(0, 3), "ab ");
  EXPECT_EQ(fake.CharAt(80, 25), 'a');
  EXPECT_EQ(fake.AttrAt(80, 25), 0x2A);  // the attribute found at (80, 24)
  EXPECT_EQ(fake.CharAt(80, 24), 'x');

  // An empty line paints nothing; its corner character is a blank.
  state.backdropLine.clear();
  // Without this the second paint would return before row 25, and the corner would keep its 'a'.
  state.bottomLineTaken = false;
  PaintBackdrop(state);
  EXPECT_EQ(fake.CharAt(80, 25), ' ');
  // Row 1 still shows the earlier paint, because writing an empty line changes no cells.
  EXPECT_EQ(fake.CharAt(1, 1), 'a');
}

TEST(PutBottomRightCell, WritesTheLastCellWithoutScrolling) {
  FakeMachine fake;
  ConsoleState state(fake.machine);
  MarkRowOne(fake);
  // This is cell (79, 25), the source named in the call below; its 0x3C must turn up in the
  // corner.
  fake.machine.video.PutCell(24, 78, 'q', 0x3C);
  PutBottomRightCell(state, 'Z', 79, 25);
  EXPECT_EQ(fake.CharAt(80, 25), 'Z');
  EXPECT_EQ(fake.AttrAt(80, 25), 0x3C);
  EXPECT_EQ(fake.CharAt(1, 1), 'M');
  // The video cursor counts from 0, so 24 and 79 mean cell (80, 25).
  EXPECT_EQ(fake.machine.video.CursorRow(), 24);
  EXPECT_EQ(fake.machine.video.CursorCol(), 79);
}

TEST(WindowGeometry, BoxAndExtent) {
  WindowRecord w;
  ResetWindow(w);
  EXPECT_EQ(WindowBox(w), (Rect{22, 5, 40, 10}));
  EXPECT_EQ(WindowExtent(w), (Rect{22, 5, 41, 11}));  // the default has a shadow

  // Right and Bottom are inclusive: the left edge is 7 - 1 = 6 and the box has 65 + 2 = 67
  // columns, so it ends at 6 + 67 - 1 = 72.
  w.column = 7, w.row = 5, w.width = 65, w.height = 16, w.framed = true, w.shadow = false;
  EXPECT_EQ(WindowBox(w), (Rect{6, 4, 67, 18}));  // columns 6..72, rows 4..21
  EXPECT_EQ(WindowBox(w).Right(), 72);
  EXPECT_EQ(WindowBox(w).Bottom(), 21);

  w.column = 10, w.row = 5, w.width = 20, w.height = 4, w.shadow = true;
  // Frame and shadow add up: 20 + 2 + 1 = 23 columns and 4 + 2 + 1 = 7 rows, while the corner
  // moves only for the frame.
  EXPECT_EQ(WindowExtent(w), (Rect{9, 4, 23, 7}));
}

TEST(DrawWindow, FramedWindowWithTitleFooterAndShadow) {
  FakeMachine fake;
  ConsoleState state(fake.machine);
  state.backdropLine = std::string(80, '\xB0');
  // Backdrop cells get attribute 0x11, so the checks at the end can tell them from shadow cells,
  // which are 0x08.
  state.backdropForeground = 1;
  state.backdropBackground = 1;
  PaintBackdrop(state);
  WindowRecord w;
  w.column = 10, w.row = 5, w.width = 20, w.height = 4, w.fillColour = 7, w.frameColour = 4;
  w.framed = true, w.shadow = true, w.title = " Title ", w.footer = "Foot";
  DrawWindow(state, w);
  EXPECT_TRUE(platform::fake::MatchesGolden(fake.machine.video,
                                            "install/console/testdata/framed-window.txt"));
  // The side bars of the frame sit beside the interior rows only.
  EXPECT_EQ(fake.CharAt(9, 5), kLeftHalf);
  // The box spans columns 9 to 30, and the interior's last row is 5 + 4 - 1 = 8, so this is the
  // lowest cell of the right bar.
  EXPECT_EQ(fake.CharAt(30, 8), kRightHalf);
  EXPECT_EQ(fake.AttrAt(9, 5), 0x74);
  EXPECT_EQ(fake.CharAt(10, 5), kFullBlock);
  EXPECT_EQ(fake.AttrAt(10, 5), 0x77);
  EXPECT_EQ(fake.RowBytes(4).substr(8, 9), " Title   ");  // from the box's corner, not centred
  EXPECT_EQ(fake.AttrAt(9, 4), 0x4F);
  // Shadow: row 10 from column 10, column 31 from row 5, dark grey on black.
  EXPECT_EQ(fake.AttrAt(10, 10), 0x08);
  EXPECT_EQ(fake.AttrAt(31, 10), 0x08);
  EXPECT_EQ(fake.AttrAt(31, 5), 0x08);
  // The shadow is offset by one cell each way, so the cell beside the top bar and the one under
  // the left edge must still show the backdrop.
  EXPECT_EQ(fake.AttrAt(31, 4), 0x11);
  EXPECT_EQ(fake.AttrAt(9, 10), 0x11);
}

TEST(DrawWindow, UnframedShowsNoTitleAndInteriorIsAtMost76Wide) {
  FakeMachine fake;
  ConsoleState state(fake.machine);
  WindowRecord w;
  // From column 2, the 76 blocks end at column 77, although the window's width would take it to
  // 79.
  w.column = 2, w.row = 3, w.width = 78, w.height = 1, w.fillColour = 2, w.shadow = false;
  w.title = "hidden";
  DrawWindow(state, w);
  EXPECT_EQ(fake.CharAt(77, 3), kFullBlock);
  EXPECT_EQ(fake.CharAt(78, 3), ' ');  // two columns keep what was there
  EXPECT_EQ(fake.AttrAt(78, 3), 0x07);
  // A frame's top bar, and the title with it, would have been in row 2, so that row must stay
  // blank.
  EXPECT_EQ(fake.Row(2), std::string(80, ' '));
}

}  // namespace
}  // namespace console
