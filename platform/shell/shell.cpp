#include "platform/shell/shell.h"

#include "platform/dos/dos_emulator.h"
#include "platform/dos/file_head.h"
#include "platform/dos/read_handle.h"
#include "platform/machine.h"
#include "platform/shell/commands.h"
#include "platform/shell/interpreter.h"
#include "platform/shell/parsing.h"

namespace platform {
namespace shell {
namespace {

// What a file found as a program is, by its first bytes: one the host runs, a DOS executable, or
// no program at all.
enum class ProgramKind { kHost, kDos, kNone };

ProgramKind KindOfProgram(DosFs& dos, const std::string& dosPath) {
  const std::string head = FileHead(dos, dosPath, 4).value_or("");
  if (head.starts_with("\x7f" "ELF") || head.starts_with("#!")) return ProgramKind::kHost;
  // A .COM file has no header: anything in one is taken for DOS code.
  if (!head.empty() && IsDosExecutable(dosPath, head)) return ProgramKind::kDos;
  return ProgramKind::kNone;
}

// Only .COM, .EXE and .BAT files are programs to the interpreter (or a name without extension,
// which is looked for as those).
bool NamesAProgram(std::string_view program) {
  std::string_view dir, name;
  SplitDosPath(program, &dir, &name);
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return !name.empty();
  const std::string ext = AsciiUpper(name.substr(dot));
  return ext == ".COM" || ext == ".EXE" || ext == ".BAT";
}

// A program the line names, started with its tail; the DOS error is told as the interpreter
// tells it.
int RunNamedProgram(Interpreter& shell, std::string_view cmd) {
  size_t programEnd = cmd.find_first_of(" \t/");
  std::string program(cmd.substr(0, programEnd));
  std::string tail(programEnd == std::string_view::npos ? "" : cmd.substr(programEnd));
  Session& session = shell.session;
  if (!NamesAProgram(program)) {
    shell.Complain("Bad command or file name");
    return 1;
  }
  // The program's output goes where this line's goes.
  const Sink sessionOut = session.out;
  session.out = shell.out;
  std::string inputPath;  // what "<" or a pipe gives it as its standard input
  if (shell.input && shell.dos.HostPathOf(*shell.input, &inputPath) != kDosOk) inputPath.clear();
  int exitCode = 0;
  const int e = session.Start(program, tail, &exitCode,
                              shell.redirectHost ? &*shell.redirectHost : nullptr, &inputPath);
  session.out = sessionOut;
  if (e == kDosOk) {
    session.errorLevel = exitCode;
    return exitCode;
  }
  if (e == kDosNotEnoughMemory) {
    shell.Complain("Insufficient memory");
    return 1;
  }
  std::string hostPath, dosPath;
  const bool found = FindProgram(shell.dos, session.env, program, &hostPath, &dosPath) == kDosOk;
  const ProgramKind kind = found ? KindOfProgram(shell.dos, dosPath) : ProgramKind::kNone;
  if (found && AsciiUpper(dosPath).ends_with(".BAT") && kind != ProgramKind::kHost) {
    shell.Complain("Batch file missing");  // there, but it could not be read
  } else if (kind == ProgramKind::kDos) {
    std::string_view dir, name;
    SplitDosPath(dosPath, &dir, &name);
    shell.Complain(CannotRunMessage(AsciiUpper(name), ChooseEmulator(EmulatorHostOf(session.env))));
  } else if (kind == ProgramKind::kHost && e == kDosAccessDenied) {
    shell.Complain("Access denied");  // a host program without leave to run
  } else {
    shell.Complain("Bad command or file name");
  }
  return 1;
}

// Sends the line's output to the redirection's target from now on: 0 with *handle open, or 1
// after a message. A host program's output goes to the target's host file (or through the
// device's handle).
int Redirect(Interpreter& shell, const std::string& target, bool append, int* handle) {
  DosFs& dos = shell.dos;
  if (target.empty()) {
    shell.Complain("Syntax error");
    return 1;
  }
  int e = append ? dos.Open(target, DosAccess::kWrite, handle) : kDosFileNotFound;
  if (e == kDosOk) {
    // An open file's end is always there to seek to.
    static_cast<void>(dos.Seek(*handle, 0, DosSeekFrom::kEnd, nullptr));
  } else if (e != kDosFileNotFound || dos.Create(target, handle) != kDosOk) {
    // Only a file that is not there is made: one that failed to open may hold the user's lines.
    shell.Complain("File creation error");
    return 1;
  }
  std::string host;
  if (DeviceFromName(target.substr(target.find_last_of("\\:") + 1)) == DosDevice::kNul)
    shell.redirectHost = "/dev/null";
  else if (dos.IsDevice(*handle))
    shell.redirectHost = std::string();  // through the device's handle
  else if (dos.HostPathOf(target, &host) == kDosOk)
    shell.redirectHost = host;
  shell.out = [&dos, h = *handle](std::string_view text) {
    size_t done;
    // Output that does not go in is not the command's failure.
    static_cast<void>(dos.Write(h, text.data(), text.size(), &done));
  };
  return 0;
}

}  // namespace

bool Interpreter::StopOnInterrupt() const {
  if (!session.Interrupted()) return false;
  out("^C\r\n");
  session.NoteInterrupt();
  return true;
}

bool Interpreter::IsDirectory(std::string_view path) {
  uint8_t attr = 0;
  return dos.GetAttributes(path, &attr) == kDosOk && (attr & kAttrDirectory);
}

bool Interpreter::Expand(std::string_view pattern, std::string* dir,
                         std::vector<std::string>* names) {
  std::string s(pattern);
  if (!HasWildcards(s) && IsDirectory(s)) s = JoinPath(s, "*.*");
  std::string_view d, n;
  SplitDosPath(s, &d, &n);
  *dir = std::string(d);
  names->clear();
  if (!HasWildcards(n)) {
    names->emplace_back(AsciiUpper(n));
    return true;
  }
  DosSearch search;
  DosDirEntry e;
  for (int r = dos.FindFirst(s, 0, &search, &e); r == kDosOk; r = dos.FindNext(&search, &e))
    names->push_back(e.name);
  return !names->empty();
}

int Interpreter::Run(std::string_view rawLine) {
  if (HasPipe(rawLine)) return RunPipeline(*this, rawLine);
  return RunCommand(rawLine, nullptr);
}

int Interpreter::RunCommand(std::string_view rawLine, const std::string* pipeOutput) {
  std::string line(Trim(rawLine));
  // "@" keeps a batch line from being shown; typed at the prompt it does nothing.
  if (!line.empty() && line[0] == '@') line = std::string(Trim(std::string_view(line).substr(1)));
  std::string target, redirectTo, inputFrom;
  bool append = false, redirected = false;
  while (TakeRedirection(&line, &target, &append)) {
    redirectTo = target;
    redirected = true;
  }
  if (TakeInputRedirection(&line, &inputFrom)) {
    if (inputFrom.empty()) {
      Complain("Syntax error");
      return 1;
    }
    if (ReadHandle(dos).Open(inputFrom) != kDosOk) {  // only tried: the command opens it
      Complain("File not found");
      return 1;
    }
    input = inputFrom;
  }
  if (!redirected && pipeOutput) {
    redirectTo = *pipeOutput;
    append = false;
    redirected = true;
  }
  int handle = -1;
  if (redirected && Redirect(*this, redirectTo, append, &handle) != 0) return 1;
  std::string_view cmd = Trim(line);
  std::string word;
  CommandArgs args;
  SplitCommandWord(cmd, &word, &args.rest);
  args.words = Words(args.rest, &args.switches);
  int result = 0;
  if (cmd.empty()) {
    result = 0;
  } else if (word.size() == 2 && word[1] == ':' && Trim(args.rest).empty()) {
    if (dos.SelectDrive(word[0] - 'A' + 1) != kDosOk) {
      Complain("Invalid drive specification");
      result = 1;
    }
  } else if (const Command* command = FindCommand(word)) {
    // A switch the command does not know stops it before it changes anything.
    if (std::string bad; !command->ownSwitches && !KnownSwitches(*command, args.switches, &bad)) {
      Complain("Invalid switch - " + bad);
      result = 1;
    } else {
      result = command->run(*this, args);
    }
  } else {
    result = RunNamedProgram(*this, cmd);
  }
  // Nor is a close that fails: the command's result stands.
  if (handle >= 0) static_cast<void>(dos.Close(handle));
  return result;
}

}  // namespace shell

int RunCommandLine(const ExecContext& context, std::string_view line) {
  shell::Session session(context);
  return session.Run(line);
}

int RunProgram(const ExecContext& context, std::string_view program, std::string_view tail,
               int* exitCode) {
  shell::Session session(context);
  return session.Start(program, tail, exitCode);
}

int RunProgram(Machine& machine, std::string_view program, std::string_view tail, int* exitCode) {
  if (machine.programRunner) return machine.programRunner(program, tail, exitCode);
  ExecContext context{machine.dos,
                      machine.env,
                      &machine.backend,
                      [&machine](std::string_view text) { machine.console.Write(text); },
                      {}};
  if (machine.commandFailed) {
    context.failed = machine.commandFailed;
    context.errors = [](std::string_view) {};
  }
  return RunProgram(context, program, tail, exitCode);
}

}  // namespace platform
