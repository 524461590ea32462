// doscmd: the command interpreter. With no command line it is at its prompt in this terminal
// (line editing and history; Esc and Ctrl-C drop the line, EXIT or Ctrl-D leaves); `doscmd /K LINE`
// runs LINE first and stays; `doscmd LINE` or `doscmd /C LINE` runs one command line as
// COMMAND.COM /C runs it, e.g. `doscmd DIR /B *.R*`. The drives and devices come from the same
// host settings as the programs' (DOS_DRIVE_C ...); output is the standard output (CP437 turned
// into UTF-8), messages the standard error.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios/console_text.h"
#include "platform/bios/cp437.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/ending_signals.h"
#include "platform/dos/environment.h"
#include "platform/host/command_line.h"
#include "platform/programs/doscmd/line_reader.h"
#include "platform/shell/prompt.h"

namespace {

constexpr platform::ProgramUsage kUsage{
    "doscmd",
    "doscmd\n"
    "doscmd /K COMMAND [ARGUMENTS...]\n"
    "doscmd [/C] COMMAND [ARGUMENTS...]\n"
    "doscmd --help | --version",
    "The DOS command interpreter, against the drives the host settings map (DOS_DRIVE_C ...).\n"
    "Alone it waits at its prompt (C:\\>) for command lines: HELP lists the commands, any other\n"
    "word runs the program it names, Up and Down recall earlier lines, F1 and F3 copy the last\n"
    "one, Esc or Ctrl-C drops the line, EXIT or Ctrl-D leaves. /K runs COMMAND first and stays at the prompt; with /C or none it\n"
    "runs the one command line and ends. Quote wildcards and redirections for the shell:\n"
    "  doscmd DIR /B '*.R*'\n"};

// Each stream shows the console's output as the PC's console would; its line goes on from one
// write to the next.
platform::ConsoleTextStream& StreamText(FILE* stream) {
  static platform::ConsoleTextStream out(isatty(STDOUT_FILENO) != 0);
  static platform::ConsoleTextStream err(isatty(STDERR_FILENO) != 0);
  return stream == stderr ? err : out;
}

void Emit(FILE* stream, std::string_view cp437) {
  const std::string utf8 = StreamText(stream).Convert(cp437);
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
  std::fflush(stream);
}

// One session for every way in: the line given (from /C, /K or the command line) if any, then,
// at the prompt, lines from the terminal or standard input until EXIT or the end of input.
int RunSession(platform::DosFs& dos, platform::Environment& env, const std::string& first,
               bool stay) {
  auto out = [](std::string_view text) { Emit(stdout, text); };
  auto err = [](std::string_view text) { Emit(stderr, text); };
  platform::shell::PromptSession prompt(dos, env, nullptr, out, err);
  platform::shell::Session& session = prompt.session();
  platform::doscmd::LineReader reader;
  session.clearScreen = [&reader] { reader.ClearScreen(); };
  session.readKey = [&reader] { return reader.ReadKey(); };
  session.readAnswer = [&reader] { return reader.ReadAnswer(); };
  session.interrupted = [&reader] { return reader.Interrupted(); };
  if (!first.empty() && !prompt.RunLine(first)) return 0;
  if (!stay) return prompt.status();
  for (;;) {
    std::fputs("\n", stdout);
    StreamText(stdout).StartLine();
    StreamText(stderr).StartLine();
    // At a terminal the prompt's ANSI colours ($E[...m) work, as they did with ANSI.SYS.
    const std::string text = prompt.PromptText();
    std::optional<std::string> line =
        reader.ReadLine(isatty(STDOUT_FILENO)
                            ? platform::doscmd::PromptForTerminal(text, platform::ConsoleTextToHost)
                            : platform::ConsoleTextToHost(text));
    if (!line) break;
    if (!prompt.RunLine(platform::Utf8ToCp437(*line))) break;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = platform::HostToolOption(argc, argv, kUsage)) return *status;
  // DOS switches are /X; an argument in the host's --long form before the command is a mistake.
  if (argc >= 2 && std::string_view(argv[1]).starts_with("--"))
    return platform::UsageError(kUsage, std::string("unknown option ") + argv[1]);
  int first = 1;
  bool stay = argc < 2;
  if (argc >= 2 && (std::string_view(argv[1]) == "/K" || std::string_view(argv[1]) == "/k")) {
    stay = true;
    first = 2;
  } else if (argc >= 2 &&
             (std::string_view(argv[1]) == "/C" || std::string_view(argv[1]) == "/c")) {
    first = 2;
  }
  std::string line;
  for (int i = first; i < argc; ++i)
    line += (i > first ? " " : "") + platform::Utf8ToCp437(argv[i]);
  if (!stay && line.empty()) return platform::UsageError(kUsage, "no command given after /C");
  // Before the prompt's line reader takes Ctrl-C for its own.
  platform::ending::CatchEndingSignals();
  platform::Environment env = platform::Environment::FromHost();
  std::string cwd = platform::HostWorkingDirectory();
  std::vector<std::string> errors;
  const platform::HostSettings settings =
      platform::ParseHostSettings(env, cwd.empty() ? "." : cwd, &errors);
  for (const std::string& error : errors) std::fprintf(stderr, "doscmd: %s\n", error.c_str());
  if (!errors.empty()) return 2;
  platform::DosFs dos = platform::DosFs::FromHost(settings, env);
  dos.devices().SetConsole([](std::string_view text) { Emit(stdout, text); });
  return RunSession(dos, env, line, stay);
}
