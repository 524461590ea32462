#include "platform/host/terminal_glyphs.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TerminalGlyphs, AsciiStandInsArePrintableForEveryCode) {
  // Text written after the terminal is given back goes to whatever takes the output: no code may
  // come out as a control byte or outside ASCII.
  for (int code = 0; code < 256; ++code) {
    const char c = AsciiStandIn(static_cast<uint8_t>(code));
    // Both bounds are needed whichever sign char has: a byte such as 0xB3 fails the lower one
    // where char is signed and the upper one where it is not. int{c} prints the number, since the
    // character itself may be unprintable.
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "code " << code << " gives " << int{c};
  }
  // Several cases sit at the edges of the range tests: 0xDA is the last code to give '+' and 0xDB
  // the first after it to give '#'. 0x01 and 0x82 match no rule and end as '?'.
  const struct {
    uint8_t code;
    char standIn;
  } cases[] = {
      {'A', 'A'}, {0x00, ' '}, {0xFF, ' '},  {0xAE, '<'}, {0xAF, '>'}, {0x11, '<'},
      {0x10, '>'}, {0x18, '^'}, {0x19, 'v'}, {0x1E, '^'}, {0x1F, 'v'}, {0xFA, '.'},
      {0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '-'}, {0xC9, '+'}, {0xDA, '+'},
      {0xB0, '#'}, {0xDB, '#'}, {0x01, '?'}, {0x82, '?'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AsciiStandIn(c.code), c.standIn) << "code " << int{c.code};
}

TEST(TerminalGlyphs, BoxCharactersTakeTheNearestLineDrawingCharacter) {
  const struct {
    uint8_t code;
    LineGlyph line;
  } cases[] = {
      {0xB3, LineGlyph::kVline},    {0xBA, LineGlyph::kVline},    {0xC4, LineGlyph::kHline},
      {0xCD, LineGlyph::kHline},    {0xDA, LineGlyph::kUlcorner}, {0xC9, LineGlyph::kUlcorner},
      {0xBF, LineGlyph::kUrcorner}, {0xBB, LineGlyph::kUrcorner}, {0xC0, LineGlyph::kLlcorner},
      {0xC8, LineGlyph::kLlcorner}, {0xD9, LineGlyph::kLrcorner}, {0xBC, LineGlyph::kLrcorner},
      {0xC3, LineGlyph::kLtee},     {0xB4, LineGlyph::kRtee},     {0xC2, LineGlyph::kTtee},
      {0xC1, LineGlyph::kBtee},     {0xC5, LineGlyph::kPlus},     {0xCE, LineGlyph::kPlus},
      {0xB1, LineGlyph::kCkboard},  {0xDB, LineGlyph::kBlock},    {0x18, LineGlyph::kUarrow},
      {0x1A, LineGlyph::kRarrow},   {0xF8, LineGlyph::kDegree},   {0x9C, LineGlyph::kSterling},
      // Mixed single and double lines take the single-line shape.
      {0xB5, LineGlyph::kRtee},     {0xB9, LineGlyph::kRtee},     {0xC7, LineGlyph::kLtee},
      {0xD0, LineGlyph::kBtee},     {0xD1, LineGlyph::kTtee},     {0xD8, LineGlyph::kPlus},
      {0xB7, LineGlyph::kUrcorner}, {0xBE, LineGlyph::kLrcorner}, {0xD6, LineGlyph::kUlcorner},
      {0xD4, LineGlyph::kLlcorner}, {0xDF, LineGlyph::kBlock},    {0x04, LineGlyph::kDiamond},
      {0xFE, LineGlyph::kBullet},   {0x11, LineGlyph::kLarrow},   {0x1F, LineGlyph::kDarrow},
      {0xF1, LineGlyph::kPlminus},  {0xF2, LineGlyph::kGequal},   {0xF3, LineGlyph::kLequal},
      {0xE3, LineGlyph::kPi},       {0x00, LineGlyph::kNone},     {0xFF, LineGlyph::kNone},
      // Letters and the key hints' guillemets have no line-drawing character: ASCII stands in.
      {'A', LineGlyph::kNone},      {0xAE, LineGlyph::kNone},     {0x82, LineGlyph::kNone},
  };
  // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run names every wrong
  // code.
  for (const auto& c : cases)
    EXPECT_EQ(LineGlyphOf(c.code), c.line) << "code " << int{c.code};
}

}  // namespace
}  // namespace platform
