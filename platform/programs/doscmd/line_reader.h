// Lines typed at the prompt, and the keys the interpreter's questions and COPY CON take: from the
// terminal through our own line editing (line_editor.h), or from standard input when it is not a
// terminal, where the same keys do the same (an Esc drops what came before it on the line).
#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/programs/doscmd/line_editor.h"

namespace platform::doscmd {

class LineReader {
 public:
  LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line (UTF-8), without its line end, after the prompt (UTF-8); nullopt at the end of
  // input (Ctrl-D). Ctrl-C drops the line being typed and asks again.
  std::optional<std::string> ReadLine(const std::string& prompt);
  // One key: a CP437 character, or kExtended plus its scan code (F6 ...); 3 for Ctrl-C, -1 at
  // the end of input.
  int ReadKey();
  // A key given as the answer to a question: from standard input that is no terminal, the first
  // character of the next line (the rest of it is the answer's too).
  int ReadAnswer();
  void ClearScreen();
  // Whether Ctrl-C has been pressed (as the interrupt, while a command ran) since the last time
  // this was asked; asking takes it, so that one press is answered once.
  bool Interrupted();

 private:
  int Byte(bool wait);

  bool terminal_;
  bool haveSane_ = false;
  termios sane_{};  // the terminal's modes when doscmd started
  KeyDecoder decoder_;
  std::vector<std::string> history_;
};

}  // namespace platform::doscmd
