#include "platform/host/terminal_glyphs.h"

namespace platform {

LineGlyph LineGlyphOf(uint8_t code) {
  switch (code) {
    case 0xB3:
      return LineGlyph::kVline;
    case 0xBA:
      return LineGlyph::kVline;
    case 0xC4:
      return LineGlyph::kHline;
    case 0xCD:
      return LineGlyph::kHline;
    case 0xB4:
    case 0xB5:
    case 0xB6:
      return LineGlyph::kRtee;
    case 0xB9:
      return LineGlyph::kRtee;
    case 0xC3:
    case 0xC6:
    case 0xC7:
      return LineGlyph::kLtee;
    case 0xCC:
      return LineGlyph::kLtee;
    case 0xC1:
    case 0xCF:
    case 0xD0:
      return LineGlyph::kBtee;
    case 0xCA:
      return LineGlyph::kBtee;
    case 0xC2:
    case 0xD1:
    case 0xD2:
      return LineGlyph::kTtee;
    case 0xCB:
      return LineGlyph::kTtee;
    case 0xC5:
    case 0xD7:
    case 0xD8:
      return LineGlyph::kPlus;
    case 0xCE:
      return LineGlyph::kPlus;
    case 0xBF:
    case 0xB7:
    case 0xB8:
      return LineGlyph::kUrcorner;
    case 0xBB:
      return LineGlyph::kUrcorner;
    case 0xD9:
    case 0xBD:
    case 0xBE:
      return LineGlyph::kLrcorner;
    case 0xBC:
      return LineGlyph::kLrcorner;
    case 0xDA:
    case 0xD5:
    case 0xD6:
      return LineGlyph::kUlcorner;
    case 0xC9:
      return LineGlyph::kUlcorner;
    case 0xC0:
    case 0xD3:
    case 0xD4:
      return LineGlyph::kLlcorner;
    case 0xC8:
      return LineGlyph::kLlcorner;
    case 0xB0:
    case 0xB1:
    case 0xB2:
      return LineGlyph::kCkboard;
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
      return LineGlyph::kBlock;
    case 0x04:
      return LineGlyph::kDiamond;
    case 0x07:
    case 0xF9:
    case 0xFA:
    case 0xFE:
      return LineGlyph::kBullet;
    case 0x18:
    case 0x1E:
      return LineGlyph::kUarrow;
    case 0x19:
    case 0x1F:
      return LineGlyph::kDarrow;
    case 0x1A:
    case 0x10:
      return LineGlyph::kRarrow;
    case 0x1B:
    case 0x11:
      return LineGlyph::kLarrow;
    case 0xF8:
      return LineGlyph::kDegree;
    case 0xF1:
      return LineGlyph::kPlminus;
    case 0xF2:
      return LineGlyph::kGequal;
    case 0xF3:
      return LineGlyph::kLequal;
    case 0xE3:
      return LineGlyph::kPi;
    case 0x9C:
      return LineGlyph::kSterling;
    default:
      return LineGlyph::kNone;
  }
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
  if (code >= 0xB4 && code <= 0xDA) return '+';
  if (code >= 0xB0 && code <= 0xDF) return '#';
  return '?';
}

}  // namespace platform
