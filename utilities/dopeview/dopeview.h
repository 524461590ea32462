// DOPEVIEW: lists the range tables in the current directory, closes the gaps in their numbers,
// and pages through the table the user picks.
#pragma once

#include "platform/machine.h"
#include "utilities/common/colour_scheme.h"

namespace dopeview {

// The colours when TIRAX.EXE is not in the current directory.
constexpr utilities::ColourScheme kBuiltInColours{7, 15, 7, 0, 0};

// The whole program; it ends by throwing platform::ProgramExit (status 0, or 1 after a report of
// a failing file operation).
[[noreturn]] void RunDopeview(platform::Machine& machine);

}  // namespace dopeview
