#include "install/console/menu.h"

#include <gtest/gtest.h>

#include "install/console/windows.h"
#include "platform/exit.h"
#include "platform/fake/fake_machine.h"

namespace console {
namespace {

using platform::fake::FakeMachine;

MenuHeader OptionsHeader(uint8_t layout = 1, uint8_t frame = 30) {
  MenuHeader h;
  h.column = 17, h.row = 9, h.width = 7, h.height = 1;
  h.highlightForeground = 15, h.highlightBackground = 1;
  h.foreground = 1, h.background = 7;
  h.gap = 2, h.layout = layout, h.highlightFrameColour = frame;
  return h;
}

std::vector<MenuItem> OptionsItems() {
  std::vector<MenuItem> items(3);
  items[0].label = "  COPY ";
  items[1].label = " PRINT";
  items[2].label = "  EXIT ";
  return items;
}

// Runs a menu with the given keys, then looks at the screen when the keys are used up: the menu
// is then still drawn, waiting for its next key.
struct Waiting {
  explicit Waiting(std::string_view keys, MenuHeader header = OptionsHeader(),
                   std::vector<MenuItem> items = OptionsItems())
      : fake(keys), state(fake.machine) {
    try {
      LightBarMenu(state, header, items);
      ADD_FAILURE() << "the menu ended";
    } catch (const platform::ProgramExit& e) {
      EXPECT_EQ(e.status, 3);
    }
  }
  FakeMachine fake;
  ConsoleState state;
};

TEST(LightBarMenu, BoxesStackDownwardsWithTheFirstHighlighted) {
  Waiting w("");
  EXPECT_EQ(w.fake.Row(9).substr(16, 7), "  COPY ");
  EXPECT_EQ(w.fake.RowBytes(12).substr(16, 7), " PRINT\xDB");  // 6 characters, then the box's block
  EXPECT_EQ(w.fake.Row(15).substr(16, 7), "  EXIT ");
  EXPECT_EQ(w.fake.AttrAt(19, 9), 0x1F);   // highlighted: white on blue
  EXPECT_EQ(w.fake.AttrAt(19, 12), 0x71);  // normal: blue on light grey
  EXPECT_EQ(w.fake.AttrAt(23, 12), 0x77);  // the box's own fill past the label
  EXPECT_EQ(w.fake.CharAt(16, 9), ' ');    // colour 30: no frame
  EXPECT_EQ(w.fake.AttrAt(16, 9), 0x07);
}

TEST(LightBarMenu, ArrowsMoveWithoutWrapping) {
  struct Case {
    const char* keys;
    uint8_t layout;
    int highlightedRow;  // or column for layout 0
  };
  const Case cases[] = {
      {"<Up>", 1, 9},       {"<Down>", 1, 12},       {"<Down><Down><Down>", 1, 15},
      {"<Down><Up>", 1, 9}, {"<Right><Left>", 1, 9}, {"P", 1, 12},
      {"PPH", 1, 12},       {"<Esc><Tab>x", 1, 9},
  };
  for (const auto& c : cases) {
    Waiting w(c.keys, OptionsHeader(c.layout));
    for (int row : {9, 12, 15})
      EXPECT_EQ(w.fake.AttrAt(19, row), row == c.highlightedRow ? 0x1F : 0x71)
          << c.keys << " row " << row;
  }
}

TEST(LightBarMenu, SideBySideUsesLeftAndRight) {
  // Boxes at columns 17, 26 and 35.
  Waiting w("<Right><Right><Right><Down>", OptionsHeader(0));
  EXPECT_EQ(w.fake.AttrAt(37, 9), 0x1F);
  EXPECT_EQ(w.fake.AttrAt(19, 9), 0x71);
  Waiting k("M", OptionsHeader(0));  // 'M' is the code of Right
  EXPECT_EQ(k.fake.AttrAt(28, 9), 0x1F);
}

TEST(LightBarMenu, OtherLayoutsPlaceSideBySideAndNoKeyMoves) {
  Waiting w("<Down><Right><Up><Left>", OptionsHeader(2));
  EXPECT_EQ(w.fake.AttrAt(19, 9), 0x1F);
  EXPECT_EQ(w.fake.AttrAt(28, 9), 0x71);
  EXPECT_EQ(w.fake.AttrAt(37, 9), 0x71);
}

TEST(LightBarMenu, HighlightFrameFollowsTheSelection) {
  Waiting w("<Down>", OptionsHeader(1, 7));
  EXPECT_EQ(w.fake.CharAt(16, 12), kLeftHalf);  // frame ring around box 2
  EXPECT_EQ(w.fake.CharAt(24, 12), kRightHalf);
  EXPECT_EQ(w.fake.AttrAt(16, 11), 0x7F);
  EXPECT_EQ(w.fake.CharAt(16, 9), ' ');  // box 1's frame is gone again
  EXPECT_EQ(w.fake.AttrAt(16, 9), 0x07);
}

TEST(LightBarMenu, EnterChoosesAndLeavesTheScreenAsBefore) {
  FakeMachine fake("<Down><Down><Up><Enter>");
  ConsoleState state(fake.machine);
  for (int r = 0; r < 25; ++r) fake.machine.video.PutCell(r, 20, 'a' + r, 0x35);
  const auto before = fake.machine.video.Memory();
  auto items = OptionsItems();
  EXPECT_EQ(LightBarMenu(state, OptionsHeader(1, 4), items), 2);
  EXPECT_EQ(fake.machine.video.Memory(), before);
  EXPECT_EQ(fake.backend.KeysLeft(), 0u);
}

TEST(LightBarMenu, LongLabelRunsPastItsBoxUnpadded) {
  std::vector<MenuItem> items(1);
  items[0].label = "ABCDEFGHIJ";
  Waiting w("", OptionsHeader(), items);
  EXPECT_EQ(w.fake.Row(9).substr(16, 10), "ABCDEFGHIJ");
}

}  // namespace
}  // namespace console
