/*
 * Colours become one attribute byte stored in the machine's console, and text is then written in
 * it at 1-based positions. Because that attribute is shared, each drawing step selects its colours
 * before it writes. The backdrop must be painted before windows are drawn, since a window's shadow
 * is made from the backdrop line and not read from the screen. The geometry functions give the box
 * that the drawing of a window works from.
 */
#include "install/console/screen.h"

#include <algorithm>

namespace console {

// In colour mode 17 on 9 gives 0x91: background 9 loses its high bit and becomes 1, foreground 17
// keeps its low four bits, 1, and being 16 or more sets bit 7.
uint8_t ColourAttribute(bool colourMode, uint8_t foreground, uint8_t background) {
  if (colourMode) {
    uint8_t attr = static_cast<uint8_t>(((background & 7) << 4) | (foreground & 15));
    if (foreground >= 16) attr |= 0x80;
    return attr;
  }
  // Four pairs a monochrome display can show; the later test wins.
  uint8_t fg = 0, bg = 7;
  if (background == 0) fg = 7, bg = 0;
  if (foreground == 15) fg = 15, bg = 0;
  // Equal colours must be tested last, so that 15 on 15 fills solid as 0x77 instead of giving the
  // bright pair 0x0F.
  if (foreground == background) fg = 7, bg = 7;
  return static_cast<uint8_t>(bg * 16 + fg);
}

void SetColour(ConsoleState& console, uint8_t foreground, uint8_t background) {
  console.machine.console.attribute = ColourAttribute(console.colourMode, foreground, background);
}

// The length is made an int before the subtraction; an unsigned one would wrap when the text is
// longer than the width.
int8_t CentrePad(int8_t width, std::string_view text) {
  // C++ division truncates toward zero, as the rule asks.
  return static_cast<int8_t>((width - static_cast<int>(text.size())) / 2);
}

void ShowCursor(ConsoleState& console) {
  auto& video = console.machine.video;
  video.SetCursorShape(video.CursorStart() & ~0x20, video.CursorEnd());
}

void HideCursor(ConsoleState& console) {
  auto& video = console.machine.video;
  video.SetCursorShape(video.CursorStart() | 0x20, video.CursorEnd());
}

void WriteAt(ConsoleState& console, int column, int row, std::string_view text) {
  console.machine.console.GotoXY(column, row);
  console.machine.console.Write(text);
}

void PutBottomRightCell(ConsoleState& console, uint8_t ch, int sourceColumn, int sourceRow) {
  auto& video = console.machine.video;
  // The attribute is read at the cursor, so the cursor visits the source cell first. The
  // subtractions turn 1-based positions into the 0-based ones used by the video calls.
  video.SetCursor(sourceRow - 1, sourceColumn - 1);
  const uint8_t attr = video.AttrAt(video.CursorRow(), video.CursorCol());
  video.SetCursor(platform::Video::kRows - 1, platform::Video::kColumns - 1);
  video.PutCell(platform::Video::kRows - 1, platform::Video::kColumns - 1, ch, attr);
}

namespace {

// The first character of the backdrop line; a blank when the line is empty.
uint8_t BackdropChar(const ConsoleState& console) {
  return console.backdropLine.empty() ? ' ' : static_cast<uint8_t>(console.backdropLine[0]);
}

}  // namespace

void PaintBackdrop(ConsoleState& console) {
  SetColour(console, console.backdropForeground, console.backdropBackground);
  const int firstRow = console.topLineTaken ? 2 : 1;
  for (int row = firstRow; row <= 24; ++row) WriteAt(console, 1, row, console.backdropLine);
  if (console.bottomLineTaken) return;
  // Row 25 is painted once; the last cell goes through the BIOS so that nothing scrolls.
  console.bottomLineTaken = true;
  const std::string_view line = console.backdropLine;
  WriteAt(console, 1, 25, line.substr(0, 79));
  // The corner copies the colours of (80, 24), so the rows above must be painted first. A line
  // shorter than 80 does not reach that cell, and the corner then gets whatever colours were
  // there.
  PutBottomRightCell(console, BackdropChar(console), 80, 24);
}

void ResetWindow(WindowRecord& window) {
  // Assigning through the base type copies the values but not savedRegion, which belongs to the
  // derived type.
  static_cast<WindowValues&>(window) = WindowRecord();
}

Rect WindowBox(const WindowRecord& window) {
  Rect box{window.column, window.row, window.width, window.height};
  if (window.framed) {
    // The ring adds a cell on each side: a 20 x 4 interior at (10, 5) has a 22 x 6 box at (9, 4).
    box.left -= 1;
    box.top -= 1;
    box.columns += 2;
    box.rows += 2;
  }
  return box;
}

Rect WindowExtent(const WindowRecord& window) {
  Rect extent = WindowBox(window);
  if (window.shadow) {
    extent.columns += 1;
    extent.rows += 1;
  }
  return extent;
}

void DrawWindow(ConsoleState& console, const WindowRecord& w) {
  static const std::string kBlocks(kInteriorLimit, static_cast<char>(kFullBlock));
  const int x = w.column, y = w.row, width = w.width, height = w.height;
  const Rect box = WindowBox(w);
  const int left = box.left, top = box.top, right = box.Right(), bottom = box.Bottom();

  // The fill colour is the blocks' foreground, so all sixteen colours can fill.
  SetColour(console, w.fillColour, w.fillColour);
  // A negative width is clamped to 0 before the cast, which would otherwise make it a huge length.
  const std::string_view interior = std::string_view(kBlocks).substr(
      0, static_cast<size_t>(std::clamp(width, 0, kInteriorLimit)));
  for (int row = y; row < y + height; ++row) WriteAt(console, x, row, interior);

  if (w.framed) {
    const std::string blanks(static_cast<size_t>(std::max(width + 2, 0)), ' ');
    SetColour(console, 15, w.frameColour);
    WriteAt(console, left, top, blanks);
    WriteAt(console, left, bottom, blanks);
    // The side bars are half blocks: the outer half shows the frame colour, the inner half colour
    // 7.
    SetColour(console, w.frameColour, 7);
    for (int row = y; row < y + height; ++row) {
      WriteAt(console, left, row, std::string(1, static_cast<char>(kLeftHalf)));
      WriteAt(console, right, row, std::string(1, static_cast<char>(kRightHalf)));
    }
    // The side bars changed the attribute, so the bar colours are selected again. Title and footer
    // overwrite the blanks and must come after them.
    SetColour(console, 15, w.frameColour);
    if (!w.title.empty()) WriteAt(console, left, top, w.title);
    if (!w.footer.empty()) WriteAt(console, left, bottom, w.footer);
  }

  if (w.shadow) {
    // The shadow repaints backdrop characters in dark grey on black.
    SetColour(console, 8, 0);
    // With a frame, width 20 at column 10 gives 21 cells, columns 10 to 30, and the loop below
    // adds column 31. Without one, the row's 20th cell already lies in the shadow column and is
    // written twice.
    const int n = std::max(w.framed ? width + 1 : width, 0);
    WriteAt(console, left + 1, bottom + 1,
            std::string_view(console.backdropLine).substr(0, static_cast<size_t>(n)));
    const std::string first(1, static_cast<char>(BackdropChar(console)));
    for (int row = top + 1; row <= bottom + 1; ++row) WriteAt(console, right + 1, row, first);
  }
}

}  // namespace console
