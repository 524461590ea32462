// TRAJCONV.EXE: takes no arguments.
#include "platform/host/command_line.h"
#include "platform/host/host_main.h"
#include "utilities/trajconv/trajconv.h"

namespace {

constexpr platform::ProgramUsage kUsage{
    "trajconv",
    "trajconv\n"
    "trajconv --help | --version",
    "Converts the trajectory files TIRAX saved in the current directory (*.CT1 to *.CTF of 51\n"
    "points, *.ET1 to *.ETF of 101) to the form of this display (DOS_ADAPTER), closing gaps in\n"
    "their numbers. The colours come from TIRAX.EXE there. Keys: a file's number (1 to 9, A to\n"
    "F) chooses it, Y or N answer; Esc quits. Too small a terminal: Ctrl-C leaves.\n"};

}  // namespace

// When DosProgramOption returns a status, the program ends with it before RunOnHost is reached;
// otherwise the arguments go on to the host.
int main(int argc, char** argv) {
  if (auto status = platform::DosProgramOption(argc, argv, kUsage)) return *status;
  return platform::RunOnHost(
      argc, argv, [](platform::Machine& machine, const std::vector<std::string>&) -> int {
        // The lambda promises an int but needs no return statement: Run loops until the user ends
        // the program, so control does not come back here.
        trajconv::RunTrajconv(machine);
      });
}
