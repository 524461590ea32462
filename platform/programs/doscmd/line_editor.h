// The prompt's line editing, as DOS users' fingers expect it and as the host's do: keys in, the
// line and what the terminal is to show out. Esc drops the line (a "\" and a fresh line, as DOS
// shows it), F1 and F3 copy from the last line one character at a time and whole, Up and Down go
// through the earlier lines, Ctrl-C drops the line, Ctrl-D on an empty line ends the input.
// Terminal bytes become keys in DecodeKey, so that a lone Esc is never taken for the start of a
// longer key and eats nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::doscmd {

// A key as DOS gives it: a character (its byte; text holds it in UTF-8) or kExtended plus the
// scan code. kNoKey: the input has ended.
inline constexpr int kExtended = 0x100;
inline constexpr int kNoKey = -1;
namespace key {
inline constexpr int kF1 = kExtended + 59, kF3 = kExtended + 61, kF6 = kExtended + 64;
inline constexpr int kHome = kExtended + 71, kUp = kExtended + 72, kPgUp = kExtended + 73;
inline constexpr int kLeft = kExtended + 75, kRight = kExtended + 77, kEnd = kExtended + 79;
inline constexpr int kDown = kExtended + 80, kPgDn = kExtended + 81, kIns = kExtended + 82;
inline constexpr int kDel = kExtended + 83;
}  // namespace key

struct Key {
  int code = kNoKey;
  std::string text;  // a character's UTF-8 bytes; empty for other keys
};

// Keys from a byte source. next(wait) gives the next byte, or -1 when there is none: at the end
// of the input, or, with wait true, when none comes soon (so that a lone Esc is Esc, not the
// start of a key's sequence).
class KeyDecoder {
 public:
  explicit KeyDecoder(std::function<int(bool wait)> next) : next_(std::move(next)) {}
  // The next key; code kNoKey at the end of the input.
  Key Next();

 private:
  int Byte(bool wait);
  Key CharacterKey(int b);
  std::optional<Key> EscapeKey();

  std::function<int(bool wait)> next_;
  int pending_ = -1;  // a byte read after a lone Esc: the next key's
};

class LineEditor {
 public:
  enum class Outcome { kEditing, kEntered, kDropped, kEnded };

  // prompt: the last line of the prompt shown before the line; history: the lines entered
  // before, the newest last (F1 and F3 copy from it).
  LineEditor(std::string prompt, const std::vector<std::string>* history);

  // Takes one key; kEntered when Enter ended the line, kDropped after Ctrl-C, kEnded after
  // Ctrl-D on an empty line or the end of the input.
  Outcome Take(const Key& key);
  // The line as it stands, in UTF-8.
  std::string Line() const;
  // What the terminal is to be sent since the last call: the line redrawn where it changed.
  std::string TakeOutput();

 private:
  void Redraw();
  // The cursor to the end of the typed text, so that what is written next leaves the text whole.
  void ToEnd();
  void Put(const std::string& glyph);
  void Recall(const std::string& line);
  const std::vector<std::string>& History() const;
  // The last line entered, one glyph each; empty when there is none.
  std::vector<std::string> LastLine() const;
  // The keys that end the line or drop it, and Ctrl-D on a line with text; nothing for the keys
  // that edit it.
  std::optional<Outcome> EndOrDrop(const Key& k);
  // One editing key; true when the line or the cursor is to be redrawn.
  bool Edit(const Key& k);
  bool EraseBefore();
  bool EraseAt();
  void Right();
  bool CopyOneFromLast();
  void CopyRestFromLast();
  bool Older();
  bool Newer();

  std::string prompt_;
  const std::vector<std::string>* history_;
  std::vector<std::string> glyphs_;  // one UTF-8 character each
  size_t cursor_ = 0;
  size_t recalled_;  // the history line shown, or its size for the line being typed
  bool overwrite_ = false;
  std::string output_;
};

// The prompt's text for a terminal. The ANSI sequences PROMPT's $E writes to colour the prompt or
// to move the cursor and clear about it (ESC [ numbers, then m, A-D, H, f, J, K, s or u) pass as
// they are; every other byte goes through toHost (the console's glyphs), so that no prompt can
// retitle, query or reprogram the terminal.
std::string PromptForTerminal(const std::string& cp437,
                              const std::function<std::string(const std::string&)>& toHost);

}  // namespace platform::doscmd
