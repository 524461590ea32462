#include "platform/bios/cp437.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace platform {
namespace {

TEST(Cp437, GlyphsOfTheControlRangeAndTheUpperHalf) {
  EXPECT_EQ(Cp437Glyph(0x00), U' ');
  EXPECT_EQ(Cp437Glyph(0x01), U'\u263A');
  EXPECT_EQ(Cp437Glyph(0x1F), U'\u25BC');
  EXPECT_EQ(Cp437Glyph('A'), U'A');
  EXPECT_EQ(Cp437Glyph(0x7F), U'\u2302');
  EXPECT_EQ(Cp437Glyph(0xC9), U'\u2554');
  EXPECT_EQ(Cp437Glyph(0xDB), U'\u2588');
  EXPECT_EQ(Cp437Glyph(0xFF), U'\u00A0');
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "\u2554\u2550\u2557");
}

TEST(Cp437, EveryGlyphFromTheUpperHalfAndControlsComesBackFromUtf8) {
  for (int c = 1; c < 256; ++c) {
    if (c >= 0x20 && c < 0x7F) continue;
    std::string utf8;
    AppendUtf8(utf8, Cp437Glyph(static_cast<uint8_t>(c)));
    ASSERT_EQ(Utf8ToCp437(utf8), std::string(1, static_cast<char>(c))) << "code " << c;
  }
}

TEST(Cp437, HostTextConversion) {
  EXPECT_EQ(Utf8ToCp437("caf\u00E9 \u00A7"), "caf\x82 \x15");
  EXPECT_EQ(Utf8ToCp437("tab\there"), "tab\there") << "ASCII controls stay ASCII";
  EXPECT_EQ(Utf8ToCp437("\u4E2D"), "?") << "no CP437 code";
  EXPECT_EQ(Utf8ToCp437("\xFF"
                        "a\xC3"),
            "?a?")
      << "broken UTF-8";
  EXPECT_EQ(Cp437TextToUtf8("A\x82\x01"), "A\u00E9\x01");
}

TEST(Cp437, OnlyTheShortestFormOfACharacterIsTaken) {
  const struct {
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {"a\xC0\xAF"
       "b",
       "a??b"},                                 // "/" in two bytes
      {"\xE0\x80\xAF", "???"},                  // "/" in three
      {"\xF0\x80\x80\xAF", "????"},             // "/" in four
      {"\xC1\xBF", "??"},                       // DEL in two
      {"\xE0\x82\x82", "???"},                  // U+0082 in three
      {"\xED\xA0\x80", "???"},                  // a surrogate
      {"\xF4\x90\x80\x80", "????"},             // past U+10FFFF
      {"\xC2\x80\xDF\xBF\xE0\xA0\x80", "???"},  // the shortest forms at each length's start
      {"\xC3\xA9", "\x82"},                     // e-acute as it should be
  };
  for (const auto& k : cases) EXPECT_EQ(Utf8ToCp437(k.utf8), k.cp437) << k.utf8;
}

// Host text repeated in a message: controls and broken UTF-8 as \xHH, everything else as it is.
TEST(Cp437, EscapeControlsInHostText) {
  for (int b = 0; b < 0x20; ++b) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", b);
    EXPECT_EQ(EscapeControls(std::string("a") + static_cast<char>(b) + "b"),
              std::string("a") + hex + "b");
  }
  const struct {
    const char* host;
    const char* shown;
  } cases[] = {
      {"plain C:\\TIRAX\\x.txt", "plain C:\\TIRAX\\x.txt"},
      {"caf\u00E9 \u2554\u4E2D", "caf\u00E9 \u2554\u4E2D"},
      {"\x7F", "\\x7F"},
      {"\xC2\x9B" "2J", "\\xC2\\x9B" "2J"},  // C1 CSI
      {"\xC2\x85", "\\xC2\\x85"},            // C1 NEL
      {"\xC2\xA0", "\xC2\xA0"},                // the first character after them stays
      {"\x9B" "2J", "\\x9B" "2J"},              // a lone C1 byte is no UTF-8
      {"a\xC3", "a\\xC3"},                      // cut short
      {"\xC0\xAF", "\\xC0\\xAF"},            // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"\xFF\xFE", "\\xFF\\xFE"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "\\xEF\\xBF\\xBE\\xEF\\xBF\\xBF\xEF\xBF\xBD"},
  };
  for (const auto& k : cases) EXPECT_EQ(EscapeControls(k.host), k.shown) << k.host;
}

}  // namespace
}  // namespace platform
