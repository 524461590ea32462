// doscmd: runs one command line against the mapped drives as COMMAND.COM /C runs it, e.g.
// `doscmd DIR /B *.R*` shows the files DOS sees, one bare name a line. The drives and devices
// come from the same host settings as the programs' (DOS_DRIVE_C ...); output is the standard
// output (CP437 turned into UTF-8), messages the standard error.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios/cp437.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/environment.h"
#include "platform/host/command_line.h"
#include "platform/shell/shell.h"

namespace {

constexpr platform::ProgramUsage kUsage{
    "doscmd",
    "doscmd COMMAND [ARGUMENTS...]\n"
    "doscmd --help | --version",
    "Runs one command line as the DOS command interpreter would, against the drives the host\n"
    "settings map (DOS_DRIVE_C ...): DIR, COPY, TYPE, DEL, REN, MD, CD, ECHO, > and >>; any\n"
    "other command runs the named program. Quote wildcards and redirections for the shell:\n"
    "  doscmd DIR /B '*.R*'\n"};

void Emit(FILE* stream, std::string_view cp437) {
  std::string text;
  for (char c : cp437)
    if (c != '\r') text += c;  // the host's lines end in LF alone
  std::string utf8 = platform::Cp437TextToUtf8(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
  std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = platform::HostToolOption(argc, argv, kUsage)) return *status;
  if (argc < 2) return platform::UsageError(kUsage, "no command given");
  // DOS switches are /X; an argument in the host's --long form before the command is a mistake.
  if (std::string_view(argv[1]).starts_with("--"))
    return platform::UsageError(kUsage, std::string("unknown option ") + argv[1]);
  std::string line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + platform::Utf8ToCp437(argv[i]);
  platform::Environment env = platform::Environment::FromHost();
  std::string cwd = platform::HostWorkingDirectory();
  std::vector<std::string> errors;
  const platform::HostSettings settings =
      platform::ParseHostSettings(env, cwd.empty() ? "." : cwd, &errors);
  for (const std::string& error : errors) std::fprintf(stderr, "doscmd: %s\n", error.c_str());
  if (!errors.empty()) return 2;
  platform::DosFs dos = platform::DosFs::FromHost(settings, env);
  auto out = [](std::string_view text) { Emit(stdout, text); };
  auto err = [](std::string_view text) { Emit(stderr, text); };
  dos.devices().SetConsole(out);
  platform::ExecContext context{dos, env, nullptr, out, err};
  return platform::RunCommandLine(context, line);
}
