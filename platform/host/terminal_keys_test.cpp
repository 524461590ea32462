/*
 * Checks the decoding of ncurses key results into DOS keys with one table of inputs and expected
 * keys, passed row by row to DosKeyFromCurses. The flag in each row picks the path: false sends
 * the code through the character rules, true through the function key runs and then the named
 * keys. No terminal is opened, since the function works on numbers alone.
 */
#include "platform/host/terminal_keys.h"

#include <gtest/gtest.h>

// The key numbers only; the test does not link ncurses.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

namespace platform {
namespace {

// Expected keys are written as plain numbers, not the key:: constants the decoder uses, so a
// changed constant fails here. Rows at both ends of a run pin its arithmetic: F22 is 84 + (22 -
// 13) = 93 and F34 is 94 + (34 - 25) = 103. F23 and F35 lie just past a run and must give nullopt.
TEST(TerminalKeys, CursesResultsAsDosKeys) {
  struct Case {
    bool function;
    uint32_t code;
    std::optional<KeyEvent> key;
  } cases[] = {
      {false, '\r', key::Char(13)},
      {false, 127, key::Char(8)},
      {false, 8, key::Char(8)},
      {false, '\t', key::Char(9)},
      {false, 27, key::Char(27)},
      {false, 'a', key::Char('a')},
      {false, 3, key::Char(3)},
      {false, 0xE9, key::Char(0x82)},  // é
      {false, 0x2502, key::Char(0xB3)},
      {false, 0x20AC, std::nullopt},  // no euro sign in the code page
      {false, 0, key::Extended(3)},   // Ctrl-@
      {true, KEY_UP, key::Extended(72)},
      {true, KEY_DOWN, key::Extended(80)},
      {true, KEY_LEFT, key::Extended(75)},
      {true, KEY_RIGHT, key::Extended(77)},
      {true, KEY_HOME, key::Extended(71)},
      {true, KEY_END, key::Extended(79)},
      {true, KEY_PPAGE, key::Extended(73)},
      {true, KEY_NPAGE, key::Extended(81)},
      {true, KEY_IC, key::Extended(82)},
      {true, KEY_DC, key::Extended(83)},
      {true, static_cast<uint32_t>(KEY_F(1)), key::Extended(59)},
      {true, static_cast<uint32_t>(KEY_F(4)), key::Extended(62)},
      {true, static_cast<uint32_t>(KEY_F(8)), key::Extended(66)},
      {true, static_cast<uint32_t>(KEY_F(10)), key::Extended(68)},
      {true, static_cast<uint32_t>(KEY_F(12)), key::Extended(134)},
      {true, static_cast<uint32_t>(KEY_F(11)), key::Extended(133)},
      {true, static_cast<uint32_t>(KEY_F(13)), key::Extended(84)},
      {true, static_cast<uint32_t>(KEY_F(22)), key::Extended(93)},
      {true, static_cast<uint32_t>(KEY_F(23)), std::nullopt},
      {true, static_cast<uint32_t>(KEY_F(25)), key::Extended(94)},
      {true, static_cast<uint32_t>(KEY_F(34)), key::Extended(103)},
      {true, static_cast<uint32_t>(KEY_F(35)), std::nullopt},
      // The keypad's keys where the terminal sends them as its own.
      {true, KEY_A1, key::Extended(71)},
      {true, KEY_C1, key::Extended(79)},
      {true, KEY_A3, key::Extended(73)},
      {true, KEY_C3, key::Extended(81)},
      {true, KEY_B2, key::Extended(76)},
      {true, KEY_FIND, key::Extended(71)},
      {true, KEY_SELECT, key::Extended(79)},
      {true, KEY_BACKSPACE, key::Char(8)},
      {true, KEY_ENTER, key::Char(13)},
      {true, KEY_BTAB, key::Extended(15)},
      {true, KEY_MOUSE, std::nullopt},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The flag and decimal
  // code identify the row: the euro sign's prints as "0 8364".
  for (const auto& c : cases)
    EXPECT_EQ(DosKeyFromCurses(c.function, c.code), c.key) << c.function << " " << c.code;
}

}  // namespace
}  // namespace platform
