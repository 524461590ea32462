/*
 * Turns bytes into cells and cursor moves on a Video, which holds the cursor that every step here
 * reads back. Text goes byte by byte through WriteChar, and both an LF and a wrap end in LineFeed,
 * the one place that scrolls. The window's bounds count from 1 while Video counts from 0, hence
 * the - 1 in the calls.
 */
#include "platform/bios/console.h"

namespace platform {

void Console::GotoXY(int column, int row) {
  if (column < 1 || column > Video::kColumns || row < 1 || row > Video::kRows) return;
  video_.SetCursor(row - 1, column - 1);
}

void Console::LineFeed() {
  // Counted from 0 this is the next row, counted from 1 the current one, so it compares with
  // bottom_ directly: on the 24th row both are 24.
  int row = video_.CursorRow() + 1;
  if (row == bottom_) {
    // The cursor is on the window's last row: everything in the window moves up.
    video_.ScrollUp(top_ - 1, bottom_ - 1, 0, Video::kColumns - 1, attribute);
    return;
  }
  // Below the window the cursor still goes down, but on the screen's last row it stays and nothing
  // scrolls.
  if (row < Video::kRows) video_.SetCursor(row, video_.CursorCol());
}

void Console::WriteChar(uint8_t ch) {
  switch (ch) {
    case '\r':
      video_.SetCursor(video_.CursorRow(), 0);
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      if (video_.CursorCol() > 0) video_.SetCursor(video_.CursorRow(), video_.CursorCol() - 1);
      return;
    default:
      break;
  }
  const int row = video_.CursorRow();
  const int col = video_.CursorCol();
  video_.PutCell(row, col, ch, attribute);
  if (col + 1 < Video::kColumns) {
    video_.SetCursor(row, col + 1);
  } else {
    video_.SetCursor(row, 0);
    LineFeed();
  }
}

void Console::Write(std::string_view text) {
  for (unsigned char c : text) WriteChar(c);
}

void Console::ClearScreen() {
  for (int r = top_ - 1; r < bottom_; ++r)
    for (int c = 0; c < Video::kColumns; ++c) video_.PutCell(r, c, ' ', attribute);
  video_.SetCursor(top_ - 1, 0);
}

void Console::SetTextWindow(int top, int bottom) {
  if (top < 1 || bottom > Video::kRows || top > bottom) return;
  top_ = top;
  bottom_ = bottom;
  video_.SetCursor(top_ - 1, 0);
}

}  // namespace platform
