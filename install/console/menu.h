// The light-bar menu: up to ten boxes with centred labels, one highlighted, moved with the arrow
// keys and chosen with ENTER. The boxes are drawn over the screen and taken away before it returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "install/console/screen.h"

namespace console {

struct MenuHeader {
  uint8_t column = 0;
  uint8_t row = 0;
  uint8_t width = 0;
  uint8_t height = 0;
  uint8_t highlightForeground = 0;
  uint8_t highlightBackground = 0;
  uint8_t foreground = 0;
  uint8_t background = 0;
  uint8_t gap = 0;
  uint8_t layout = 0;                // 1 stacked (Up/Down), 0 side by side (Left/Right), else fixed
  uint8_t highlightFrameColour = 0;  // 0..15 frames the selected box; above, no frame
};

struct MenuItem {
  std::string label;
  std::string result;
  int target = -1;  // instruction position, -1 for none
  WindowRecord box;
};

constexpr int kMenuItemLimit = 10;

// Runs the menu over items (1..10 of them) until ENTER; returns the index of the chosen item.
int LightBarMenu(ConsoleState& console, const MenuHeader& header, std::vector<MenuItem>& items);

}  // namespace console
