/*
 * Prints a yes/no prompt in two colours through BasicScreen, then loops on WaitKey until a key
 * gives an answer; the normal colours and the hidden cursor stay in effect after the return.
 */
#include "utilities/common/ask_yes_no.h"
#include "platform/bios/ascii.h"

namespace utilities {

int AskYesNo(BasicScreen& screen, std::string_view prompt, int16_t normalColour,
             int16_t backgroundColour, int16_t highlightColour, bool beepOnInvalid) {
  screen.Color(normalColour, backgroundColour);
  screen.Print(prompt);
  screen.Print(" (");
  screen.Color(highlightColour, backgroundColour);
  screen.Print("[Y]");
  screen.Color(normalColour, backgroundColour);
  screen.Print(" or N)");
  for (;;) {
    screen.SetCursorVisible(false);
    platform::KeyEvent k = screen.WaitKey();
    // An extended key is refused whatever its ch holds, so arrows and function keys go straight to
    // the beep.
    if (!k.Extended()) {
      const uint8_t c = static_cast<uint8_t>(platform::AsciiUpperKey(k.ch));
      if (c == 'Y' || c == platform::key::kEnter) return kYes;
      if (c == 'N') return kNo;
    }
    if (beepOnInvalid) screen.Beep();
  }
}

}  // namespace utilities
