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

// The field's text while it is edited: the position in it (1 to the width) and the insert mode,
// shown after every change.
class FieldEdit {
 public:
  FieldEdit(ConsoleState& console, EditField& field, int width)
      : console_(console), field_(field), width_(width) {}

  int Position() const { return position_; }

  // Left, Right, Home, Ins and Del; End, Up, Down and the function keys change nothing.
  void ExtendedKey(uint8_t code) {
    using namespace platform::key;
    switch (code) {
      case kLeft:
        if (position_ > 1) --position_;
        break;
      case kRight:
        if (position_ < width_) ++position_;
        break;
      case kHome:
        position_ = 1;
        break;
      case kIns:
        insertMode_ = !insertMode_;
        break;
      case kDel:
        DeleteAt(position_);
        break;
      default:
        break;
    }
  }

  // Backspace, or a printable character typed over or, in insert mode, before the one there.
  void Character(uint8_t code) {
    std::string& text = field_.text;
    if (code == platform::key::kBackspace) {
      if (position_ > 1) DeleteAt(--position_);
      return;
    }
    if (code < 32 || code > 126) return;
    const size_t at = static_cast<size_t>(position_ - 1);
    if (insertMode_) {
      text.insert(at, 1, static_cast<char>(code));
      text.resize(static_cast<size_t>(width_));
    } else {
      text[at] = static_cast<char>(code);
    }
    ShowField(console_, field_, width_, text);
    position_ = std::min(position_ + 1, width_);
  }

 private:
  void DeleteAt(int p) {
    field_.text.erase(static_cast<size_t>(p - 1), 1);
    field_.text += ' ';
    ShowField(console_, field_, width_, field_.text);
  }

  ConsoleState& console_;
  EditField& field_;
  int width_;
  int position_ = 1;
  bool insertMode_ = false;
};

}  // namespace

uint8_t LineEditor(ConsoleState& console, EditField& field) {
  // A width outside 1..80 would leave no position to stand on; the field is kept to that range.
  const int width = std::clamp<int>(field.width, 1, kTextLimit);
  std::string& text = field.text;
  if (text.size() > size_t{kTextLimit}) text.resize(size_t{kTextLimit});
  if (text.size() < static_cast<size_t>(width)) text.resize(static_cast<size_t>(width), ' ');

  SetColour(console, field.foreground, field.background);
  ShowField(console, field, width, text);
  ShowCursor(console);
  FieldEdit edit(console, field, width);
  for (;;) {
    console.machine.console.GotoXY(field.column + edit.Position() - 1, field.row);
    const uint8_t code = console.machine.keyboard.ReadKey();
    if (code == 0) {
      edit.ExtendedKey(console.machine.keyboard.ReadKey());
    } else if (code == platform::key::kEnter || code == platform::key::kEsc) {
      HideCursor(console);
      return code;
    } else {
      edit.Character(code);
    }
  }
}

}  // namespace console
