// Screens drawn for people to look at: one SVG image per screen, the 80 x 25 cells in the sixteen
// PC colours with the code page 437 glyphs (the line-drawing and block glyphs drawn as shapes, so
// frames join whatever font the viewer has), and one HTML page that steps through all of them.
#pragma once

#include <string>
#include <vector>

#include "tools/screens/screen_dump.h"

namespace screens {

// The size of a cell in the image's units (pixels at its natural size).
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;

// The colour of a PC colour number 0..15 as "#RRGGBB".
const char* PcColour(int colour);

// The image of one screen; `title` goes into its <title>.
std::string RenderSvg(const Screen& screen, const std::string& title);

// One page holding every screen, the first shown; `keys[i]` is the key that led from screen i to
// screen i + 1 as the key script names it (fewer keys than screens leave the rest unnamed).
// The page needs nothing else: no file, script or font of its own is fetched.
std::string RenderHtml(const std::vector<Screen>& screens, const std::vector<std::string>& keys,
                       const std::string& title);

}  // namespace screens
