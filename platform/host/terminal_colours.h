// The PC's attribute bytes as a terminal can show them: colour numbers, colour pairs and the
// renditions that stand in for colours a terminal lacks. Constant tables, without ncurses.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// PC colour numbers (1 blue, 4 red) to ANSI ones (1 red, 4 blue): red and blue bits swap places.
constexpr uint8_t PcToAnsiColour(uint8_t pc) {
  return static_cast<uint8_t>((pc & 0x0A) | ((pc & 1) << 2) | ((pc & 4) >> 2));
}

// What a terminal can show of an attribute byte: a colour pair, and bold, blink, reverse,
// underline. Pair 0 is the terminal's own default colours.
struct CellLook {
  short pair = 0;
  bool bold = false, blink = false, reverse = false, underline = false;
  bool hideGlyph = false;  // foreground equals background: nothing of the glyph can be seen
};

// How colours are drawn: with 16 colours (bright foregrounds are colours 8-15), with 8 colours
// (bright foregrounds drawn bold), or none (monochrome with reverse, bold and underline).
enum class ColourDepth { kNone, kEight, kSixteen };

// pairsExplicit: every combination has a pair of its own; otherwise light grey on black uses pair 0
// (the terminal's default colours), as the terminal has one pair too few.
CellLook LookOfAttribute(uint8_t attr, ColourDepth depth, bool pairsExplicit);

// Two renditions one after the other, as one select-graphic-rendition sequence where both are of
// that form (Esc [ numbers m), else the two as they are; either may be empty.
std::string JoinRenditions(const std::string& first, const std::string& second);

}  // namespace platform
