/*
 * Starts keycodes on the host terminal once its command line is settled. Options come first, or
 * --help would be refused as an argument; the refusal matters because RunKeycodes ignores what it
 * is passed.
 */
#include "platform/host/command_line.h"
#include "platform/host/host_main.h"
#include "platform/programs/keycodes/keycodes.h"

namespace {

constexpr platform::ProgramUsage kUsage{
    "keycodes",
    "keycodes\n"
    "keycodes --help | --version",
    "Shows the DOS key codes each key of this terminal arrives as, with charts of the code page\n"
    "437 glyphs and the sixteen PC colours. Esc twice in a row ends it.\n"};

}  // namespace

int main(int argc, char** argv) {
  if (auto status = platform::HostToolOption(argc, argv, kUsage)) return *status;
  if (argc > 1) return platform::UsageError(kUsage, std::string("takes no arguments: ") + argv[1]);
  return platform::RunOnHost(argc, argv, platform::keycodes::RunKeycodes);
}
