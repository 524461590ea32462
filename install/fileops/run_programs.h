// Running other programs for the installer and waiting for them: a program file started
// directly (RUN), or a command line handed to the command interpreter on the boot drive (SHELL).
// A program that cannot be started is reported with the choice to try again or to quit.
#pragma once

#include <string>
#include <string_view>

#include "install/console/error_dialog.h"
#include "platform/machine.h"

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

// The error a failed start is shown with: ErrorOutOfMemory for kDosNotEnoughMemory,
// ErrorProgramNotFound for kDosFileNotFound and kDosPathNotFound, any other code as it is.
int StartErrorFor(int dosError);

// Runs the command and waits for its end; the terminal is handed over to the program and taken
// back. Through the interpreter, the one in bootDrive's root ("C:\\") runs it. A program that
// cannot be started brings up its error: retry starts it again, any other choice ends the
// installation. So does a command line the interpreter could not carry out, with the error of its
// first failure (2 for a missing file, 160 for a printer that failed) and the file or device's
// name; its messages are not written over the installer's screen. The exit code of a program is
// not looked at.
void RunProgram(platform::Machine& machine, console::ErrorDialog& errors, std::string_view command,
                bool throughInterpreter, std::string_view bootDrive);

// A value as it may go into a command line: without "<", ">" and "|", so that what the user typed
// cannot redirect or pipe the command.
std::string WithoutRedirection(std::string value);

}  // namespace fileops
