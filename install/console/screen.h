// The installer's text screen: the colour routine with its monochrome mapping, cursor visibility,
// the backdrop painter, the bottom-right cell and the drawing of a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace console {

// One per program: what the colour routine, the backdrop and the status lines need to know.
struct ConsoleState {
  explicit ConsoleState(platform::Machine& m) : machine(m) {}

  platform::Machine& machine;
  // False for the monochrome mapping (a monochrome display or a command-line switch).
  bool colourMode = true;
  // Where the screen memory lies on the PC. Here both segments are the same screen memory; the
  // value is kept because start-up decides it and later code may ask.
  uint16_t screenSegment = 0xB800;
  std::string backdropLine = std::string(80, ' ');
  uint8_t backdropForeground = 7;
  uint8_t backdropBackground = 0;
  bool topLineTaken = false;
  bool bottomLineTaken = false;
};

constexpr int kTextLimit = 80;       // script texts, variables and titles
constexpr int kInteriorLimit = 76;   // window interiors are filled from a row of 76 blocks
constexpr uint8_t kFullBlock = 219;  // █
constexpr uint8_t kLeftHalf = 221;   // ▌
constexpr uint8_t kRightHalf = 222;  // ▐

// The only way the installer selects colours; a foreground of 16 or more blinks.
void SetColour(ConsoleState& console, uint8_t foreground, uint8_t background);
// The attribute SetColour would select, without selecting it.
uint8_t ColourAttribute(bool colourMode, uint8_t foreground, uint8_t background);

// Blanks to put on each side of text to centre it in width; zero or less adds nothing.
int8_t CentrePad(int8_t width, std::string_view text);

// Visibility through bit 5 of the cursor's start line; the shape stays as it is.
void ShowCursor(ConsoleState& console);
void HideCursor(ConsoleState& console);

// Moves the cursor to (column, row) and writes text there in the current attribute, by the
// console's rules (a position outside the screen leaves the cursor where it was).
void WriteAt(ConsoleState& console, int column, int row, std::string_view text);

// Writes ch into cell (80, 25) with the attribute shown at (sourceColumn, sourceRow), through the
// BIOS: nothing scrolls. The BIOS cursor is left on that cell, as the BIOS calls leave it.
void PutBottomRightCell(ConsoleState& console, uint8_t ch, int sourceColumn, int sourceRow);

// Paints the backdrop line on every row not taken by a status line; row 25 only the first time.
void PaintBackdrop(ConsoleState& console);

struct SavedRegion {
  std::vector<uint8_t> cells;  // the extent's rows, two bytes a cell, as in the screen memory
};

// What a window is: the values of a WINDOW instruction, in its operand order.
struct WindowValues {
  int8_t column = 0;  // left column of the interior
  int8_t row = 0;     // top row of the interior
  int8_t width = 0;
  int8_t height = 0;
  uint8_t fillColour = 0;
  uint8_t frameColour = 0;
  bool framed = false;
  bool shadow = false;
  std::string title;
  std::string footer;
};

// A window of the console; a new one (and one reset) is 40 x 10 at column 22, row 5, white,
// with a shadow and no frame.
struct WindowRecord : WindowValues {
  WindowRecord() : WindowValues{22, 5, 40, 10, 15, 0, false, true, {}, {}} {}
  std::optional<SavedRegion> savedRegion;  // present while the window is shown
};

// The defaults of a new window; the saved region is left alone.
void ResetWindow(WindowRecord& window);

// A rectangle of screen cells, 1-based.
struct Rect {
  int left = 0;
  int top = 0;
  int columns = 0;
  int rows = 0;
  int Right() const { return left + columns - 1; }
  int Bottom() const { return top + rows - 1; }
  friend bool operator==(const Rect&, const Rect&) = default;
};
// The box: the interior, with its frame ring when framed.
Rect WindowBox(const WindowRecord& window);
// What the window covers: the box and, with a shadow, one more column and row.
Rect WindowExtent(const WindowRecord& window);

// Draws interior, frame, title, footer and shadow; saves nothing.
void DrawWindow(ConsoleState& console, const WindowRecord& window);

}  // namespace console
