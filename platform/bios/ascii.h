// Upper case as DOS makes it for names, commands and answers: only the ASCII letters a-z change;
// every other byte, the code page's accented letters among them, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace platform {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A key code (a character, or a negative or extended code) with its letter upper-cased.
constexpr int AsciiUpperKey(int key) {
  return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

inline std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

}  // namespace platform
