// One command line being run: the session it runs in, and where its output goes (a redirection
// changes that for this line alone).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dosfs.h"
#include "platform/shell/session.h"

namespace platform::shell {

struct Interpreter {
  Session& session;
  DosFs& dos;
  Sink out;
  Sink err;
  std::optional<std::string> redirectHost = {};  // where a host program's output goes under ">"
  // What the command reads as its standard input: the DOS path after "<", or the file a pipe
  // passes on. Unset: the keyboard.
  std::optional<std::string> input = {};

  // A line of output, or of a message, ended by CR LF.
  void Say(std::string_view text) const { out(std::string(text) + "\r\n"); }
  void Complain(std::string_view text) const { err(std::string(text) + "\r\n"); }
  // The message of a failure, and the failure itself to whoever asked to be told of it.
  void Fail(int dosError, std::string_view name, std::string_view text) const {
    if (session.failed) session.failed(dosError, name);
    Complain(text);
  }

  // Whether the command has fewer than count words to work on; then it says so, as DOS does.
  bool MissingWords(const std::vector<std::string>& words, size_t count = 1) const {
    if (words.size() >= count) return false;
    Complain("Required parameter missing");
    return true;
  }

  // Whether Ctrl-C has been pressed since last asked, for a command that is printing much: it
  // stops, ^C is shown, and a batch file running asks whether to end.
  bool StopOnInterrupt() const;

  bool IsDirectory(std::string_view path);
  // The matching ordinary files of a file pattern (a directory stands for all its files): the
  // directory part and the names. False when nothing matches.
  bool Expand(std::string_view pattern, std::string* dir, std::vector<std::string>* names);

  // Runs one command line: its pipes and redirections, then the command or the program it
  // names. 0, or 1 when the command failed (a program's own exit status when one ran).
  int Run(std::string_view line);
  // One command of a line without pipes; pipeOutput (may be null) is the DOS path its output
  // goes to unless the command redirects it itself.
  int RunCommand(std::string_view line, const std::string* pipeOutput);
};

// A line with pipes ("A | B"): each command's output goes into a temporary file (in the TEMP
// directory, else the current drive's root) that the next one reads as its input, and is removed
// after it. The last command's result.
int RunPipeline(Interpreter& shell, std::string_view line);
// Whether the line has a "|" that splits it into a pipeline.
bool HasPipe(std::string_view line);

}  // namespace platform::shell
