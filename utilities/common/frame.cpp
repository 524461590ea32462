/*
 * Draws a box by placing each border piece with Locate and printing it with PrintLine, then adds
 * the shadow if asked. The characters of a known style are first copied into the caller's
 * FrameStyle, and drawing uses only that copy.
 */
#include "utilities/common/frame.h"

#include <string>

namespace utilities {
namespace {

// The row is the style number, and the columns follow the order of FrameStyle's chars, which
// DrawFrame picks by index.
constexpr std::array<std::array<uint8_t, 8>, 5> kStyles{{
    {32, 32, 32, 32, 32, 32, 32, 32},
    {218, 191, 192, 217, 179, 179, 196, 196},
    {201, 187, 200, 188, 186, 186, 205, 205},
    {219, 219, 219, 219, 219, 219, 223, 220},
    {213, 187, 192, 189, 179, 186, 205, 196},
}};

// A negative count, as for a frame with left equal to right, gives an empty text instead of
// wrapping to a huge size.
std::string Repeat(uint8_t ch, int count) {
  return std::string(count > 0 ? static_cast<size_t>(count) : 0, static_cast<char>(ch));
}

}  // namespace

void DrawFrame(BasicScreen& screen, FrameStyle& held, int16_t background, int left, int right,
               int top, int bottom, int style, bool shadow) {
  if (style >= 0 && style < static_cast<int>(kStyles.size())) held.chars = kStyles[style];
  const auto& c = held.chars;
  const int inner = right - left - 1;

  screen.Locate(top, left);
  screen.PrintLine(Repeat(c[0], 1) + Repeat(c[6], inner) + Repeat(c[1], 1));
  for (int row = top + 1; row <= bottom - 1; ++row) {
    screen.Locate(row, left);
    screen.PrintLine(Repeat(c[4], 1));
    screen.Locate(row, right);
    screen.PrintLine(Repeat(c[5], 1));
  }
  screen.Locate(bottom, left);
  screen.PrintLine(Repeat(c[2], 1) + Repeat(c[7], inner) + Repeat(c[3], 1));

  // A shadow left of column 1 has no place on the screen.
  if (!shadow || left < 3) return;
  screen.Color(background == 0 ? 7 : 0, background);
  for (int row = top + 1; row <= bottom; ++row) {
    screen.Locate(row, left - 2);
    screen.PrintLine(Repeat(kShadowChar, 2));
  }
  screen.Locate(bottom + 1, left - 2);
  // The row ends two columns short of the right side: for 6 to 76, 71 cells run from column 4 to
  // 74.
  screen.PrintLine(Repeat(kShadowChar, inner + 2));
}

}  // namespace utilities
