// Starting programs: finding a program as DOS does, and running a host program with a DOS command
// tail. The command interpreter (COMMAND.COM, batch files) sits above, in platform/shell.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios/backend.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/environment.h"

namespace platform {

// What a program run needs: the drives, the environment the child inherits, the backend whose
// terminal is handed over while a host program runs (may be null), and where the interpreter's
// output goes when it is not redirected (the screen, or doscmd's standard output).
struct ExecContext {
  DosFs& dos;
  const Environment& env;
  Backend* backend = nullptr;
  std::function<void(std::string_view)> output;
  // Where the interpreter's messages go ("File not found - X"); redirection does not take them.
  // Unset: output.
  std::function<void(std::string_view)> errors;
  // At the DOS prompt: env itself, for SET, PATH and PROMPT to change (also from a batch file),
  // and where PAUSE takes its key. Null and unset for a single command line.
  Environment* environment = nullptr;
  std::function<int()> readKey = {};
  // At the DOS prompt: how CLS clears the screen, also from a batch file. Unset: CLS does nothing.
  std::function<void()> clearScreen = {};
  // True when Ctrl-C has been pressed at the prompt since it was last asked (asking takes the
  // press): a running batch file asks before its next line whether to end.
  std::function<bool()> interrupted = {};
  // Told when a host program started with this context was ended by Ctrl-C (its SIGINT), which
  // the prompt takes as a Ctrl-C of its own. Unset: nobody is told.
  std::function<void()> childInterrupted = {};
  // Told of each failure a command reports, with its DOS error (160 for a printer that failed)
  // and the file or device it concerns: a program that runs command lines for its own ends (the
  // installer printing) reports them its own way. Unset: only the message tells.
  std::function<void(int dosError, std::string_view name)> failed = {};
  // The host file a host program reads as its standard input (after "<", or from a pipe); empty:
  // the interpreter's own.
  std::string inputPath = {};
};

// The last name of a DOS path and the directory part before it (with its trailing backslash or
// the drive's colon; empty when there is none).
void SplitDosPath(std::string_view path, std::string_view* dir, std::string_view* name);

// Finds a program as DOS does: in the named directory, else in the current one and then in the
// DOS directories of PATH; without an extension as .COM, .EXE, .BAT. 0 with its host and DOS paths set; 2 when it is nowhere, 3 when a
// named directory is missing.
[[nodiscard]] DosCode FindProgram(DosFs& dos, const Environment& env, std::string_view program,
                                  std::string* hostPath, std::string* dosPath);

// Runs the host program at hostPath with the tail split into arguments, in the host directory of
// the current DOS directory, with the terminal handed over, and waits for it. stdoutPath (may be
// null): a host file its standard output is appended to; empty: the output goes to
// context.output (a device such as PRN, which has no host file). 0 when it ran (its exit status
// in *exitCode, may be null), else the DOS error: 5 not executable, 8 out of memory, 11 not a
// program.
[[nodiscard]] DosCode StartHostProgram(const ExecContext& context, const std::string& hostPath,
                                       std::string_view tail, int* exitCode,
                                       const std::string* stdoutPath);

// The same for a host command whose arguments are host text already (args[0] is the program's
// host path); stderrPath (may be null): a host file its standard error is appended to.
[[nodiscard]] DosCode StartHostCommand(const ExecContext& context, std::vector<std::string> args,
                                       int* exitCode, const std::string* stdoutPath,
                                       const std::string* stderrPath = nullptr);

// A DOS command tail split into arguments as DOS programs split it: at blanks and tabs, with
// double quotes grouping and removed.
std::vector<std::string> SplitCommandTail(std::string_view tail);

}  // namespace platform
