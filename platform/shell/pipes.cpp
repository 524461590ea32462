// Pipes: "A | B" runs A with its output into a temporary file and then B with that file as its
// input, as DOS did, having no way to run the two at once.
#include <vector>

#include "platform/shell/interpreter.h"
#include "platform/shell/parsing.h"

namespace platform::shell {
namespace {

std::vector<std::string> SplitAtPipes(std::string_view line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t bar = line.find('|');; bar = line.find('|', start)) {
    parts.emplace_back(Trim(line.substr(start, bar == std::string_view::npos ? bar : bar - start)));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return parts;
}

// Where the pipe's files go: the TEMP directory when it names one, else the current drive's root.
std::string PipeDirectory(Interpreter& shell) {
  if (std::optional<std::string> temp = shell.session.env.Get("TEMP")) {
    const std::string dir(Trim(*temp));
    if (!dir.empty() && shell.IsDirectory(dir)) return dir;
  }
  return std::string(1, static_cast<char>('A' + shell.dos.CurrentDrive() - 1)) + ":\\";
}

// The pipe's files, removed when the line is done, whatever became of it.
class PipeFiles {
 public:
  explicit PipeFiles(DosFs& dos) : dos_(dos) {}
  ~PipeFiles() {
    for (const std::string& path : paths_) Drop(path);
  }
  PipeFiles(const PipeFiles&) = delete;
  PipeFiles& operator=(const PipeFiles&) = delete;

  // A new empty file in dir; false when none can be made there.
  bool Make(const std::string& dir, std::string* path) {
    int handle;
    if (dos_.CreateWorkFile(JoinPath(dir, "PIPE.$$$"), "%PIPE1", path, &handle) != kDosOk)
      return false;
    static_cast<void>(dos_.Close(handle));  // made empty: nothing to lose at its close
    paths_.push_back(*path);
    return true;
  }
  void Remove(const std::string& path) {
    Drop(path);
    std::erase(paths_, path);
  }

 private:
  // A pipe's file that cannot be removed stays behind: the line's result is what it was.
  void Drop(const std::string& path) { static_cast<void>(dos_.Delete(path)); }

  DosFs& dos_;
  std::vector<std::string> paths_;
};

}  // namespace

bool HasPipe(std::string_view line) {
  return line.find('|') != std::string_view::npos;
}

int RunPipeline(Interpreter& shell, std::string_view line) {
  const std::vector<std::string> commands = SplitAtPipes(line);
  for (const std::string& command : commands) {
    if (command.empty()) {
      shell.Complain("Syntax error");
      return 1;
    }
  }
  PipeFiles files(shell.dos);
  const std::string dir = PipeDirectory(shell);
  std::optional<std::string> previous;
  int result = 0;
  for (size_t k = 0; k < commands.size(); ++k) {
    std::string next;
    const bool last = k + 1 == commands.size();
    if (!last && !files.Make(dir, &next)) {
      shell.Complain("Intermediate file error during pipe");
      return 1;
    }
    Interpreter stage = shell;
    stage.redirectHost.reset();
    stage.input = previous;
    result = stage.RunCommand(commands[k], last ? nullptr : &next);
    if (shell.session.leave) break;
    if (previous) files.Remove(*previous);
    previous = next;
  }
  return result;
}

}  // namespace platform::shell
