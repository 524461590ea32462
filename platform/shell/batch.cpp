// Batch files run by the interpreter.
#include <fstream>

#include "platform/shell/interpreter.h"
#include "platform/shell/parsing.h"
#include "platform/shell/shell.h"

namespace platform::shell {
namespace {

constexpr int kMaxBatchDepth = 16;

// %0 to %9 replaced by the batch file and its arguments (empty past the last), %% by %.
std::string ExpandArguments(const std::string& line, const std::vector<std::string>& args) {
  std::string expanded;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '%' && i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9') {
      size_t k = static_cast<size_t>(line[i + 1] - '0');
      if (k < args.size()) expanded += args[k];
      ++i;
    } else if (line[i] == '%' && i + 1 < line.size() && line[i + 1] == '%') {
      expanded += '%';
      ++i;
    } else {
      expanded += line[i];
    }
  }
  return expanded;
}

}  // namespace

// Lines are not echoed: "@", labels, REM and ECHO ON/OFF are passed over.
int RunBatch(const ExecContext& context, const std::string& hostPath, const std::string& dosPath,
             std::string_view tail, int* exitCode) {
  // A batch file that starts itself would go on until the stack ran out.
  static thread_local int depth = 0;
  if (depth >= kMaxBatchDepth) return kDosNotEnoughMemory;
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return kDosAccessDenied;
  ++depth;
  struct Leave {
    ~Leave() { --depth; }
  } leave;
  std::vector<std::string> args = SplitCommandTail(tail);
  args.insert(args.begin(), dosPath);
  std::string line;
  int last = 0;
  while (std::getline(in, line)) {
    const std::string expanded = ExpandArguments(line, args);
    std::string_view cmd = Trim(expanded);
    if (!cmd.empty() && cmd[0] == '@') cmd = Trim(cmd.substr(1));
    if (cmd.empty() || cmd[0] == ':') continue;
    std::string word = Upper(cmd.substr(0, cmd.find_first_of(" \t")));
    if (word == "REM" || (word == "ECHO" && (Upper(Trim(cmd.substr(4))) == "OFF" ||
                                             Upper(Trim(cmd.substr(4))) == "ON")))
      continue;
    last = RunCommandLine(context, cmd);
  }
  if (exitCode) *exitCode = last;
  return kDosOk;
}

}  // namespace platform::shell
