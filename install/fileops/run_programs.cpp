#include "install/fileops/run_programs.h"

#include "install/engine/error_dialog.h"
#include "install/engine/texts.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/exec.h"

namespace fileops {
namespace {

std::string Cut(std::string_view text, size_t limit) {
  return std::string(text.substr(0, limit));
}

std::string WithoutRedirection(std::string value) {
  std::erase_if(value, [](char c) { return c == '<' || c == '>' || c == '|'; });
  return value;
}

}  // namespace

ProgramCall ProgramCallFor(std::string_view command, bool throughInterpreter,
                           std::string_view bootDrive) {
  while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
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
  if (dosError == platform::kDosNotEnoughMemory) return engine::ErrorOutOfMemory;
  if (dosError == platform::kDosFileNotFound || dosError == platform::kDosPathNotFound)
    return engine::ErrorProgramNotFound;
  return dosError;
}

void RunProgram(engine::Engine& e, std::string_view command, bool throughInterpreter) {
  for (;;) {
    if (throughInterpreter) engine::FindBoot(e);
    const ProgramCall call =
        ProgramCallFor(command, throughInterpreter, e.state.variables.bootDrive);
    const int result = platform::RunProgram(e.machine, call.program, call.parameters);
    if (result == platform::kDosOk) return;
    const int error = StartErrorFor(result);
    if (engine::ErrorDialog(e, static_cast<int16_t>(error), call.program) != engine::ChoiceRetry)
      engine::FatalExit(e);
  }
}

engine::ScriptVariables CommandLineValues(const engine::ScriptVariables& v) {
  engine::ScriptVariables safe = v;
  for (std::string* value : {&safe.choiceResult, &safe.inputResult, &safe.bootDrive, &safe.userVar1,
                             &safe.userVar2, &safe.userVar3})
    *value = WithoutRedirection(std::move(*value));
  return safe;
}

void Run(engine::Engine& e) {
  RunProgram(e, engine::FetchText(e, CommandLineValues(e.state.variables)), false);
}

void Shell(engine::Engine& e) {
  RunProgram(e, engine::FetchText(e, CommandLineValues(e.state.variables)), true);
}

}  // namespace fileops
