#include "platform/host/terminal_colours.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

TEST(TerminalColours, PcNumbersSwapRedAndBlueForAnsi) {
  // 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey; 8-15 bright.
  const uint8_t ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(PcToAnsiColour(pc), ansi[pc]) << "PC colour " << pc;
}

TEST(TerminalColours, LookOfAttributes) {
  // Bright foregrounds are bold with 8 colours, a colour of their own with 16.
  CellLook eight = LookOfAttribute(0x1E, ColourDepth::kEight, true);
  CellLook sixteen = LookOfAttribute(0x1E, ColourDepth::kSixteen, true);
  EXPECT_TRUE(eight.bold);
  EXPECT_FALSE(sixteen.bold);
  EXPECT_EQ(eight.pair, LookOfAttribute(0x16, ColourDepth::kEight, true).pair);
  EXPECT_NE(sixteen.pair, LookOfAttribute(0x16, ColourDepth::kSixteen, true).pair);
  EXPECT_TRUE(LookOfAttribute(0x8C, ColourDepth::kSixteen, true).blink);

  // With one pair too few, light grey on black takes the terminal's default pair 0.
  EXPECT_EQ(LookOfAttribute(0x07, ColourDepth::kEight, false).pair, 0);
  EXPECT_NE(LookOfAttribute(0x00, ColourDepth::kEight, false).pair, 0);
  std::set<short> pairs;
  for (int fg = 0; fg < 8; ++fg)
    for (int bg = 0; bg < 8; ++bg) {
      short p = LookOfAttribute(bg << 4 | fg, ColourDepth::kEight, false).pair;
      EXPECT_LT(p, 64);
      pairs.insert(p);
    }
  EXPECT_EQ(pairs.size(), 64u) << "each combination has its own pair";

  // Monochrome: reverse for a light background, bold for bright, nothing to see when fg = bg.
  CellLook reverse = LookOfAttribute(0x70, ColourDepth::kNone, true);
  EXPECT_TRUE(reverse.reverse);
  EXPECT_FALSE(reverse.hideGlyph);
  EXPECT_TRUE(LookOfAttribute(0x0F, ColourDepth::kNone, true).bold);
  EXPECT_TRUE(LookOfAttribute(0x01, ColourDepth::kNone, true).underline);
  EXPECT_TRUE(LookOfAttribute(0x77, ColourDepth::kNone, true).hideGlyph);
  EXPECT_TRUE(LookOfAttribute(0x00, ColourDepth::kNone, true).hideGlyph);
  // Text in a highlight colour stands out from the text around it where only its brightness and
  // background could tell them apart: TRAJCONV's keys (10 and 15 on blue), a key hint in cyan on
  // black.
  const struct {
    uint8_t plain, highlighted;
  } keyLooks[] = {{0x1F, 0x1A}, {0x17, 0x12}, {0x07, 0x03}, {0x0F, 0x0E}};
  for (const auto& p : keyLooks) {
    const CellLook plain = LookOfAttribute(p.plain, ColourDepth::kNone, true);
    const CellLook highlighted = LookOfAttribute(p.highlighted, ColourDepth::kNone, true);
    EXPECT_FALSE(plain.underline) << int{p.plain};
    EXPECT_TRUE(highlighted.underline) << int{p.highlighted};
  }
}

TEST(TerminalColours, RenditionsJoinOnlyWhereBothAreNumberLists) {
  const struct {
    const char *first, *second, *joined;
  } cases[] = {
      {"\x1b[97m", "\x1b[44m", "\x1b[97;44m"},
      {"\x1b[38;5;11m", "\x1b[48;5;4m", "\x1b[38;5;11;48;5;4m"},
      {"", "\x1b[44m", "\x1b[44m"},
      {"\x1b[97m", "", "\x1b[97m"},
      // A reset with no numbers, a character-set switch, a mode: written as they are.
      {"\x1b[m", "\x1b[44m", "\x1b[m\x1b[44m"},
      {"\x1b(B\x1b[m", "\x1b[44m", "\x1b(B\x1b[m\x1b[44m"},
      {"\x1b[97m", "\x1b[?5h", "\x1b[97m\x1b[?5h"},
      {"\x1b[1;7", "m", "\x1b[1;7m"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JoinRenditions(c.first, c.second), c.joined) << c.first << " + " << c.second;
}

}  // namespace
}  // namespace platform
