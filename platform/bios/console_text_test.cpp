#include "platform/bios/console_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/bios/cp437.h"

namespace platform {
namespace {

// Every control byte on its own between two letters: only LF and tab reach the stream as
// themselves (CR and backspace move within the line, BEL rings a terminal); every other one
// arrives as its glyph.
TEST(ConsoleText, EveryControlByteIsItsGlyphOrWhatTheConsoleDoesWithIt) {
  for (int b = 0; b < 0x20; ++b) {
    SCOPED_TRACE(b);
    const std::string text = std::string("ab") + static_cast<char>(b) + "c";
    std::string expected;
    switch (b) {
      case '\n':
        expected = "ab\nc";
        break;
      case '\r':
        expected = "cb";  // back to the line's start, c over a
        break;
      case '\b':
        expected = "ac";  // one back, c over b
        break;
      case '\t':
        expected = "ab\tc";
        break;
      case '\a':
        expected = "abc";
        break;
      default: {
        // Built apart and moved in: g++ -O3 takes the short literal's copy into a string
        // assigned in other branches for a read of uninitialised bytes.
        std::string glyph;
        AppendUtf8(glyph, Cp437Glyph(static_cast<uint8_t>(b)));
        expected = std::string("ab") + glyph + "c";
      }
    }
    EXPECT_EQ(ConsoleTextStream(false).Convert(text), expected);
    for (char c : ConsoleTextStream(false).Convert(text))
      EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t') << int(c);
  }
  // DEL and the upper half are glyphs too: no C1 control can come out.
  EXPECT_EQ(ConsoleTextToHost("\x7F\x9B\x90\x85"), "\u2302\u00A2\u00C9\u00E0");
  // The whole of an escape sequence that would clear a terminal and ask it for its cursor.
  EXPECT_EQ(ConsoleTextToHost("\x1B[2J\x1B[6n\x1B]0;owned\a"), "\u2190[2J\u2190[6n\u2190]0;owned");
}

TEST(ConsoleText, BelRingsOnlyATerminal) {
  EXPECT_EQ(ConsoleTextStream(true).Convert("ding\a!\r\n"), "ding\a!\n");
  EXPECT_EQ(ConsoleTextStream(false).Convert("ding\a!\r\n"), "ding!\n");
}

// The line goes on from one write to the next, as the console's cursor does.
TEST(ConsoleText, ALineComposedOverSeveralWrites) {
  const struct {
    std::vector<const char*> writes;
    std::vector<const char*> out;
  } cases[] = {
      // CR LF as DOS ends its lines; a lone LF too.
      {{"one\r\ntwo\n"}, {"one\ntwo\n"}},
      {{"one\r", "\n"}, {"one", "\n"}},
      // A prompt and the answer written after it.
      {{"Are you sure (Y/N)?", "Y\r\n"}, {"Are you sure (Y/N)?", "Y\n"}},
      // Backspace within what is not out yet leaves no trace; over what is, the line once more.
      {{"abc\b\bX"}, {"aXc"}},
      {{"abc", "\b\bX"}, {"abc", "\raXc"}},
      // Backspace at the line's start stays there, as the console does.
      {{"\b\bab"}, {"ab"}},
      // A progress count rewritten in place with CR.
      {{"10%\r", "20%\r", "done\r\n"}, {"10%", "\r20%", "\rdone\n"}},
      // Tabs to the next multiple of 8; one over text already there is blanks.
      {{"a\tb\tc"}, {"a\tb\tc"}},
      {{"abcdefghij\r\tX"}, {"        Xj"}},
      {{"12345678\t|"}, {"12345678\t|"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.writes.front());
    ConsoleTextStream stream(false);
    std::vector<std::string> out;
    for (const char* w : k.writes) out.push_back(stream.Convert(w));
    EXPECT_EQ(out, std::vector<std::string>(k.out.begin(), k.out.end()));
  }
}

TEST(ConsoleText, StartLineForgetsTheLineSomeoneElseEnded) {
  ConsoleTextStream stream(false);
  EXPECT_EQ(stream.Convert("C:\\>"), "C:\\>");
  stream.StartLine();
  EXPECT_EQ(stream.Convert("x\by"), "y");
}

}  // namespace
}  // namespace platform
