// DOS key codes: a plain key is its character; an extended key is 0 and then its scan code.
#pragma once

#include <cstdint>

namespace platform {

struct KeyEvent {
  uint8_t ch = 0;    // the character; 0 for an extended key
  uint8_t scan = 0;  // the scan code of an extended key
  bool Extended() const { return ch == 0; }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

namespace key {
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
// Scan codes of the extended keys.
constexpr uint8_t kF1 = 59;  // F1..F10 are 59..68
constexpr uint8_t kF4 = 62;
constexpr uint8_t kF8 = 66;
constexpr uint8_t kF10 = 68;
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kPgUp = 73;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kDown = 80;
constexpr uint8_t kPgDn = 81;
constexpr uint8_t kIns = 82;
constexpr uint8_t kDel = 83;

constexpr KeyEvent Char(uint8_t c) {
  return KeyEvent{c, 0};
}
constexpr KeyEvent Extended(uint8_t scan) {
  return KeyEvent{0, scan};
}
}  // namespace key

}  // namespace platform
