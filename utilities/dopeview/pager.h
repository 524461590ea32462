// The viewer's page window: ten data lines of the chosen table on rows 14 to 24, moved by the
// paging keys.
#pragma once

#include <string>

#include "utilities/common/basic_screen.h"
#include "utilities/common/colour_scheme.h"

namespace dopeview {

// The data lines of a table, numbered from 1.
class PageSource {
 public:
  virtual ~PageSource() = default;
  virtual int LineCount() const = 0;
  virtual std::string Line(int number) = 0;
};

constexpr int kPageTop = 14;
constexpr int kPageBottom = 24;
constexpr int kPageLines = 10;

// The first line a page may start with: 1 for tables of 9 lines or fewer, otherwise firstLine
// kept between 1 and lineCount - 9, so the last page still holds ten lines.
int ClampFirstLine(int firstLine, int lineCount);

// Clamps firstLine and shows the page from it: marked lines in highlight, others in normal, each
// followed by a blank and a line end. The window is blanked first so that nothing of a longer
// line of the page before stays behind.
void ShowPage(utilities::BasicScreen& screen, const utilities::ColourScheme& scheme,
              PageSource& source, int& firstLine);

// What a key does to firstLine: Home, Up, PgUp, End, Down and PgDn move (the capital letters
// G, H, I, O, P and Q, whose codes are those scan codes, move alike). False for every other key.
bool MoveForKey(const platform::KeyEvent& key, int lineCount, int& firstLine);

// Shows the first page and follows the keys until Esc; keys that do not move, and every movement
// key in a table without data lines, sound the speaker. The text window must be the page window.
void PageThroughTable(utilities::BasicScreen& screen, const utilities::ColourScheme& scheme,
                      PageSource& source);

}  // namespace dopeview
