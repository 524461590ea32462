#include "platform/host/terminal_keys.h"

#include <string>

// Only the key numbers: nothing of ncurses is called here.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "platform/bios/cp437.h"

namespace platform {
namespace {

// A character the terminal sent: the control keys whose codes differ from the PC's, ASCII as it
// stands, anything else as its code page character (none when the code page has none).
std::optional<KeyEvent> CharacterKey(uint32_t code) {
  if (code == '\r') return key::Char(key::kEnter);
  if (code == 127) return key::Char(key::kBackspace);  // what most terminals send for Backspace
  if (code == 0) return key::Extended(3);              // Ctrl-@, as the PC keyboard gives it
  if (code < 0x80) return key::Char(static_cast<uint8_t>(code));
  std::string utf8;
  AppendUtf8(utf8, static_cast<char32_t>(code));
  const std::string cp = Utf8ToCp437(utf8);
  if (cp.size() != 1 || cp[0] == '?') return std::nullopt;
  return key::Char(static_cast<uint8_t>(cp[0]));
}

// Runs of numbered function keys and the scan code of the first of each run.
struct FunctionKeyRun {
  int first, last;
  uint8_t scan;
};
constexpr FunctionKeyRun kFunctionKeyRuns[] = {
    {KEY_F(1), KEY_F(10), key::kF1},
    {KEY_F(11), KEY_F(12), 133},
    // Terminals of the xterm family send Shift-F1..F10 as F13..F22 and Ctrl-F1..F10 as F25..F34.
    {KEY_F(13), KEY_F(22), 84},
    {KEY_F(25), KEY_F(34), 94},
};

// The other keys ncurses names, the keypad's among them.
struct NamedKey {
  int curses;
  KeyEvent key;
};
constexpr NamedKey kNamedKeys[] = {
    {KEY_UP, key::Extended(key::kUp)},
    {KEY_DOWN, key::Extended(key::kDown)},
    {KEY_LEFT, key::Extended(key::kLeft)},
    {KEY_RIGHT, key::Extended(key::kRight)},
    {KEY_HOME, key::Extended(key::kHome)},
    {KEY_A1, key::Extended(key::kHome)},
    {KEY_FIND, key::Extended(key::kHome)},
    {KEY_END, key::Extended(key::kEnd)},
    {KEY_C1, key::Extended(key::kEnd)},
    {KEY_SELECT, key::Extended(key::kEnd)},
    {KEY_PPAGE, key::Extended(key::kPgUp)},
    {KEY_A3, key::Extended(key::kPgUp)},
    {KEY_NPAGE, key::Extended(key::kPgDn)},
    {KEY_C3, key::Extended(key::kPgDn)},
    {KEY_IC, key::Extended(key::kIns)},
    {KEY_DC, key::Extended(key::kDel)},
    {KEY_B2, key::Extended(76)},
    {KEY_BTAB, key::Extended(15)},
    {KEY_BACKSPACE, key::Char(key::kBackspace)},
    {KEY_ENTER, key::Char(key::kEnter)},
};

std::optional<KeyEvent> FunctionKey(int code) {
  for (const FunctionKeyRun& run : kFunctionKeyRuns) {
    if (code >= run.first && code <= run.last)
      return key::Extended(static_cast<uint8_t>(run.scan + (code - run.first)));
  }
  for (const NamedKey& named : kNamedKeys) {
    if (code == named.curses) return named.key;
  }
  return std::nullopt;
}

}  // namespace

std::optional<KeyEvent> DosKeyFromCurses(bool isFunctionKey, uint32_t code) {
  return isFunctionKey ? FunctionKey(static_cast<int>(code)) : CharacterKey(code);
}

}  // namespace platform
