// TRAJCONV: translates TIRAX's trajectory graphics files into the form of this machine's display
// adapter, CGA (51 points) or EGA (101 points).
#pragma once

#include "platform/machine.h"
#include "utilities/common/colour_scheme.h"

namespace trajconv {

// The colours when TIRAX.EXE is not in the current directory.
constexpr utilities::ColourScheme kBuiltInColours{15, 10, 7, 1, 7};

// The whole program; it ends by throwing platform::ProgramExit (status 0, or 1 after a report of
// a failing file operation or a damaged source).
[[noreturn]] void RunTrajconv(platform::Machine& machine);

}  // namespace trajconv
