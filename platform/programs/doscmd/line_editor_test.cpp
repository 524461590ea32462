// The prompt's line editing: terminal bytes to keys, and keys to the line entered.
#include "platform/programs/doscmd/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::doscmd {
namespace {

// Keys from bytes as they stand; "|" in the bytes is a pause longer than a key's sequence takes.
std::vector<Key> Decode(const std::string& bytes) {
  size_t at = 0;
  KeyDecoder decoder([&bytes, &at](bool wait) {
    if (at < bytes.size() && bytes[at] == '|') {
      ++at;
      if (wait) return -1;
    }
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : -1;
  });
  std::vector<Key> keys;
  for (Key k = decoder.Next(); k.code != kNoKey; k = decoder.Next()) keys.push_back(k);
  return keys;
}

TEST(KeyDecoder, TurnsTerminalBytesIntoDosKeys) {
  const struct {
    std::string bytes;
    std::vector<int> codes;
  } cases[] = {
      {"ab", {'a', 'b'}},
      {"\x1b", {27}},
      // A lone Esc eats nothing: what follows it, at once or later, is a key of its own.
      {"\x1b" "dir", {27, 'd', 'i', 'r'}},
      {"\x1b|[A", {27, '[', 'A'}},
      {"\x1b\x1b", {27, 27}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {key::kUp, key::kDown, key::kRight, key::kLeft}},
      {"\x1bOP\x1bOR\x1b[11~\x1b[13~", {key::kF1, key::kF3, key::kF1, key::kF3}},
      {"\x1b[[A\x1b[[C\x1b[17~", {key::kF1, key::kF3, key::kF6}},
      {"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[2~\x1b[3~", {key::kHome, key::kEnd, key::kHome, key::kEnd,
                                                   key::kIns, key::kDel}},
      {"\x1b[1;5C", {key::kRight}},  // with a modifier: the key itself
      {"\x1b[99~x", {'x'}},          // a sequence no DOS key has is passed over
      {"\x03\x1a\r", {3, 26, '\r'}},
      {"\xc3\xa9", {0xc3}},  // one UTF-8 character, one key
  };
  for (const auto& k : cases) {
    std::vector<int> codes;
    for (const Key& key : Decode(k.bytes)) codes.push_back(key.code);
    EXPECT_EQ(codes, k.codes) << k.bytes;
  }
  EXPECT_EQ(Decode("\xc3\xa9")[0].text, "\xc3\xa9");
}

// What the keys leave as the line, and how the editing ended.
TEST(LineEditor, EditsTheLineAsDosAndTheHostDo) {
  const std::vector<std::string> history = {"COPY A.TXT B.TXT", "DIR /W"};
  using O = LineEditor::Outcome;
  const struct {
    const char* what;
    std::string bytes;
    std::string line;
    O outcome;
  } cases[] = {
      {"typed", "dir /b\r", "dir /b", O::kEntered},
      {"Esc drops what was typed", "del *.*\x1b" "dir /b\r", "dir /b", O::kEntered},
      {"Esc, then Enter, runs nothing", "del *.*\x1b\r", "", O::kEntered},
      {"Backspace", "dirx\x7f /b\x08" "b\r", "dir /b", O::kEntered},
      {"Left and insert", "dr\x1b[Di\r", "dir", O::kEntered},
      {"Home, End, Del", "xdir\x1b[H\x1b[3~\x1b[F /p\r", "dir /p", O::kEntered},
      {"F3 copies the last line", "\x1bOR\r", "DIR /W", O::kEntered},
      {"F1 copies it a character at a time", "\x1bOP\x1bOP\x1bOP\r", "DIR", O::kEntered},
      {"F3 after typed text takes the rest", "TYPE\x1bOR\r", "TYPE/W", O::kEntered},
      {"Right at the end copies as F1", "DIR\x1b[C\x1b[C\r", "DIR /", O::kEntered},
      {"Up and Down", "\x1b[A\x1b[A\x1b[A\x1b[B\r", "DIR /W", O::kEntered},
      {"Down past the newest is an empty line", "\x1b[A\x1b[B\r", "", O::kEntered},
      {"Ins overwrites", "abc\x1b[H\x1b[2~XY\r", "XYc", O::kEntered},
      {"Ctrl-U and Ctrl-K", "junk\x15" "dir x\x1b[D\x1b[D\x0b\r", "dir", O::kEntered},
      {"Ctrl-C drops the line", "del *.*\x03", "del *.*", O::kDropped},
      {"Ctrl-D on an empty line ends", "\x04", "", O::kEnded},
      {"Ctrl-D on a line does nothing", "ab\x04\r", "ab", O::kEntered},
      {"the end of input ends a line", "ver", "ver", O::kEntered},
      {"the end of input with nothing typed", "", "", O::kEnded},
      {"control keys are not typed", "d\x1air\x07\r", "dir", O::kEntered},
  };
  for (const auto& k : cases) {
    LineEditor editor("C:\\>", &history);
    O outcome = O::kEditing;
    std::vector<Key> keys = Decode(k.bytes);
    keys.push_back(Key{});  // then the end of the input
    for (const Key& key : keys) {
      outcome = editor.Take(key);
      if (outcome != O::kEditing) break;
    }
    EXPECT_EQ(editor.Line(), k.line) << k.what;
    EXPECT_EQ(outcome, k.outcome) << k.what;
  }
}

// The terminal is shown what DOS shows: Esc a "\" and a fresh line without the prompt.
TEST(LineEditor, ShowsTheLineAsItIsEdited) {
  LineEditor editor("C:\\>", nullptr);
  for (const Key& key : Decode("del")) editor.Take(key);
  EXPECT_EQ(editor.TakeOutput(), "\rC:\\>d\x1b[K\rC:\\>de\x1b[K\rC:\\>del\x1b[K");
  editor.Take(Key{27, ""});
  EXPECT_EQ(editor.TakeOutput(), "\\\r\n");
  for (const Key& key : Decode("ab\x1b[D")) editor.Take(key);
  EXPECT_EQ(editor.TakeOutput(), "\ra\x1b[K\rab\x1b[K\rab\x1b[K\x1b[1D");
  editor.Take(Key{'\r', ""});
  EXPECT_EQ(editor.TakeOutput(), "\r\n");
}

// Ctrl-C or Esc with the cursor inside the line: the ^C or \ goes after all of the typed text,
// which stays on its line as it was typed.
TEST(LineEditor, CtrlCAndEscLeaveTheTypedTextWhole) {
  for (const auto& [key, shown] : {std::pair{3, std::string("^C\r\n")}, {27, "\\\r\n"}}) {
    LineEditor editor("C:\\>", nullptr);
    for (const Key& k : Decode("dir abc\x1b[D\x1b[D")) editor.Take(k);
    editor.TakeOutput();
    editor.Take(Key{key, ""});
    EXPECT_EQ(editor.TakeOutput(), "\x1b[2C" + shown) << key;
  }
}

// A prompt's colour and cursor sequences reach the terminal; any other control byte, and other
// sequences (a title, a query), go as the console shows them.
TEST(PromptForTerminal, PassesColoursAndNothingElse) {
  const auto shown = [](const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\x1b' ? std::string("<ESC>") : std::string(1, c);
    return out;
  };
  const struct {
    std::string prompt, terminal;
  } cases[] = {
      {"\x1b[1;33mC:\\\x1b[0m>", "\x1b[1;33mC:\\\x1b[0m>"},
      {"\x1b[s\x1b[1;1H\x1b[K\x1b[2J\x1b[u$", "\x1b[s\x1b[1;1H\x1b[K\x1b[2J\x1b[u$"},
      {"\x1b[6n>", "<ESC>[6n>"},
      {"\x1b]0;owned\x07>", "<ESC>]0;owned\x07>"},
      {"a\x1b[", "a<ESC>["},
      {"\x1b", "<ESC>"},
      {"\x1b[?25lX", "<ESC>[?25lX"},
  };
  for (const auto& k : cases) EXPECT_EQ(PromptForTerminal(k.prompt, shown), k.terminal) << k.prompt;
}

}  // namespace
}  // namespace platform::doscmd
