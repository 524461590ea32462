// Running programs with a DOS command tail, and COMMAND.COM: our own small command interpreter.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/environment.h"

namespace platform {

class Machine;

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
};

// Runs a program and waits for it. program is a DOS path; without a directory it is looked for in
// the current directory and then in the DOS directories of PATH, without an extension as .COM,
// .EXE and .BAT. A program named COMMAND.COM, wherever it is said to be, is our interpreter: its
// tail "/C command line" runs that line. A host program runs with the tail split into arguments,
// in the host directory of the current DOS directory, with the terminal handed over. Returns 0
// when it ran (its exit status in *exitCode, may be null), else the DOS error: 2 not found,
// 3 path not found, 5 not executable, 8 out of memory, 11 not a program.
int RunProgram(const ExecContext& context, std::string_view program, std::string_view tail,
               int* exitCode = nullptr);
// The same for one program's machine: output to its console, its backend, environment and drives.
int RunProgram(Machine& machine, std::string_view program, std::string_view tail,
               int* exitCode = nullptr);

// Runs one command line as COMMAND.COM /C does: COPY, TYPE, DEL (ERASE), REN (RENAME), MD
// (MKDIR), CD (CHDIR), DIR (/B), ECHO, a drive change (D:), and > / >> redirection (NUL
// included); anything else runs the named program or says "Bad command or file name". Returns 0,
// or 1 when the command failed.
int RunCommandLine(const ExecContext& context, std::string_view line);

// A DOS command tail split into arguments as DOS programs split it: at blanks and tabs, with
// double quotes grouping and removed.
std::vector<std::string> SplitCommandTail(std::string_view tail);

}  // namespace platform
