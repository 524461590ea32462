/*
 * Keeps a 1-based cursor, a colour attribute and a scrolling window of rows over the machine's
 * 0-based video cells. Printing goes through PutChar, which lets column_ reach 81 at the end of a
 * row and leaves the wrap to the next character. PutChar and LineFeed change only the stored
 * position, so their callers must finish with SyncCursor to move the hardware cursor. LineInput
 * feeds keys to a LineEdit and redraws the text in place after each accepted one.
 */
#include "utilities/common/basic_screen.h"

#include <algorithm>

namespace utilities {
namespace {

constexpr int kBeepHz = 800;
constexpr int kBeepMs = 250;

// The text LineInput edits and where in it the cursor is. Each key's edit says whether it
// changed anything (a key that changes nothing beeps).
struct LineEdit {
  explicit LineEdit(size_t maxLength) : max(maxLength) {}

  // A character key: typed at the cursor, or an editing key of its own.
  bool Type(uint8_t ch) {
    switch (ch) {
      case platform::key::kBackspace:
        if (pos == 0) return false;
        text.erase(--pos, 1);
        return true;
      case platform::key::kEsc: {
        const bool had = !text.empty();
        text.clear();
        pos = 0;
        return had;
      }
      default:
        if (ch < 32) return false;
        // Overwriting keeps the length, so it works even when the text is full; at the end of the
        // text it falls through to an insert, which max limits.
        if (overwrite && pos < text.size()) {
          text[pos++] = static_cast<char>(ch);
        } else if (text.size() < max) {
          text.insert(pos++, 1, static_cast<char>(ch));
        } else {
          return false;
        }
        return true;
    }
  }

  // An extended key: the cursor keys, Del and Ins.
  bool Key(uint8_t scan) {
    switch (scan) {
      case platform::key::kLeft:
        if (pos == 0) return false;
        --pos;
        return true;
      case platform::key::kRight:
        if (pos == text.size()) return false;
        ++pos;
        return true;
      case platform::key::kHome:
        pos = 0;
        return true;
      case platform::key::kEnd:
        pos = text.size();
        return true;
      case platform::key::kDel:
        if (pos == text.size()) return false;
        text.erase(pos, 1);
        return true;
      case platform::key::kIns:
        overwrite = !overwrite;
        return true;
      default:
        return false;
    }
  }

  std::string text;
  size_t pos = 0;
  bool overwrite = false;
  size_t max;
};

}  // namespace

BasicScreen::BasicScreen(platform::Machine& machine) : machine_(machine) {
  SyncCursor();
}

void BasicScreen::HideFunctionKeyLine() {
  // Tested before the flag changes, because LastRow() goes from 24 to 25 with it; a window of rows
  // 5 to 20 keeps its bounds.
  const bool wholeScreen = top_ == 1 && bottom_ == LastRow();
  keyLineHidden_ = true;
  // A program that never set a window of its own now prints down to row 25.
  if (wholeScreen) bottom_ = LastRow();
}

void BasicScreen::Color(int foreground, int background) {
  // Foreground 30 on background 1 gives 0x1E here, and its bit 16 then sets the blink bit, making
  // 0x9E.
  uint8_t attr = static_cast<uint8_t>(((background & 7) << 4) | (foreground & 15));
  if (foreground & 16) attr |= 0x80;
  attribute_ = attr;
}

void BasicScreen::SetTextWindow(int top, int bottom) {
  if (top < 1 || bottom > LastRow() || top > bottom) return;
  top_ = top;
  bottom_ = bottom;
  row_ = top;
  column_ = 1;
  SyncCursor();
}

void BasicScreen::Cls() {
  for (int r = top_; r <= bottom_; ++r)
    for (int c = 1; c <= kColumns; ++c) machine_.video.PutCell(r - 1, c - 1, ' ', attribute_);
  row_ = top_;
  column_ = 1;
  SyncCursor();
}

void BasicScreen::Locate(int row, int column) {
  if (row < 1 || row > LastRow() || column < 1 || column > kColumns) return;
  row_ = row;
  column_ = column;
  SyncCursor();
}

void BasicScreen::SyncCursor() {
  machine_.video.SetCursor(row_ - 1, CursorColumn() - 1);
}

void BasicScreen::LineFeed() {
  column_ = 1;
  // Only the window's last row scrolls. A cursor below the window steps down without scrolling,
  // and on LastRow() it just returns to column 1.
  if (row_ == bottom_) {
    machine_.video.ScrollUp(top_ - 1, bottom_ - 1, 0, kColumns - 1, attribute_);
  } else if (row_ < LastRow()) {
    ++row_;
  }
}

void BasicScreen::PutChar(uint8_t ch) {
  // Settles the wrap left pending by the character written in column 80, before the cell address
  // is computed.
  if (column_ > kColumns) LineFeed();
  machine_.video.PutCell(row_ - 1, column_ - 1, ch, attribute_);
  ++column_;
}

void BasicScreen::Print(std::string_view text) {
  for (unsigned char c : text) PutChar(c);
  SyncCursor();
}

void BasicScreen::PrintLine(std::string_view text) {
  for (unsigned char c : text) PutChar(c);
  LineFeed();
  SyncCursor();
}

void BasicScreen::SetCursorVisible(bool visible) {
  platform::Video& v = machine_.video;
  // Bit 0x20 of the start line turns the cursor off; the other bits are kept so that its shape
  // survives hiding.
  uint8_t start = visible ? (v.CursorStart() & ~0x20) : (v.CursorStart() | 0x20);
  v.SetCursorShape(start, v.CursorEnd());
}

platform::KeyEvent BasicScreen::WaitKey() {
  return machine_.keyboard.ReadEvent();
}

bool BasicScreen::SleepOrKey(int ms) {
  return machine_.PauseOrKey(ms);
}

void BasicScreen::Beep() {
  machine_.Tone(kBeepHz, kBeepMs);
}

std::string BasicScreen::LineInput(int maxLength) {
  if (column_ > kColumns) {
    LineFeed();
    SyncCursor();
  }
  const int startRow = row_;
  // The limit is 80 minus this column, which leaves a cell for the cursor behind the text: from
  // column 70 at most 10 characters fit, in 70 to 79, and Locate still accepts column 80.
  const int startColumn = column_;
  // The text stays on its row, so the whole line can be redrawn in place.
  LineEdit edit(static_cast<size_t>(std::clamp(maxLength, 0, kColumns - startColumn)));
  const bool wasVisible = CursorVisible();
  SetCursorVisible(true);
  size_t shown = 0;
  for (;;) {
    const platform::KeyEvent k = WaitKey();
    if (!k.Extended() && k.ch == platform::key::kEnter) break;
    if (!(k.Extended() ? edit.Key(k.scan) : edit.Type(k.ch))) {
      Beep();
      continue;
    }
    Locate(startRow, startColumn);
    Print(edit.text);
    // Blanks what a shorter text leaves behind: after Esc on five characters, five spaces are
    // printed.
    if (shown > edit.text.size()) Print(std::string(shown - edit.text.size(), ' '));
    shown = edit.text.size();
    Locate(startRow, startColumn + static_cast<int>(edit.pos));
  }
  SetCursorVisible(wasVisible);
  Locate(startRow, startColumn + static_cast<int>(edit.text.size()));
  return edit.text;
}

}  // namespace utilities
