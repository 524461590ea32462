// main for a DOS program on the host: builds the machine over the terminal, or headless over a key
// script when DOS_KEYS is set, runs the program, and releases everything on every way out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform {

// The program gets its arguments in CP437 (argv[0] left out) and returns its exit status; it may
// also end by throwing ProgramExit.
using DosProgram = std::function<int(Machine&, const std::vector<std::string>& args)>;

int RunOnHost(int argc, char** argv, const DosProgram& program);

// The host's local date and time.
DateTime HostNow();

}  // namespace platform
