// Lines typed at the prompt: edited and recalled with the BSD line-editing library when the
// input is a terminal, read plainly (and echoed after the prompt) when it is not.
#pragma once

#include <optional>
#include <string>

struct editline;
struct history;

namespace doscmd {

class LineReader {
 public:
  LineReader();
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, without its line end; nullopt at the end of input (Ctrl-D). Ctrl-C drops
  // the line being typed and asks again.
  std::optional<std::string> ReadLine(const std::string& prompt);
  // One key, for PAUSE; -1 at the end of input.
  int ReadKey();
  void ClearScreen();
  // Whether Ctrl-C has been pressed since the last line was read or the last time this was
  // asked; asking takes it, so that one press is answered once.
  bool Interrupted();

 private:
  bool terminal_;
  editline* editor_ = nullptr;
  history* history_ = nullptr;
};

}  // namespace doscmd
