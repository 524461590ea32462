/*
 * Draws one page of a table's data lines and moves it by keys until Esc. The loop keeps a single
 * number, the first line shown: a key changes it without regard to the table's limits, and drawing
 * then clamps it and writes it back. Any new way to move must therefore be followed by a redraw
 * before the number is used.
 */
#include "utilities/dopeview/pager.h"

#include <algorithm>

#include "utilities/dopeview/range_tables.h"

namespace dopeview {
namespace {

// PgUp and PgDn move by nine lines, keeping one line of the page before in sight.
constexpr int kPageStep = kPageLines - 1;

}  // namespace

int ClampFirstLine(int firstLine, int lineCount) {
  if (firstLine < 1 || lineCount <= kPageStep) return 1;
  return std::min(firstLine, lineCount - kPageStep);
}

void ShowPage(utilities::BasicScreen& screen, const utilities::ColourScheme& scheme,
              PageSource& source, int& firstLine) {
  screen.Color(scheme.normal, scheme.background);
  screen.Cls();
  screen.Locate(kPageTop, 1);
  const int lineCount = source.LineCount();
  // The clamped value goes back to the caller, so the next key starts from the page in sight. With
  // 25 lines, three PgDn go 1, 10, 19 and back to 16; Up then gives 15, not 18.
  firstLine = ClampFirstLine(firstLine, lineCount);
  const int shown = std::min(lineCount, kPageLines);
  for (int k = 0; k < shown; ++k) {
    std::string line = source.Line(firstLine + k);
    screen.Color(IsMarkedLine(line) ? scheme.highlight : scheme.normal, scheme.background);
    // Ten line ends from row 14 leave the cursor on row 24, the window's last, so a full page does
    // not scroll.
    screen.PrintLine(line + " ");
    screen.Color(scheme.normal, scheme.background);
  }
}

namespace {

// Only a key's last code counts: the scan code of an extended key, else its character.
uint8_t LastCode(const platform::KeyEvent& key) {
  return key.Extended() ? key.scan : key.ch;
}

}  // namespace

bool MoveForKey(const platform::KeyEvent& key, int lineCount, int& firstLine) {
  switch (LastCode(key)) {
    case platform::key::kHome:
      firstLine = 1;
      return true;
    case platform::key::kUp:
      firstLine -= 1;
      return true;
    case platform::key::kPgUp:
      firstLine -= kPageStep;
      return true;
    case platform::key::kEnd:
      // May be zero or negative, as -5 for 4 lines; ShowPage turns that into 1.
      firstLine = lineCount - kPageStep;
      return true;
    case platform::key::kDown:
      firstLine += 1;
      return true;
    case platform::key::kPgDn:
      firstLine += kPageStep;
      return true;
    default:
      return false;
  }
}

void PageThroughTable(utilities::BasicScreen& screen, const utilities::ColourScheme& scheme,
                      PageSource& source) {
  int firstLine = 1;
  ShowPage(screen, scheme, source, firstLine);
  for (;;) {
    platform::KeyEvent key = screen.WaitKey();
    if (LastCode(key) == platform::key::kEsc) return;
    const int lineCount = source.LineCount();
    if (lineCount > 0 && MoveForKey(key, lineCount, firstLine)) {
      ShowPage(screen, scheme, source, firstLine);
    } else {
      screen.Beep();
    }
  }
}

}  // namespace dopeview
