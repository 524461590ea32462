// The ASCII letters and digits as DOS treats them in names, commands, answers and numbers: upper
// and lower case change only a-z and A-Z, every other byte (the code page's accented letters
// among them) stays as it is; hex digits are 0-9 and A-F, read in either case.
#pragma once

#include <string>
#include <string_view>

namespace platform {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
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

inline std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// The hex digit of the low four bits of value, in upper case.
constexpr char HexDigit(int value) {
  return "0123456789ABCDEF"[value & 15];
}

// What a hex digit (0-9, A-F or a-f) stands for; -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace platform
