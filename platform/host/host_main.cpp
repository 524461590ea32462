#include "platform/host/host_main.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/bios/console_text.h"
#include "platform/bios/cp437.h"
#include "platform/dos/ending_signals.h"
#include "platform/exit.h"
#include "platform/host/headless.h"
#include "platform/host/terminal.h"

namespace platform {
namespace {

std::string ProgramName(char** argv) {
  std::string name = argv && argv[0] ? argv[0] : "program";
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The prompt that started this program goes on in the drive and directory it ends in, as DOS
// does: the program says where that is in the file the prompt named.
void TellDirectory(const Machine& machine) {
  const std::optional<std::string> file = machine.env.GetHost("DOS_DIRECTORY_FILE");
  if (!file || file->empty()) return;
  std::ofstream out(*file, std::ios::binary | std::ios::trunc);
  out << machine.dos.CurrentPath() << "\n";
}

// What a program says as it ends, on standard error once the screen is given back: each line of
// the message on a line of its own under the program's name.
void SayLastWords(const std::string& name, const std::string& message) {
  size_t start = 0;
  while (start < message.size()) {
    size_t end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    // Shown as the console shows it: a name in the message cannot reach the terminal as control.
    const std::string line = ConsoleTextToHost(std::string_view(message).substr(start, end - start));
    std::fprintf(stderr, "%s: %s\n", name.c_str(), line.c_str());
    start = end + 1;
  }
}

// Where the ports' output went on the host, then the program's own notes.
void SayHostNotes(const Machine& machine) {
  for (DosDevice port :
       {DosDevice::kLpt1, DosDevice::kLpt2, DosDevice::kLpt3, DosDevice::kCom1, DosDevice::kCom2}) {
    const std::string line = machine.dos.devices().WhereOutputWent(port);
    if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
  }
  for (const std::string& note : machine.hostNotes)
    std::fprintf(stderr, "%s\n", note.c_str());
}

int RunProgram(Machine& machine, const DosProgram& program, const std::vector<std::string>& args,
               std::string* message) {
  struct Tell {
    const Machine& machine;
    ~Tell() { TellDirectory(machine); }
  } tell{machine};
  try {
    return program(machine, args);
  } catch (const ProgramExit& e) {
    *message = e.message;
    return e.status;
  }
}

// One run of the program on backend: a program that throws ends with an internal error; leave
// puts the screen where the backend keeps it before the host's notes and the program's last words
// are said.
int RunOnBackend(Backend& backend, const std::string& name, Environment env,
                 const HostSettings& settings, const std::vector<std::string>& args,
                 const DosProgram& program, const std::function<void(Machine&)>& leave) {
  Machine machine(backend, std::move(env), settings);
  std::string message;
  int status;
  try {
    status = RunProgram(machine, program, args, &message);
  } catch (const std::exception& e) {
    message = std::string("internal error: ") + e.what();
    status = 1;
  }
  leave(machine);
  SayHostNotes(machine);
  SayLastWords(name, message);
  return status;
}

int RunHeadless(const std::string& name, Environment env, const HostSettings& settings,
                const std::vector<std::string>& args, const DosProgram& program) {
  // The settings found the script readable; what is in it is checked here, before anything is
  // drawn, and told the way a bad setting is.
  const std::string& keysPath = *settings.keysPath;
  std::ifstream in(keysPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  std::optional<std::vector<KeyEvent>> keys;
  if (in.bad() || !in.is_open())
    error = "must name a key script file that can be read";
  else
    keys = ParseKeyScript(text.str(), &error);
  if (!keys) {
    // The script's text comes back in the message: no control byte of it reaches the terminal.
    std::fprintf(stderr, "%s: %s\n", name.c_str(),
                 EscapeControls("DOS_KEYS=" + keysPath + ": " + error).c_str());
    return 2;
  }
  ScriptedBackend backend(std::move(*keys), settings.startTime.value_or(HostNow()));
  if (settings.screenPath) backend.SetDumpFile(*settings.screenPath);
  // The last screen goes to the dump also after an internal error: it shows where the program was.
  int status = RunOnBackend(backend, name, std::move(env), settings, args, program,
                            [&backend](Machine& machine) { backend.DumpScreen(machine.video); });
  // A run whose screens were not all kept did not do what it was asked to.
  if (!backend.DumpError().empty()) {
    std::fprintf(stderr, "%s: cannot write the screen dump %s (DOS_SCREEN): %s\n", name.c_str(),
                 EscapeControls(*settings.screenPath).c_str(), backend.DumpError().c_str());
    if (status == 0) status = 1;
  }
  return status;
}

int RunInTerminal(const std::string& name, Environment env, const HostSettings& settings,
                  const std::vector<std::string>& args, const DosProgram& program) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr,
                 "%s: run it in a terminal, or headless with DOS_KEYS set to a key script file\n",
                 name.c_str());
    return 2;
  }
  TerminalBackend backend;
  std::string error;
  if (!backend.Open(&error)) {
    std::fprintf(stderr, "%s: %s; run it in a terminal, or headless with DOS_KEYS set\n",
                 name.c_str(), error.c_str());
    return 2;
  }
  // The terminal is put back first, so that the messages can be read.
  return RunOnBackend(backend, name, std::move(env), settings, args, program,
                      [&backend](Machine& machine) { backend.Close(&machine.video); });
}

}  // namespace

DateTime HostNow() {
  return LocalDateTime(std::time(nullptr));
}

int RunOnHost(int argc, char** argv, const DosProgram& program) {
  ending::CatchEndingSignals();
  const std::string name = ProgramName(argv);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8ToCp437(argv[i]));
  Environment env = Environment::FromHost();
  // Every setting is checked before anything is drawn: a bad one ends the program here.
  std::vector<std::string> errors;
  const HostSettings settings = ParseHostSettings(env, HostWorkingDirectory(), &errors);
  for (const std::string& error : errors)
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
  if (!errors.empty()) return 2;
  if (settings.keysPath) return RunHeadless(name, std::move(env), settings, args, program);
  return RunInTerminal(name, std::move(env), settings, args, program);
}

}  // namespace platform
