// Running other programs from the script and waiting for them: RUN starts a program file, SHELL
// hands a command line to the command interpreter on the boot drive. A program that cannot be
// started is reported with the choice to try again or to quit.
#pragma once

#include <string>
#include <string_view>

#include "install/engine/interpreter.h"

namespace fileops {

// Program paths handed to DOS hold at most 79 characters, command tails at most 126.
constexpr size_t kProgramPathLimit = 79;
constexpr size_t kParameterLimit = 126;

// What is handed to DOS for a command: the program and its parameters.
struct ProgramCall {
  std::string program;
  std::string parameters;
  bool operator==(const ProgramCall&) const = default;
};

// Through the interpreter: bootDrive + "COMMAND.COM" with "/C " and the command (leading blanks
// removed). Directly: the text before the first blank is the program, the text after it the
// parameters.
ProgramCall ProgramCallFor(std::string_view command, bool throughInterpreter,
                           std::string_view bootDrive);

// The error a failed start is shown with: 224 for DOS's 8 (out of memory), 220 for 2 and 3
// (not found), any other code as it is.
int StartErrorFor(int dosError);

// Runs the command and waits for its end; the terminal is handed over to the program and taken
// back. Through the interpreter, $BOOTDRIVE is set from COMSPEC first. A program that cannot be
// started brings up its error: retry starts it again, any other choice ends the installation.
// The program's own exit code is not looked at.
void RunProgram(engine::Engine& engine, std::string_view command, bool throughInterpreter);

// The stored variables as they go into a command line: without "<", ">" and "|", so that a value
// the user typed cannot redirect or pipe the command. The script's own text keeps them.
engine::ScriptVariables CommandLineValues(const engine::ScriptVariables& variables);

void Run(engine::Engine& engine);    // RUN
void Shell(engine::Engine& engine);  // SHELL

}  // namespace fileops
