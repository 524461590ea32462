#include "platform/host/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/bios/cp437.h"

namespace platform {
namespace {

constexpr std::string_view kHostSettings =
    "Host settings (environment variables):\n"
    "  DOS_DRIVE_A .. DOS_DRIVE_Z  host directory that is the drive's root; C: is ~/dos/c unless\n"
    "                              DOS_DRIVE_C names another\n"
    "  DOS_LABEL_A .. DOS_LABEL_Z  volume label of the drive\n"
    "  DOS_VERSION                 DOS version reported, e.g. 3.30 (default 6.22)\n"
    "  DOS_LPT1 .. DOS_LPT3, DOS_COM1, DOS_COM2\n"
    "                              |command pipes the port to a command, else a file appended to\n"
    "                              (LPT1: |lp when lp is installed, else ~/dos/lpt1.txt)\n"
    "  DOS_VIDEO_MODE              BIOS video mode: 3 colour, 7 monochrome\n"
    "  DOS_ADAPTER                 MDA, CGA, EGA, EGA-OLD, VGA, VGA-MONO, MCGA or PGA\n"
    "  DOS_PATH                    the DOS programs' PATH: DOS directories, ; between them (the\n"
    "                              host's PATH stays the host's)\n"
    "  COMSPEC                     the command interpreter, as on DOS\n"
    "  DOS_EMULATOR                runs real DOS programs: dosbox unless it names another\n"
    "                              command, or off\n"
    "Headless runs (no terminal, virtual time):\n"
    "  DOS_KEYS                    key-script file: text typed as it stands, <Enter> <Esc> <Up>\n"
    "                              <F4> ... name keys, << is <; exit status 3 when used up\n"
    "  DOS_SCREEN                  file each screen is appended to, before each key and at the "
    "end\n"
    "  DOS_TIME                    where virtual time starts, e.g. \"2026-12-20 14:30:00\"\n";

void Write(FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

std::optional<int> Answer(const ProgramUsage& usage, const char* argument, bool dos) {
  if (std::strcmp(argument, "--help") == 0) {
    std::string text = UsageText(usage);
    if (dos) text += kHostSettings;
    Write(stdout, text);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (std::strcmp(argument, "--version") == 0) {
    std::printf("%.*s (TIRAX companion programs) %s\n", static_cast<int>(usage.name.size()),
                usage.name.data(), TIRAX_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  return std::nullopt;
}

}  // namespace

std::string UsageText(const ProgramUsage& usage) {
  std::string text;
  std::string_view rest = usage.synopsis;
  bool first = true;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    text += first ? "usage: " : "       ";
    text += rest.substr(0, end);
    text += '\n';
    first = false;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  text += usage.details;
  return text;
}

int UsageError(const ProgramUsage& usage, std::string_view message) {
  std::string text(usage.name);
  text += ": ";
  // The message repeats what was typed: an argument's control bytes come back escaped.
  text += EscapeControls(message);
  text += '\n';
  text += UsageText(usage);
  Write(stderr, text);
  return 2;
}

std::optional<int> HostToolOption(int argc, char** argv, const ProgramUsage& usage) {
  if (argc < 2) return std::nullopt;
  return Answer(usage, argv[1], false);
}

std::optional<int> RefuseLongOptions(int argc, char** argv, const ProgramUsage& usage) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg.starts_with("--")) return UsageError(usage, "unknown option " + std::string(arg));
  }
  return std::nullopt;
}

int GetoptError(const ProgramUsage& usage, int result, int option) {
  const std::string name = option > ' ' && option < 127 ? std::string(1, static_cast<char>(option))
                                                        : std::to_string(option);
  return UsageError(
      usage, result == ':' ? "option -" + name + " needs a value" : "unknown option -" + name);
}

std::optional<int> DosProgramOption(int argc, char** argv, const ProgramUsage& usage) {
  if (argc != 2) return std::nullopt;
  return Answer(usage, argv[1], true);
}

}  // namespace platform
