// Windows drawn over the screen and taken away again: the cells under a window are saved as raw
// rows of screen memory when it opens and put back when it closes. The script's own windows live
// on a stack of six.
#pragma once

#include <array>
#include <string>

#include "install/console/screen.h"

namespace console {

// Saves the window's extent, then draws it.
void OpenWindow(ConsoleState& console, WindowRecord& window);
// Puts the saved cells back and drops them; nothing when the window holds no saved region.
void CloseWindow(ConsoleState& console, WindowRecord& window);

struct WindowStack {
  static constexpr int kSlots = 6;
  std::array<WindowRecord, kSlots> slots;  // slot 1 of the script is slots[0]
  int windowCount = 0;
  WindowRecord& Top() { return slots[static_cast<size_t>(windowCount - 1)]; }
};

// Opens a new window on top; with six open, nothing happens.
void PushWindow(ConsoleState& console, WindowStack& stack, const WindowValues& values);
void CloseTopWindow(ConsoleState& console, WindowStack& stack);
// Top first, so overlapping windows leave the screen as it was before the first opened.
void CloseAllWindows(ConsoleState& console, WindowStack& stack);

}  // namespace console
