/*
 * Draws one text page and keeps it up to date key by key. RunKeycodes puts up the title and charts
 * once, then loops: it reads a key, words its line through ExtendedName or CharName, trims the log
 * and has DrawLog redraw it. The charts are not drawn again, so the log must stay within its own
 * columns.
 */
#include "platform/programs/keycodes/keycodes.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/bios/ascii.h"

namespace platform::keycodes {
namespace {

// The F-key names are built in one static buffer, so a result holds only until the next such call;
// RunKeycodes copies it into its line at once. An unlisted scan code gives an empty name.
const char* ExtendedName(uint8_t scan) {
  switch (scan) {
    case key::kHome:
      return "Home";
    case key::kUp:
      return "Up";
    case key::kPgUp:
      return "PgUp";
    case key::kLeft:
      return "Left";
    case key::kRight:
      return "Right";
    case key::kEnd:
      return "End";
    case key::kDown:
      return "Down";
    case key::kPgDn:
      return "PgDn";
    case key::kIns:
      return "Ins";
    case key::kDel:
      return "Del";
    case 15:
      return "Shift-Tab";
    case 76:
      return "Centre";
    case 133:
      return "F11";
    case 134:
      return "F12";
    default:
      break;
  }
  static char name[16];
  if (scan >= key::kF1 && scan <= key::kF10) {
    std::snprintf(name, sizeof name, "F%d", scan - key::kF1 + 1);
    return name;
  }
  // Scan code 86 gives 86 - 84 + 1, Shift-F3; the Ctrl row follows directly from 94.
  if (scan >= 84 && scan <= 93) {
    std::snprintf(name, sizeof name, "Shift-F%d", scan - 84 + 1);
    return name;
  }
  if (scan >= 94 && scan <= 103) {
    std::snprintf(name, sizeof name, "Ctrl-F%d", scan - 94 + 1);
    return name;
  }
  return "";
}

// What the line after the codes says about a plain key: its name, or the character itself.
std::string CharName(uint8_t ch) {
  switch (ch) {
    case key::kEnter:
      return "Enter";
    case key::kBackspace:
      return "Backspace";
    case key::kTab:
      return "Tab";
    case key::kEsc:
      return "Esc";
    default:
      break;
  }
  // Code 3 gives '@' + 3, Ctrl-C. The named keys have to be taken out first, being below 32 too:
  // Ctrl-I, code 9, shows as Tab.
  if (ch < 32) return std::string("Ctrl-") + static_cast<char>('@' + ch);
  return std::string("'") + static_cast<char>(ch) + "'";
}

constexpr int kLogRows = Video::kRows - 2;  // rows 3..25
constexpr int kLogWidth = 40;
constexpr int kChartColumn = 44;  // 0-based: the row labels; glyphs from two columns on

// The log of keys on the left, the newest line last; the cursor waits below it.
void DrawLog(Video& video, const std::vector<std::string>& lines) {
  for (int i = 0; i < kLogRows; ++i) {
    std::string text = i < static_cast<int>(lines.size()) ? lines[i] : "";
    // Blanks wipe whatever longer text stood on the row, and the cut at 40 keeps the log clear of
    // the charts.
    text.resize(kLogWidth, ' ');
    for (int c = 0; c < kLogWidth; ++c)
      video.PutCell(2 + i, c, static_cast<uint8_t>(text[c]), 0x07);
  }
  video.SetCursor(2 + std::min(static_cast<int>(lines.size()), kLogRows - 1), 0);
}

void WriteAt(Video& video, int row, int col, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    video.PutCell(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
}

// On the right: all 256 glyphs, and every colour a cell can have, so that one look shows what the
// terminal makes of them.
void DrawCharts(Video& video) {
  for (int l = 0; l < 16; ++l) video.PutCell(1, kChartColumn + 2 + 2 * l, HexDigit(l), 0x07);
  for (int h = 0; h < 16; ++h) {
    video.PutCell(2 + h, kChartColumn, HexDigit(h), 0x07);
    for (int l = 0; l < 16; ++l)
      video.PutCell(2 + h, kChartColumn + 2 + 2 * l, static_cast<uint8_t>(h * 16 + l), 0x07);
  }
  WriteAt(video, 19, kChartColumn, "colours: foreground on background", 0x07);
  // Two backgrounds share a row: 5 lands on row 22 from column 62, and with foreground 15 makes
  // attribute 0x5F. Backgrounds stop at 7 because the attribute's top bit is blink, shown on its
  // own below.
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < 16; ++fg)
      video.PutCell(20 + bg / 2, kChartColumn + 2 + (bg % 2) * 16 + fg, HexDigit(fg),
                    static_cast<uint8_t>(bg << 4 | fg));
  WriteAt(video, 24, kChartColumn + 2, "blink", 0x8E);
}

}  // namespace

int RunKeycodes(Machine& machine, const std::vector<std::string>&) {
  Video& video = machine.video;
  Console& con = machine.console;
  const bool mono = video.mode == Video::kModeMono;
  // Ctrl-C is a key to show like any other.
  machine.backend.SetBreakCheck(false);
  con.attribute = 0x07;
  con.ClearScreen();
  std::string title = " keycodes: the DOS codes of each key you press. Esc twice ends.";
  title.resize(Video::kColumns, ' ');
  WriteAt(video, 0, 0, title, mono ? 0x70 : 0x1F);
  WriteAt(video, 1, 0, " codes    key", 0x07);
  DrawCharts(video);
  std::vector<std::string> log;
  DrawLog(video, log);
  bool escBefore = false;
  for (;;) {
    const uint8_t first = machine.keyboard.ReadKey();
    char line[64];
    // An extended key takes two reads, 0 and then its scan code (Up is 0, 72); a second byte left
    // unread would be logged as a key of its own.
    if (first == 0) {
      const uint8_t scan = machine.keyboard.ReadKey();
      std::snprintf(line, sizeof line, "%4d %3d   %s", first, scan, ExtendedName(scan));
    } else {
      std::snprintf(line, sizeof line, "%4d       %s", first, CharName(first).c_str());
    }
    std::string text = line;
    const bool esc = first == key::kEsc;
    if (esc && !escBefore) text += " (Esc once more ends)";
    log.push_back(text);
    // Added before the trim, which keeps 22 lines so that the bottom row stays free for the
    // cursor.
    if (esc && escBefore) log.push_back("Ended.");
    while (static_cast<int>(log.size()) > kLogRows - 1) log.erase(log.begin());
    DrawLog(video, log);
    if (esc && escBefore) break;
    // A key in between resets this: Esc, x, Esc goes on.
    escBefore = esc;
  }
  return 0;
}

}  // namespace platform::keycodes
