// What the DOS console writes, as text for a host stream (a terminal, a pipe, a file). The PC's
// console moves the cursor on CR, LF and backspace, rings on BEL and shows every other byte as its
// glyph; so does this, and nothing else below 20h ever reaches the stream: no escape sequence in a
// file's text or a name can retitle, clear or query the terminal.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class ConsoleTextStream {
 public:
  // bell: the stream is a terminal, whose bell a BEL rings; elsewhere a BEL leaves no trace.
  explicit ConsoleTextStream(bool bell) : bell_(bell) {}

  // The UTF-8 text for the next CP437 output. The current line is kept between calls: a
  // backspace or CR followed by text overwrites as on the screen (the line is written once
  // more after a CR where it was already out). LF ends a line (the host's lines end in LF
  // alone), a tab goes to the next multiple of 8 and is written as a tab where it is appended.
  std::string Convert(std::string_view cp437);

  // The stream's line was ended by someone else (a prompt, the user's Enter): start afresh.
  void StartLine();

 private:
  void Put(char cell);
  void Flush(std::string& out);

  bool bell_;
  std::string cells_;   // the current line as it shows
  std::string tabs_;    // per cell: 'T' where a tab began, 'C' the cells it covers, else 0
  size_t column_ = 0;   // where the next character goes
  size_t written_ = 0;  // cells of the line already in the stream
  size_t changedFrom_ = std::string::npos;  // the first cell changed since the last flush
};

// One piece of console text on its own (a prompt string), converted as a fresh stream would.
std::string ConsoleTextToHost(std::string_view cp437);

}  // namespace platform
