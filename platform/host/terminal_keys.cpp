#include "platform/host/terminal_keys.h"

#include <string>

// Only the key numbers: nothing of ncurses is called here.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "platform/bios/cp437.h"

namespace platform {

std::optional<KeyEvent> DosKeyFromCurses(bool isFunctionKey, uint32_t code) {
  if (!isFunctionKey) {
    switch (code) {
      case '\r':
        return key::Char(key::kEnter);
      case 127:
        return key::Char(key::kBackspace);  // what most terminals send for Backspace
      case 0:
        return key::Extended(3);  // Ctrl-@, as the PC keyboard gives it
      default:
        break;
    }
    if (code < 0x80) return key::Char(static_cast<uint8_t>(code));
    std::string utf8;
    AppendUtf8(utf8, static_cast<char32_t>(code));
    std::string cp = Utf8ToCp437(utf8);
    if (cp.size() != 1 || cp[0] == '?') return std::nullopt;
    return key::Char(static_cast<uint8_t>(cp[0]));
  }
  const int k = static_cast<int>(code);
  if (k >= KEY_F(1) && k <= KEY_F(10)) return key::Extended(key::kF1 + (k - KEY_F(1)));
  if (k == KEY_F(11)) return key::Extended(133);
  if (k == KEY_F(12)) return key::Extended(134);
  // Terminals of the xterm family send Shift-F1..F10 as F13..F22 and Ctrl-F1..F10 as F25..F34.
  if (k >= KEY_F(13) && k <= KEY_F(22)) return key::Extended(84 + (k - KEY_F(13)));
  if (k >= KEY_F(25) && k <= KEY_F(34)) return key::Extended(94 + (k - KEY_F(25)));
  switch (k) {
    case KEY_UP:
      return key::Extended(key::kUp);
    case KEY_DOWN:
      return key::Extended(key::kDown);
    case KEY_LEFT:
      return key::Extended(key::kLeft);
    case KEY_RIGHT:
      return key::Extended(key::kRight);
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return key::Extended(key::kHome);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return key::Extended(key::kEnd);
    case KEY_PPAGE:
    case KEY_A3:
      return key::Extended(key::kPgUp);
    case KEY_NPAGE:
    case KEY_C3:
      return key::Extended(key::kPgDn);
    case KEY_IC:
      return key::Extended(key::kIns);
    case KEY_DC:
      return key::Extended(key::kDel);
    case KEY_B2:
      return key::Extended(76);
    case KEY_BTAB:
      return key::Extended(15);
    case KEY_BACKSPACE:
      return key::Char(key::kBackspace);
    case KEY_ENTER:
      return key::Char(key::kEnter);
    default:
      return std::nullopt;
  }
}

}  // namespace platform
