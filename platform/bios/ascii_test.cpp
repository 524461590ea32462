/*
 * Checks that case conversion changes only ASCII letters, in single characters, strings and key
 * codes, and that hex digits turn into values and back. Bytes above 0x7F are among the inputs
 * because they are negative where char is signed, and the range tests must hold there too.
 */
#include "platform/bios/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(Ascii, OnlyTheAsciiLettersChangeCase) {
  // The neighbours of the letter ranges and the code page's own letters (0x84 a-umlaut, 0x8E
  // A-umlaut, 0xE1 sharp s) stay as they are.
  const struct {
    char c, upper, lower;
  } cases[] = {
      {'a', 'A', 'a'},          {'z', 'Z', 'z'}, {'A', 'A', 'a'},          {'Z', 'Z', 'z'},
      {'m', 'M', 'm'},          {'@', '@', '@'}, {'[', '[', '['},          {'`', '`', '`'},
      {'{', '{', '{'},          {'5', '5', '5'}, {'\x84', '\x84', '\x84'}, {'\x8E', '\x8E', '\x8E'},
      {'\xE1', '\xE1', '\xE1'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AsciiUpper(c.c), c.upper) << static_cast<int>(c.c);
    EXPECT_EQ(AsciiLower(c.c), c.lower) << static_cast<int>(c.c);
  }
  int changed = 0;
  // Covers each byte value, so a letter range that is too wide or too narrow shows in the count.
  for (int b = 0; b < 256; ++b) changed += AsciiUpper(static_cast<char>(b)) != static_cast<char>(b);
  EXPECT_EQ(changed, 26) << "only a-z are upper-cased";
  EXPECT_EQ(AsciiUpper(std::string_view("Config.sys \x84")), "CONFIG.SYS \x84");
  EXPECT_EQ(AsciiUpper(std::string_view("c:\\tirax")), "C:\\TIRAX");
  EXPECT_EQ(AsciiUpper(std::string_view("\x81\xA4\xE1z{`")), "\x81\xA4\xE1Z{`");
  EXPECT_EQ(AsciiLower(std::string_view("TIRAX.EXE \x8E")), "tirax.exe \x8E");
}

TEST(Ascii, UpperCasedKeysKeepTheirExtendedCodes) {
  EXPECT_EQ(AsciiUpperKey('y'), 'Y');
  EXPECT_EQ(AsciiUpperKey('N'), 'N');
  // Cutting the key down to a char would leave 0x48, so the code must be compared as a whole int.
  EXPECT_EQ(AsciiUpperKey(0x148), 0x148) << "an extended key is no letter";
  EXPECT_EQ(AsciiUpperKey(-1), -1);
}

TEST(Ascii, HexDigitsBothWays) {
  for (int value = 0; value < 16; ++value) {
    const char digit = HexDigit(value);
    EXPECT_EQ(HexDigitValue(digit), value) << digit;
    EXPECT_EQ(HexDigitValue(AsciiLower(digit)), value) << digit;
  }
  EXPECT_EQ(HexDigit(0), '0');
  EXPECT_EQ(HexDigit(10), 'A');
  EXPECT_EQ(HexDigit(0x1F), 'F') << "only the low four bits count";
  // The first six sit just outside the three accepted ranges, where a bound off by one would show.
  for (const char c : {'/', ':', '@', 'G', '`', 'g', ' ', '\xA0'})
    EXPECT_EQ(HexDigitValue(c), -1) << static_cast<int>(c);
}

}  // namespace
}  // namespace platform
