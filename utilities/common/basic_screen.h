// The screen as the utilities' BASIC dialect presents it, built over the platform's video memory
// and keyboard: a text window of rows that PRINT scrolls, LOCATE, COLOR, CLS, LINE INPUT, SLEEP,
// BEEP and KEY OFF. Rows and columns count from 1, row first, as LOCATE takes them.
//
// Unlike the console's teletype, writing the last cell of a row does not move to the next row at
// once: the move waits for the next character, and a line end written then moves one row only.
// So an 80-character line on row 25 does not scroll the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bios/keys.h"
#include "platform/machine.h"

namespace utilities {

class BasicScreen {
 public:
  static constexpr int kColumns = platform::Video::kColumns;
  static constexpr int kRows = platform::Video::kRows;

  explicit BasicScreen(platform::Machine& machine);

  // KEY OFF: the function-key line goes and row 25 becomes part of the screen a program may use.
  // Until then the whole screen is rows 1 to 24.
  void HideFunctionKeyLine();
  int LastRow() const { return keyLineHidden_ ? kRows : kRows - 1; }

  // COLOR: foreground 0..15, 16..31 the same colours blinking; background 0..7 (only its low
  // three bits count).
  void Color(int foreground, int background);
  uint8_t Attribute() const { return attribute_; }

  // VIEW PRINT: the rows that printing scrolls; the cursor goes to the first column of the first
  // row. A window that does not fit the screen is refused.
  void SetTextWindow(int top, int bottom);
  void WholeScreenTextWindow() { SetTextWindow(1, LastRow()); }
  int WindowTop() const { return top_; }
  int WindowBottom() const { return bottom_; }

  // CLS: blanks the text window in the current colours; the cursor goes to its first cell.
  void Cls();

  // LOCATE: a position off the usable screen is ignored.
  void Locate(int row, int column);
  int CursorRow() const { return row_; }
  // 1..80; after the last cell of a row has been written it stays 80 until the next character.
  int CursorColumn() const { return column_ > kColumns ? kColumns : column_; }

  // Writes every byte as its glyph, in the current colours.
  void Print(std::string_view text);
  // The same, then a line end: column 1 of the next row, scrolling the text window when the
  // cursor is on its last row.
  void PrintLine(std::string_view text = {});

  // LOCATE ,,visible: the hardware cursor.
  void SetCursorVisible(bool visible);
  bool CursorVisible() const { return !machine_.video.CursorHidden(); }

  // Blocking read of one whole key; an extended key comes with its scan code.
  platform::KeyEvent WaitKey();
  // SLEEP: waits at most ms or until a key is pressed; the key stays waiting. True when a key
  // ended the wait.
  bool SleepOrKey(int ms);
  // BEEP: the speaker's short tone.
  void Beep();

  // LINE INPUT with echo at the cursor: letters and digits typed are inserted (Ins switches to
  // overwriting), Backspace and Del remove, Left, Right, Home and End move, Esc empties the line,
  // Enter ends it. At most maxLength characters; keys that cannot act sound the speaker. The
  // cursor shows while typing and the line end is not echoed: the cursor stays behind the text.
  std::string LineInput(int maxLength);

  platform::Machine& machine() { return machine_; }

 private:
  void PutChar(uint8_t ch);
  void LineFeed();
  void SyncCursor();

  platform::Machine& machine_;
  uint8_t attribute_ = 0x07;
  bool keyLineHidden_ = false;
  int top_ = 1;
  int bottom_ = kRows - 1;
  int row_ = 1;
  int column_ = 1;  // kColumns + 1 while a wrap is pending
};

}  // namespace utilities
