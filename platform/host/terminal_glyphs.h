// Stand-ins for CP437 glyphs on terminals that cannot show them. Constant tables, without
// ncurses: the backend maps LineGlyph to the terminal's own line-drawing characters.
#pragma once

#include <cstdint>

namespace platform {

// The characters of a terminal's line-drawing set, in the order the backend's table has them.
enum class LineGlyph {
  kNone,
  kVline,
  kHline,
  kRtee,
  kLtee,
  kBtee,
  kTtee,
  kPlus,
  kUrcorner,
  kLrcorner,
  kUlcorner,
  kLlcorner,
  kCkboard,
  kBlock,
  kDiamond,
  kBullet,
  kUarrow,
  kDarrow,
  kRarrow,
  kLarrow,
  kDegree,
  kPlminus,
  kGequal,
  kLequal,
  kPi,
  kSterling,
};

// Line drawing for terminals without UTF-8: the nearest character the terminal's own line-drawing
// set has (single lines only: few terminals have double ones there), or an ASCII stand-in.
LineGlyph LineGlyphOf(uint8_t code);

// The same for text written after the terminal is given back, where only ASCII is safe, and for
// what the line-drawing set has not: the guillemets and arrows of the programs' key hints.
char AsciiStandIn(uint8_t code);

}  // namespace platform
