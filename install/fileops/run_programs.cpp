/*
 * Starts a program or an interpreter command line and turns a failure into the installer's error
 * dialog. RunProgram has ProgramCallFor split the command once, then loops: it starts that call,
 * returns on success, and otherwise shows the error and starts the same call again on retry.
 * StartErrorFor translates the code of a failed start before it is shown.
 */
#include "install/fileops/run_programs.h"

#include "platform/dos/dos_errors.h"
#include "platform/shell/shell.h"

namespace fileops {
namespace {

std::string Cut(std::string_view text, size_t limit) {
  return std::string(text.substr(0, limit));
}

}  // namespace

std::string WithoutRedirection(std::string value) {
  std::erase_if(value, [](char c) { return c == '<' || c == '>' || c == '|'; });
  return value;
}

ProgramCall ProgramCallFor(std::string_view command, bool throughInterpreter,
                           std::string_view bootDrive) {
  while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
  // The three characters of "/C " count towards the 126, so at most 123 of the command reach the
  // interpreter.
  if (throughInterpreter) {
    // The interpreter is always COMMAND.COM in the boot drive's root, whatever COMSPEC names.
    return {Cut(std::string(bootDrive) + "COMMAND.COM", kProgramPathLimit),
            Cut("/C " + std::string(command), kParameterLimit)};
  }
  const size_t blank = command.find(' ');
  if (blank == std::string_view::npos) return {Cut(command, kProgramPathLimit), ""};
  return {Cut(command.substr(0, blank), kProgramPathLimit),
          Cut(command.substr(blank + 1), kParameterLimit)};
}

int StartErrorFor(int dosError) {
  if (dosError == platform::kDosNotEnoughMemory) return console::ErrorOutOfMemory;
  if (dosError == platform::kDosFileNotFound || dosError == platform::kDosPathNotFound)
    return console::ErrorProgramNotFound;
  return dosError;
}

void RunProgram(platform::Machine& machine, console::ErrorDialog& errors, std::string_view command,
                bool throughInterpreter, std::string_view bootDrive) {
  const ProgramCall call = ProgramCallFor(command, throughInterpreter, bootDrive);
  // The first failure of the interpreter's command line (a manual missing, the printer failing)
  // is the installer's to report, as its own file and device errors are.
  struct Failure {
    int code = 0;
    std::string name;
  } failure;
  // The callback holds a reference to the local failure, so it must not stay on the machine after
  // this call; the destructor clears it on a return and on an exception alike.
  struct Listening {
    platform::Machine& machine;
    ~Listening() { machine.commandFailed = nullptr; }
  } listening{machine};
  for (;;) {
    // Without the reset, a failure from the previous attempt would be reported again after a retry
    // that succeeded.
    failure = {};
    if (throughInterpreter)
      machine.commandFailed = [&failure](int code, std::string_view name) {
        // Code 0 means nothing has failed yet, so later failures of the same command line do not
        // replace the first.
        if (failure.code == 0) failure = {code, std::string(name)};
      };
    const int result = platform::RunProgram(machine, call.program, call.parameters);
    machine.commandFailed = nullptr;
    int error = 0;
    std::string name = call.program;
    if (result != platform::kDosOk) {
      error = StartErrorFor(result);
    } else if (failure.code != 0) {
      error = failure.code;
      name = failure.name;
    } else {
      return;
    }
    if (errors.Show(static_cast<int16_t>(error), name) != console::ChoiceRetry) errors.Quit();
  }
}

}  // namespace fileops
