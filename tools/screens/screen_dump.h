// The screens of a headless run as the dump file holds them: per screen a line "--- screen", 25
// lines of 80 glyphs in UTF-8, 25 lines of 80 attributes as hex pairs, and the cursor line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace screens {

constexpr int kColumns = 80;
constexpr int kRows = 25;

struct Screen {
  std::array<uint8_t, kColumns * kRows> chars{};  // code page 437
  std::array<uint8_t, kColumns * kRows> attrs{};  // bits 0-3 foreground, 4-6 background, 7 blink
  int cursorColumn = 1;                           // counted from 1
  int cursorRow = 1;
  bool cursorVisible = false;

  uint8_t Char(int column, int row) const { return chars[row * kColumns + column]; }
  uint8_t Attr(int column, int row) const { return attrs[row * kColumns + column]; }
};

// Every screen of the dump, in order; nullopt and a message naming the line when the text is not
// a dump (an empty file is no dump either).
std::optional<std::vector<Screen>> ParseDump(std::string_view text, std::string* error);

}  // namespace screens
