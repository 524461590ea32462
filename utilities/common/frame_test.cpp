/*
 * Draws frames on a fake machine and checks single cells and colours, and one whole picture
 * against a stored one. The fixture keeps one FrameStyle through a test, which the unknown-style
 * test relies on.
 */
#include "utilities/common/frame.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_machine.h"
#include "platform/fake/golden.h"

namespace utilities {
namespace {

class FrameTest : public ::testing::Test {
 protected:
  platform::fake::FakeMachine fm;
  BasicScreen screen{fm.machine};
  FrameStyle held;
};

TEST_F(FrameTest, BannerFrameWithGreyShadowOnBlack) {
  screen.Locate(3, 10);
  screen.Print("kept");
  screen.Color(7, 0);
  DrawFrame(screen, held, 0, 4, 79, 1, 7, 4, true);
  EXPECT_TRUE(platform::fake::MatchesGolden(fm.machine.video,
                                            "utilities/common/testdata/frame_style4_shadow.txt"));
  // Offset 9 is column 10, where "kept" was printed before the frame went around it.
  EXPECT_EQ(fm.RowBytes(3).substr(9, 4), "kept") << "the interior is left alone";
  EXPECT_EQ(screen.Attribute(), 0x07) << "shadow colours stay selected";
}

TEST_F(FrameTest, ShadowIsBlackOnAColouredBackground) {
  screen.Color(15, 1);
  DrawFrame(screen, held, 1, 6, 76, 1, 7, 2, true);
  EXPECT_EQ(fm.CharAt(4, 2), kShadowChar);
  // Black on background 1, while the frame itself keeps the 15 on 1 that was set before the call.
  EXPECT_EQ(fm.AttrAt(4, 2), 0x10);
  EXPECT_EQ(fm.CharAt(6, 1), 201);
  EXPECT_EQ(fm.AttrAt(6, 1), 0x1F);
  EXPECT_EQ(fm.CharAt(74, 8), kShadowChar) << "inner + 2 shadow cells from column 4";
  EXPECT_EQ(fm.CharAt(75, 8), ' ');
  // The shadow starts at column 4, two left of the frame, so column 3 stays blank.
  EXPECT_EQ(fm.CharAt(3, 8), ' ');
  EXPECT_EQ(fm.CharAt(77, 2), ' ') << "no shadow on the right";
}

TEST_F(FrameTest, EveryStyleAndAdjacentRows) {
  struct Case {
    int style;
    uint8_t tl, tr, bl, br, top, bottom;
  } cases[] = {{0, 32, 32, 32, 32, 32, 32},
               {1, 218, 191, 192, 217, 196, 196},
               {2, 201, 187, 200, 188, 205, 205},
               {3, 219, 219, 219, 219, 223, 220},
               {4, 213, 187, 192, 189, 205, 196}};
  for (auto c : cases) {
    // A new machine and a new FrameStyle for each case, so no cell or character is carried over
    // from the style before.
    platform::fake::FakeMachine m;
    BasicScreen s(m.machine);
    FrameStyle h;
    s.Locate(11, 1);
    // Dots fill row 11 before the frame is drawn over it, so a dot left at column 65 proves that
    // the bottom edge stops at its corner.
    s.Print(std::string(80, '.'));
    // Top 10 and bottom 11 leave no rows between, so the loop for the sides does not run.
    DrawFrame(s, h, 0, 16, 64, 10, 11, c.style, false);
    EXPECT_EQ(m.CharAt(16, 10), c.tl) << c.style;
    EXPECT_EQ(m.CharAt(64, 10), c.tr) << c.style;
    EXPECT_EQ(m.CharAt(16, 11), c.bl) << c.style;
    EXPECT_EQ(m.CharAt(64, 11), c.br) << c.style;
    EXPECT_EQ(m.CharAt(40, 10), c.top) << c.style;
    EXPECT_EQ(m.CharAt(40, 11), c.bottom) << c.style;
    EXPECT_EQ(m.CharAt(65, 11), '.') << "nothing beyond the frame";
    EXPECT_EQ(m.CharAt(40, 12), ' ') << "no side rows, no shadow";
  }
}

TEST_F(FrameTest, UnknownStyleKeepsTheLastCharacters) {
  DrawFrame(screen, held, 0, 16, 64, 12, 16, 1, false);
  // There is no style 9, so the frame is drawn with the single lines that the call before left in
  // held: 218 for the corner, 179 for both sides.
  DrawFrame(screen, held, 0, 2, 20, 1, 5, 9, false);
  EXPECT_EQ(fm.CharAt(2, 1), 218);
  EXPECT_EQ(fm.CharAt(2, 3), 179);
  EXPECT_EQ(fm.CharAt(20, 3), 179);
}

}  // namespace
}  // namespace utilities
