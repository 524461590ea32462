/*
 * Starts the program: the command line is checked first, and the host is set up only when that
 * check leaves something to run, with RunDopeview then working on the machine it is given.
 */
#include "platform/host/command_line.h"
#include "platform/host/host_main.h"
#include "utilities/dopeview/dopeview.h"

namespace {

constexpr platform::ProgramUsage kUsage{
    "dopeview",
    "dopeview\n"
    "dopeview --help | --version",
    "Lists the range tables TIRAX wrote in the current directory (*.R01-R99), closes gaps in\n"
    "their numbers and pages the table you choose. The colours come from TIRAX.EXE there.\n"
    "Keys: Y or N at \"Continue?\"; a table's number and Enter shows it, 00 and Enter quits (Esc\n"
    "clears what was typed); PgUp PgDn Home End Up Down page; Esc leaves the table, then N at\n"
    "\"Read Another Table?\" quits. Too small a terminal: Ctrl-C leaves.\n"};

}  // namespace

int main(int argc, char** argv) {
  // A status means the options have settled the run, so the program ends here before RunOnHost is
  // called.
  if (auto status = platform::DosProgramOption(argc, argv, kUsage)) return *status;
  return platform::RunOnHost(argc, argv, [](platform::Machine& machine, const auto&) -> int {
    dopeview::RunDopeview(machine);
  });
}
