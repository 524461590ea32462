// Teletype output over the screen, as the console writes it: text at the cursor in the current
// attribute, wrapping after column 80 and scrolling the text window when writing on past its last
// cell. Positions here count from 1, (column, row), as the programs give them.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/bios/video.h"

namespace platform {

class Console {
 public:
  explicit Console(Video& video) : video_(video) {}

  // The attribute ordinary output and clearing use.
  uint8_t attribute = 0x07;

  // Moves the cursor; a position outside the screen leaves it where it was.
  void GotoXY(int column, int row);
  int WhereX() const { return video_.CursorCol() + 1; }
  int WhereY() const { return video_.CursorRow() + 1; }

  // Writes at the cursor. CR returns to column 1, LF moves down a row (scrolling at the bottom of
  // the text window), BS moves one column left; every other byte is shown as its glyph.
  void Write(std::string_view text);
  void WriteChar(uint8_t ch);
  void NewLine() { Write("\r\n"); }

  // Clears the text window with blanks in the current attribute; the cursor goes to its first cell.
  void ClearScreen();

  // Rows that scroll (1..25 by default). The cursor goes to the window's first cell.
  void SetTextWindow(int top, int bottom);
  int WindowTop() const { return top_; }
  int WindowBottom() const { return bottom_; }

  Video& video() { return video_; }

 private:
  void LineFeed();

  Video& video_;
  int top_ = 1;
  int bottom_ = Video::kRows;
};

}  // namespace platform
