// TRAJCONV.EXE: takes no arguments.
#include "platform/host/command_line.h"
#include "platform/host/host_main.h"
#include "utilities/trajconv/trajconv.h"

namespace {

constexpr platform::ProgramUsage kUsage{
    "trajconv",
    "trajconv\n"
    "trajconv --help | --version",
    "Converts the trajectory files TIRAX saved in the current directory (*.CT0-F of 51 points,\n"
    "*.ET0-F of 101) to the form of this display (DOS_ADAPTER), closing gaps in their numbers.\n"
    "The colours come from TIRAX.EXE there. Keys: a file's number chooses it, Y or N answer;\n"
    "Esc quits.\n"};

}  // namespace

int main(int argc, char** argv) {
  if (auto status = platform::DosProgramOption(argc, argv, kUsage)) return *status;
  return platform::RunOnHost(
      argc, argv, [](platform::Machine& machine, const std::vector<std::string>&) -> int {
        trajconv::RunTrajconv(machine);
      });
}
