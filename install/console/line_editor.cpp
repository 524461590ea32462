#include "install/console/line_editor.h"

#include <algorithm>

#include "platform/bios/keys.h"

namespace console {
namespace {

// Writes the first width characters of text into the field's cells in the current attribute.
// The cells are set directly, so a field that ends in the screen's last cell does not scroll the
// screen, and nothing is written beyond the right edge.
void ShowField(ConsoleState& console, const EditField& field, int width, const std::string& text) {
  auto& video = console.machine.video;
  const uint8_t attribute = console.machine.console.attribute;
  const int row = field.row;
  if (row < 1 || row > platform::Video::kRows) return;
  for (int i = 0; i < width && i < static_cast<int>(text.size()); ++i) {
    const int column = field.column + i;
    if (column < 1 || column > platform::Video::kColumns) continue;
    video.PutCell(row - 1, column - 1, static_cast<uint8_t>(text[static_cast<size_t>(i)]),
                  attribute);
  }
}

}  // namespace

uint8_t LineEditor(ConsoleState& console, EditField& field) {
  using namespace platform::key;
  // A width outside 1..80 would leave no position to stand on; the field is kept to that range.
  const int width = std::clamp<int>(field.width, 1, kTextLimit);
  std::string& text = field.text;
  if (text.size() > size_t{kTextLimit}) text.resize(size_t{kTextLimit});
  if (text.size() < static_cast<size_t>(width)) text.resize(static_cast<size_t>(width), ' ');

  SetColour(console, field.foreground, field.background);
  ShowField(console, field, width, text);
  ShowCursor(console);
  int position = 1;
  bool insertMode = false;

  auto deleteAt = [&](int p) {
    text.erase(static_cast<size_t>(p - 1), 1);
    text += ' ';
    ShowField(console, field, width, text);
  };

  uint8_t result = 0;
  while (result == 0) {
    console.machine.console.GotoXY(field.column + position - 1, field.row);
    uint8_t code = console.machine.keyboard.ReadKey();
    if (code == 0) {
      switch (console.machine.keyboard.ReadKey()) {
        case kLeft:
          if (position > 1) --position;
          break;
        case kRight:
          if (position < width) ++position;
          break;
        case kHome:
          position = 1;
          break;
        case kIns:
          insertMode = !insertMode;
          break;
        case kDel:
          deleteAt(position);
          break;
        default:
          break;  // End, Up, Down, the function keys ...
      }
      continue;
    }
    if (code == kBackspace) {
      if (position > 1) deleteAt(--position);
    } else if (code == kEnter || code == kEsc) {
      result = code;
    } else if (code >= 32 && code <= 126) {
      const size_t at = static_cast<size_t>(position - 1);
      if (insertMode) {
        text.insert(at, 1, static_cast<char>(code));
        text.resize(static_cast<size_t>(width));
        ShowField(console, field, width, text);
      } else {
        text[at] = static_cast<char>(code);
        ShowField(console, field, width, text);
      }
      position = std::min(position + 1, width);
    }
  }
  HideCursor(console);
  return result;
}

}  // namespace console
