/*
 * Replaces CP437 codes by something a plainer terminal can show, in two independent ways. A
 * compile-time pass turns the list of shapes into a 256-entry table, so finding a line-drawing
 * glyph is one array read. The ASCII way does not use that table: it tests exact codes first and
 * then ranges, and gives a printable character for any code.
 */
#include "platform/host/terminal_glyphs.h"

#include <array>
#include <string_view>

namespace platform {

namespace {

// Each line-drawing character and the codes that take it: the single- and double-line box
// characters of one shape share the single-line one.
struct LineFamily {
  LineGlyph glyph;
  std::string_view codes;
};
constexpr LineFamily kLineFamilies[] = {
    {LineGlyph::kVline, "\xB3\xBA"},
    {LineGlyph::kHline, "\xC4\xCD"},
    {LineGlyph::kRtee, "\xB4\xB5\xB6\xB9"},
    {LineGlyph::kLtee, "\xC3\xC6\xC7\xCC"},
    {LineGlyph::kBtee, "\xC1\xCF\xD0\xCA"},
    {LineGlyph::kTtee, "\xC2\xD1\xD2\xCB"},
    {LineGlyph::kPlus, "\xC5\xD7\xD8\xCE"},
    {LineGlyph::kUrcorner, "\xBF\xB7\xB8\xBB"},
    {LineGlyph::kLrcorner, "\xD9\xBD\xBE\xBC"},
    {LineGlyph::kUlcorner, "\xDA\xD5\xD6\xC9"},
    {LineGlyph::kLlcorner, "\xC0\xD3\xD4\xC8"},
    {LineGlyph::kCkboard, "\xB0\xB1\xB2"},
    {LineGlyph::kBlock, "\xDB\xDC\xDD\xDE\xDF"},
    {LineGlyph::kDiamond, "\x04"},
    {LineGlyph::kBullet, "\x07\xF9\xFA\xFE"},
    {LineGlyph::kUarrow, "\x18\x1E"},
    {LineGlyph::kDarrow, "\x19\x1F"},
    {LineGlyph::kRarrow, "\x1A\x10"},
    {LineGlyph::kLarrow, "\x1B\x11"},
    {LineGlyph::kDegree, "\xF8"},
    {LineGlyph::kPlminus, "\xF1"},
    {LineGlyph::kGequal, "\xF2"},
    {LineGlyph::kLequal, "\xF3"},
    {LineGlyph::kPi, "\xE3"},
    {LineGlyph::kSterling, "\x9C"},
};

// The same by code; every other code has none (kNone is zero).
constexpr std::array<LineGlyph, 256> kLineOfCode = [] {
  std::array<LineGlyph, 256> table{};
  // The cast matters where char is signed: '\xB3' would be -77 there, and as an index must be 179.
  // A code listed in two families would take the later one.
  for (const LineFamily& family : kLineFamilies)
    for (const char code : family.codes) table[static_cast<uint8_t>(code)] = family.glyph;
  return table;
}();

}  // namespace

LineGlyph LineGlyphOf(uint8_t code) {
  return kLineOfCode[code];
}

char AsciiStandIn(uint8_t code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<char>(code);
  if (code == 0 || code == 0xFF) return ' ';
  switch (code) {
    case 0xAE:  // «
    case 0x11:  // ◄
    case 0x1B:  // ←
      return '<';
    case 0xAF:  // »
    case 0x10:  // ►
    case 0x1A:  // →
      return '>';
    case 0x18:  // ↑
    case 0x1E:  // ▲
      return '^';
    case 0x19:  // ↓
    case 0x1F:  // ▼
      return 'v';
    case 0xF9:  // ∙
    case 0xFA:  // ·
      return '.';
    default:
      break;
  }
  if (code == 0xB3 || code == 0xBA) return '|';
  if (code == 0xC4 || code == 0xCD) return '-';
  // The order of these tests carries the result: 0xBA, 0xC4 and 0xCD lie inside this range, so
  // they must be taken out before it. 0xC9 gives '+'; what reaches the next test is 0xB0-0xB2 and
  // 0xDB-0xDF, the shades and blocks.
  if (code >= 0xB4 && code <= 0xDA) return '+';
  if (code >= 0xB0 && code <= 0xDF) return '#';
  return '?';
}

}  // namespace platform
