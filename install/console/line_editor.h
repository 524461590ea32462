// The line editor: one line of text typed or changed in a field of fixed width, starting from a
// default text. ENTER or ESC ends the entry.
#pragma once

#include <cstdint>
#include <string>

#include "install/console/screen.h"

namespace console {

// The field the editor works in. Callers set all six values before each call.
struct EditField {
  int8_t column = 10;
  int8_t row = 10;
  int8_t width = 5;  // 1 to 80
  uint8_t foreground = 7;
  uint8_t background = 0;
  std::string text;  // the default on entry, the edited text on return
};

// Runs the editor over field and returns the key that ended it: 13 ENTER, 27 ESC. On return the
// text is padded with blanks to the field's width (a default longer than the field stays whole
// until a character is inserted). Starts in overwrite mode on the first character; Ins switches
// to insert mode. The cursor is shown while editing and hidden afterwards.
uint8_t LineEditor(ConsoleState& console, EditField& field);

}  // namespace console
