// The one yes/no question both utilities ask: the prompt, " ([Y] or N)", then one accepted key.
#pragma once

#include <cstdint>
#include <string_view>

#include "utilities/common/basic_screen.h"

namespace utilities {

constexpr int kYes = -1;
constexpr int kNo = 0;

// Writes at the cursor, without line ends: prompt and " (" in normalColour, "[Y]" in
// highlightColour, " or N)" in normalColour, all on backgroundColour. Waits, with the cursor
// hidden, for Y, N (either case) or Enter, which counts as Y; other keys are refused, with a beep
// when beepOnInvalid. Returns kYes (-1) or kNo (0); nothing is echoed.
int AskYesNo(BasicScreen& screen, std::string_view prompt, int16_t normalColour,
             int16_t backgroundColour, int16_t highlightColour, bool beepOnInvalid);

}  // namespace utilities
