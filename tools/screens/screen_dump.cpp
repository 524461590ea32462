/*
 * Reads a dump's text into Screen values in one forward pass. ParseDump looks for a "--- screen"
 * line, then lends its line reader to ParseScreen, which takes the 51 lines after it and leaves
 * the reader at whatever follows. The first fault ends the parse, and screens read before it are
 * dropped.
 */
#include "tools/screens/screen_dump.h"

#include <cstdio>

#include "platform/bios/ascii.h"
#include "platform/bios/cp437.h"

namespace screens {
namespace {

// Hands out views into the caller's text, which must outlive them. number() is the line last
// handed out, so an error about a line that isn't there adds 1.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool Next(std::string_view* line) {
    // A final newline yields no extra empty line: for "a\n" the position is 2, the size, after the
    // first call.
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    *line = text_.substr(pos_, end - pos_);
    // Dropping the '\r' lets the exact width checks hold for CRLF text too.
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    pos_ = end + 1;
    ++number_;
    return true;
  }
  int number() const { return number_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  int number_ = 0;
};

// Gives false so that a caller can report and leave in one statement; `error` may be null.
bool Fail(std::string* error, int line, const std::string& message) {
  if (error) *error = "line " + std::to_string(line) + ": " + message;
  return false;
}

bool ParseScreen(Lines& lines, Screen& screen, std::string* error) {
  std::string_view line;
  for (int row = 0; row < kRows; ++row) {
    if (!lines.Next(&line)) return Fail(error, lines.number() + 1, "the screen's text ends early");
    const std::string cp437 = platform::Utf8ToCp437(line);
    // Counted after conversion, since a glyph outside ASCII takes several bytes in UTF-8.
    if (cp437.size() != kColumns)
      return Fail(error, lines.number(),
                  "a text line holds " + std::to_string(cp437.size()) + " characters, not 80");
    for (int column = 0; column < kColumns; ++column)
      screen.chars[row * kColumns + column] = static_cast<uint8_t>(cp437[column]);
  }
  for (int row = 0; row < kRows; ++row) {
    if (!lines.Next(&line))
      return Fail(error, lines.number() + 1, "the screen's attributes end early");
    if (line.size() != 2 * kColumns)
      return Fail(error, lines.number(), "an attribute line is not 160 hex digits");
    for (int column = 0; column < kColumns; ++column) {
      const int high = platform::HexDigitValue(line[2 * column]),
                low = platform::HexDigitValue(line[2 * column + 1]);
      if (high < 0 || low < 0) return Fail(error, lines.number(), "an attribute is not hex");
      // "1E" gives 1 * 16 + 14 = 0x1E: background 1, foreground 14.
      screen.attrs[row * kColumns + column] = static_cast<uint8_t>(high * 16 + low);
    }
  }
  if (!lines.Next(&line)) return Fail(error, lines.number() + 1, "the cursor line is missing");
  if (!line.starts_with("cursor "))
    return Fail(error, lines.number(), "the cursor line is missing");
  int column = 0, row = 0;
  char state[8] = {};
  const std::string cursor(line);
  // %7s leaves room in `state` for the terminating zero.
  if (std::sscanf(cursor.c_str(), "cursor %d %d %7s", &column, &row, state) != 3 ||
      (std::string_view(state) != "visible" && std::string_view(state) != "hidden"))
    return Fail(error, lines.number(), "the cursor line is not \"cursor COL ROW visible|hidden\"");
  screen.cursorColumn = column;
  screen.cursorRow = row;
  screen.cursorVisible = std::string_view(state) == "visible";
  return true;
}

}  // namespace

std::optional<std::vector<Screen>> ParseDump(std::string_view text, std::string* error) {
  std::vector<Screen> screens;
  Lines lines(text);
  std::string_view line;
  while (lines.Next(&line)) {
    // Blank lines pass only between screens; inside one they count as rows and fail the width
    // check.
    if (line.empty()) continue;
    if (line != "--- screen") {
      Fail(error, lines.number(), "\"--- screen\" expected");
      return std::nullopt;
    }
    screens.emplace_back();
    if (!ParseScreen(lines, screens.back(), error)) return std::nullopt;
  }
  if (screens.empty()) {
    if (error) *error = "no screen in the dump";
    return std::nullopt;
  }
  return screens;
}

}  // namespace screens
