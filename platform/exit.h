// Ending a program from deep inside it: thrown, and caught by the program's main.
#pragma once

#include <string>

namespace platform {

struct ProgramExit {
  int status = 0;
  std::string message;  // said on the host's standard error after the screen is released, if any
};

}  // namespace platform
