#include "platform/shell/shell.h"

#include <fstream>

#include "platform/machine.h"
#include "platform/shell/commands.h"
#include "platform/shell/interpreter.h"
#include "platform/shell/parsing.h"

namespace platform {
namespace shell {
namespace {

bool IsInterpreter(std::string_view program) {
  std::string_view dir, name;
  SplitDosPath(Trim(program), &dir, &name);
  std::string n = Upper(name);
  return n == "COMMAND.COM" || n == "COMMAND";
}

// A program the line names, started with its tail; the DOS error is told as the interpreter
// tells it.
int RunNamedProgram(Interpreter& shell, std::string_view cmd) {
  size_t programEnd = cmd.find_first_of(" \t/");
  std::string program(cmd.substr(0, programEnd));
  std::string tail(programEnd == std::string_view::npos ? "" : cmd.substr(programEnd));
  ExecContext child = shell.context;
  child.output = shell.out;
  child.errors = shell.err;
  if (shell.input && shell.dos.HostPathOf(*shell.input, &child.inputPath) != kDosOk)
    child.inputPath.clear();
  int exitCode = 0;
  int e =
      Start(child, program, tail, &exitCode, shell.redirectHost ? &*shell.redirectHost : nullptr);
  if (e == kDosFileNotFound || e == kDosPathNotFound) {
    shell.Complain("Bad command or file name");
    return 1;
  }
  if (e == kDosNotEnoughMemory) {
    shell.Complain("Insufficient memory");
    return 1;
  }
  if (e == kDosBadFormat) {
    // A real DOS executable (or anything else the host cannot start) found under the name.
    std::string hostPath, dosPath;
    FindProgram(shell.dos, shell.context.env, program, &hostPath, &dosPath);
    std::string_view dir, name;
    SplitDosPath(dosPath.empty() ? program : dosPath, &dir, &name);
    shell.Complain(Upper(name) + " is a DOS program; it cannot run here");
    return 1;
  }
  if (e) {
    shell.Complain("Access denied");
    return 1;
  }
  return exitCode;
}

// Sends the interpreter's output to the redirection's target from now on: 0 with *handle open,
// or 1 after a message. A host program's output goes to the target's host file (or through the
// device's handle).
int Redirect(Interpreter& shell, const std::string& target, bool append, int* handle) {
  DosFs& dos = shell.dos;
  if (target.empty()) {
    shell.Complain("Syntax error");
    return 1;
  }
  int e = append ? dos.Open(target, DosAccess::kWrite, handle) : kDosFileNotFound;
  if (e == kDosOk) {
    dos.Seek(*handle, 0, DosSeekFrom::kEnd, nullptr);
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
    dos.Write(h, text.data(), text.size(), &done);
  };
  return 0;
}

}  // namespace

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
    names->emplace_back(Upper(n));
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
  std::string target, redirectTo, inputFrom;
  bool append = false, redirected = false;
  while (TakeRedirection(&line, &target, &append)) {
    redirectTo = target;
    redirected = true;
  }
  if (TakeInputRedirection(&line, &inputFrom)) {
    int h;
    if (inputFrom.empty()) {
      Complain("Syntax error");
      return 1;
    }
    if (dos.Open(inputFrom, DosAccess::kRead, &h) != kDosOk) {
      Complain("File not found");
      return 1;
    }
    dos.Close(h);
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
    result = command->run(*this, args);
  } else {
    result = RunNamedProgram(*this, cmd);
  }
  if (handle >= 0) dos.Close(handle);
  return result;
}

int Start(const ExecContext& context, std::string_view program, std::string_view tail,
          int* exitCode, const std::string* stdoutPath) {
  program = Trim(program);
  if (IsInterpreter(program)) {
    std::string_view t = TrimLeft(tail);
    int status = 0;
    if (t.size() >= 2 && t[0] == '/' && (t[1] == 'C' || t[1] == 'c'))
      status = RunCommandLine(context, t.substr(2));
    if (exitCode) *exitCode = status;
    return kDosOk;
  }
  std::string hostPath, dosPath;
  if (int e = FindProgram(context.dos, context.env, program, &hostPath, &dosPath)) return e;
  if (Upper(dosPath).ends_with(".BAT")) {
    std::ifstream in(hostPath, std::ios::binary);
    char head[2] = {0, 0};
    in.read(head, 2);
    if (!(head[0] == '#' && head[1] == '!'))
      return RunBatch(context, hostPath, dosPath, tail, exitCode);
  }
  return StartHostProgram(context, hostPath, tail, exitCode, stdoutPath);
}

}  // namespace shell

int RunCommandLine(const ExecContext& context, std::string_view line) {
  shell::Sink discard = [](std::string_view) {};
  shell::Interpreter interpreter{
      context, context.dos, context.output ? context.output : discard,
      context.errors ? context.errors : (context.output ? context.output : discard), std::nullopt};
  interpreter.environment = context.environment;
  interpreter.readKey = context.readKey;
  if (context.clearScreen)
    interpreter.clearScreen = [&context](std::string_view) { context.clearScreen(); };
  return interpreter.Run(line);
}

int RunProgram(const ExecContext& context, std::string_view program, std::string_view tail,
               int* exitCode) {
  return shell::Start(context, program, tail, exitCode, nullptr);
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
