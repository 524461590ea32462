// COMMAND.COM: our own small command interpreter, and running programs through it. A program
// named COMMAND.COM is this interpreter, a batch file is run line by line by it, and any other
// program is started on the host (platform/dos/exec.h).
#pragma once

#include <string_view>

#include "platform/dos/exec.h"

namespace platform {

class Machine;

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

// Runs one command line as COMMAND.COM /C does: the built-in commands (COPY, TYPE, DEL (ERASE),
// REN (RENAME), MD (MKDIR), RD (RMDIR), CD (CHDIR), DIR (/B), ECHO, REM), a drive change (D:),
// and > / >> redirection (NUL included); anything else runs the named program or says "Bad
// command or file name". Returns 0, or 1 when the command failed.
int RunCommandLine(const ExecContext& context, std::string_view line);

}  // namespace platform
