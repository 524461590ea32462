// Framed boxes of box-drawing characters around banners and notices, with an optional shadow.
#pragma once

#include <array>
#include <cstdint>

#include "utilities/common/basic_screen.h"

namespace utilities {

// The eight characters of a frame: top-left, top-right, bottom-left, bottom-right, left side,
// right side, top edge, bottom edge. Kept between calls: an unknown style draws with the last.
struct FrameStyle {
  std::array<uint8_t, 8> chars{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};

constexpr uint8_t kShadowChar = 178;

// Draws the border of left..right by top..bottom (columns and rows from 1) in the current colours;
// style 0 blanks, 1 single lines, 2 double lines, 3 solid blocks, 4 double top and right with
// single left and bottom. With shadow set, two shadow columns left of the frame and a shadow row
// below it, in 7 on background when background is 0, else 0 on background; those colours stay
// selected. Every piece ends with a line end, so the frame must lie above the text window's last
// row.
void DrawFrame(BasicScreen& screen, FrameStyle& held, int16_t background, int left, int right,
               int top, int bottom, int style, bool shadow);

}  // namespace utilities
