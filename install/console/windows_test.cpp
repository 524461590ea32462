/*
 * Opens and closes windows on a fake machine and compares its screen memory with snapshots taken
 * earlier. Some tests handle one WindowRecord directly, others go through a WindowStack, whose
 * count and slots change together with the screen. The usual path is to paint a pattern, take a
 * snapshot, open, close, and expect the snapshot again. Window coordinates count from 1, while
 * PutCell and the memory offsets count from 0, with 160 bytes to a row.
 */
#include "install/console/windows.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_machine.h"

namespace console {
namespace {

using platform::fake::FakeMachine;

// A screen where every cell differs from its neighbours, so a misplaced cell shows.
void FillPattern(FakeMachine& fake) {
  // The character moves by 1 along a row and by 7 down a column, so a cell restored one place off
  // has a different byte. The attribute reaches at most 24 + 79 = 103, so the mask leaves it
  // unchanged.
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c)
      fake.machine.video.PutCell(r, c, static_cast<uint8_t>('!' + (r * 7 + c) % 90),
                                 static_cast<uint8_t>((r + c) & 0x7F));
}

WindowValues Values(int col, int row, int width, int height, bool framed, bool shadow) {
  WindowValues v;
  v.column = static_cast<int8_t>(col);
  v.row = static_cast<int8_t>(row);
  v.width = static_cast<int8_t>(width);
  v.height = static_cast<int8_t>(height);
  v.fillColour = 7;
  v.frameColour = 4;
  v.framed = framed;
  v.shadow = shadow;
  v.title = "T";
  v.footer = "F";
  return v;
}

TEST(SavedRegion, SizeFollowsTheExtent) {
  FakeMachine fake;
  ConsoleState state(fake.machine);
  WindowRecord w;
  // The frame adds a cell on each side, giving 22 by 6, and the shadow one more column and row; 23
  // * 7 cells of two bytes make 322.
  w.column = 10, w.row = 5, w.width = 20, w.height = 4, w.framed = true, w.shadow = true;
  OpenWindow(state, w);
  ASSERT_TRUE(w.savedRegion);
  EXPECT_EQ(w.savedRegion->cells.size(), 322u);  // 23 columns by 7 rows
  CloseWindow(state, w);
  EXPECT_FALSE(w.savedRegion);

  WindowRecord small;
  small.width = 7, small.height = 1, small.shadow = false;
  OpenWindow(state, small);
  EXPECT_EQ(small.savedRegion->cells.size(), 14u);
}

TEST(SavedRegion, RowsAreRawScreenMemory) {
  FakeMachine fake;
  FillPattern(fake);
  ConsoleState state(fake.machine);
  WindowRecord w;
  w.column = 3, w.row = 2, w.width = 4, w.height = 2, w.shadow = false;
  const auto before = fake.machine.video.Memory();
  OpenWindow(state, w);
  // Saved rows follow each other without gaps, 8 bytes for 4 cells, whereas on the screen they lie
  // 160 bytes apart: the first comes from offset 164, the second from 324.
  const auto& cells = w.savedRegion->cells;
  for (int i = 0; i < 2; ++i)
    for (int b = 0; b < 8; ++b)
      EXPECT_EQ(cells[i * 8 + b], before[(1 + i) * 160 + 2 * 2 + b]) << i << "," << b;
}

TEST(WindowStack, OverlappingWindowsCloseInReverseOrderLeavingTheScreenAsBefore) {
  FakeMachine fake;
  FillPattern(fake);
  ConsoleState state(fake.machine);
  state.backdropLine = std::string(80, '\xB2');
  WindowStack stack;
  const auto before = fake.machine.video.Memory();
  PushWindow(state, stack, Values(10, 5, 30, 8, true, true));
  const auto withA = fake.machine.video.Memory();
  PushWindow(state, stack, Values(20, 9, 40, 10, true, true));
  PushWindow(state, stack, Values(1, 1, 76, 3, false, false));
  EXPECT_EQ(stack.windowCount, 3);
  EXPECT_NE(fake.machine.video.Memory(), before);

  // Two closes must bring back what the first window left, which needs each window to have saved
  // the cells as they stood when it opened.
  CloseTopWindow(state, stack);
  CloseTopWindow(state, stack);
  EXPECT_EQ(fake.machine.video.Memory(), withA);
  PushWindow(state, stack, Values(15, 7, 50, 12, false, true));
  CloseAllWindows(state, stack);
  EXPECT_EQ(stack.windowCount, 0);
  EXPECT_EQ(fake.machine.video.Memory(), before);
  for (const auto& slot : stack.slots) EXPECT_FALSE(slot.savedRegion);
}

TEST(WindowStack, SeventhWindowIsIgnoredAndCloseRemovesTheSixth) {
  FakeMachine fake;
  ConsoleState state(fake.machine);
  WindowStack stack;
  for (int i = 0; i < 6; ++i)
    PushWindow(state, stack, Values(2 + i * 3, 2 + i, 10, 3, true, false));
  const auto six = fake.machine.video.Memory();
  PushWindow(state, stack, Values(40, 15, 20, 5, true, true));
  EXPECT_EQ(stack.windowCount, 6);
  EXPECT_EQ(fake.machine.video.Memory(), six);
  EXPECT_EQ(stack.slots[5].column, 17);  // the sixth keeps its values

  CloseTopWindow(state, stack);
  EXPECT_EQ(stack.windowCount, 5);
  EXPECT_NE(fake.machine.video.Memory(), six);
  CloseAllWindows(state, stack);
  // With no window open, Top() would index far outside slots, so the count has to be tested first.
  CloseTopWindow(state, stack);  // empty: nothing happens
  EXPECT_EQ(stack.windowCount, 0);
}

TEST(CloseWindow, SecondCloseChangesNothing) {
  FakeMachine fake;
  FillPattern(fake);
  ConsoleState state(fake.machine);
  WindowRecord w;
  OpenWindow(state, w);
  CloseWindow(state, w);
  const auto restored = fake.machine.video.Memory();
  // Row 6 and column 30 from 0 are CharAt's column 31 and row 7 from 1. A second restore would
  // wipe the X.
  fake.machine.video.PutCell(6, 30, 'X', 0x4F);  // drawn over after the close
  CloseWindow(state, w);
  EXPECT_EQ(fake.CharAt(31, 7), 'X');
  fake.machine.video.PutCell(6, 30, restored[6 * 160 + 60], restored[6 * 160 + 61]);
  EXPECT_EQ(fake.machine.video.Memory(), restored);
}

// Coordinates are the script's to keep on the screen; one that does not may draw oddly (the
// console's rules apply), but saving and restoring never touch memory outside the screen.
TEST(SavedRegion, WindowsOffTheScreenStayInsideTheScreenMemory) {
  FakeMachine fake;
  FillPattern(fake);
  ConsoleState state(fake.machine);
  const WindowValues offScreen[] = {
      Values(70, 20, 30, 10, true, true),    // past the right and bottom edges
      Values(-5, -3, 12, 6, true, true),     // before the top-left corner
      Values(100, 30, 20, 4, false, false),  // wholly off the screen
      Values(5, 5, -10, 3, true, true),      // a negative width
  };
  for (const auto& v : offScreen) {
    WindowStack stack;
    PushWindow(state, stack, v);
    const Rect extent = WindowExtent(stack.Top());
    // An extent without columns or rows must still give a saved region, though an empty one. Both
    // signs are tested before the cast, since a negative product would become a huge size_t.
    const size_t expected = extent.columns > 0 && extent.rows > 0
                                ? static_cast<size_t>(extent.columns * extent.rows * 2)
                                : 0u;
    EXPECT_EQ(stack.Top().savedRegion->cells.size(), expected);
    CloseAllWindows(state, stack);
    EXPECT_EQ(stack.windowCount, 0);
  }
}

}  // namespace
}  // namespace console
