#include "platform/host/terminal_colours.h"

#include <string_view>

namespace platform {

CellLook LookOfAttribute(uint8_t attr, ColourDepth depth, bool pairsExplicit) {
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  CellLook look;
  look.blink = (attr & 0x80) != 0;
  if (depth == ColourDepth::kNone) {
    look.reverse = bg != 0;
    look.bold = (fg & 8) != 0;
    // Blue is underlined as the monochrome adapter shows 01h; so is any other colour, so that
    // text in a highlight colour (a key to press) stands out from grey text of the same
    // brightness.
    const int hue = fg & 7;
    look.underline = hue != 0 && hue != 7 && !(look.reverse && hue == 1);
    look.hideGlyph = fg == bg;
    return look;
  }
  int combination;
  if (depth == ColourDepth::kSixteen) {
    combination = fg * 8 + bg;
  } else {
    combination = (fg & 7) * 8 + bg;
    look.bold = (fg & 8) != 0;
  }
  constexpr int kLightGreyOnBlack = 7 * 8 + 0;
  if (pairsExplicit)
    look.pair = static_cast<short>(combination + 1);
  else if (combination == kLightGreyOnBlack)
    look.pair = 0;
  else if (combination == 0)
    look.pair = kLightGreyOnBlack;
  else
    look.pair = static_cast<short>(combination);
  return look;
}

namespace {

// The numbers of a select-graphic-rendition sequence, or empty when it is not one (or has none).
std::string_view RenditionNumbers(const std::string& s) {
  if (s.size() < 4 || s.compare(0, 2, "\x1b[") != 0 || s.back() != 'm') return {};
  const std::string_view numbers(s.data() + 2, s.size() - 3);
  return numbers.find_first_not_of("0123456789;") == std::string_view::npos ? numbers
                                                                            : std::string_view();
}

}  // namespace

std::string JoinRenditions(const std::string& first, const std::string& second) {
  const std::string_view a = RenditionNumbers(first), b = RenditionNumbers(second);
  if (a.empty() || b.empty()) return first + second;
  std::string joined = "\x1b[";
  joined.append(a).append(";").append(b).append("m");
  return joined;
}

}  // namespace platform
