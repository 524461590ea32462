// The viewer's prompt lines as the shipped message table holds them (lines 0 to 6), for the tests
// and the benchmark that run the viewer without a script image.
#pragma once

#include <array>
#include <string>

namespace console {

inline constexpr std::array<const char*, 7> kViewerPrompts = {
    " Press: ESC - return, F8 - print file, F4 - search for text.",
    " Press: PgDn - next page, ESC - return, F4 - search, F8 - print",
    " Press: PgUp - previous page, ESC - return, F4 - search, F8 - print",
    " Press: PgUp/PgDn - previous/next page, ESC - return, F8 - print",
    " Please select a printer port:  A=LPT1  B=LPT2  C=LPT3  D=COM1  E=COM2",
    " Enter text to search for: ------------------------------",
    " Press a key to continue display of search results, ESC to stop",
};

// Line index of the message table: a prompt for 0 to 6, empty for any other.
inline std::string ViewerPrompt(int index) {
  return index >= 0 && index < static_cast<int>(kViewerPrompts.size()) ? kViewerPrompts[index] : "";
}

}  // namespace console
