// keycodes: shows the DOS codes of the keys pressed, one key a line, so that a user can see what
// their terminal sends. Esc twice in a row ends it.
#pragma once

#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform::keycodes {

int RunKeycodes(Machine& machine, const std::vector<std::string>& args);

}  // namespace platform::keycodes
