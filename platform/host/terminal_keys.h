// What ncurses' get_wch returns, decoded as the PC keyboard's DOS key codes.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/bios/backend.h"

namespace platform {

// One result of ncurses' get_wch (isFunctionKey: it returned KEY_CODE_YES) as a DOS key; nullopt
// for what has no DOS code.
std::optional<KeyEvent> DosKeyFromCurses(bool isFunctionKey, uint32_t code);

}  // namespace platform
