/*
 * Each test feeds RunKeycodes a scripted string of keys through a FakeMachine, then reads the
 * finished screen back. The scripts end in two Escs, the loop's only way out. Row, CharAt and
 * AttrAt count from 1, with the column before the row, so the log starts at row 3.
 */
#include "platform/programs/keycodes/keycodes.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/fake/fake_machine.h"

namespace platform::keycodes {
namespace {

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(Keycodes, ShowsEachKeysCodesAndEndsOnTwoEscapesInARow) {
  fake::FakeMachine fm("a<Up><F10><Esc>x<Bksp><Esc><Esc>");
  EXPECT_EQ(RunKeycodes(fm.machine, {}), 0);
  const char* expected[] = {
      "  97       'a'",
      "   0  72   Up",
      "   0  68   F10",
      "  27       Esc (Esc once more ends)",
      " 120       'x'",
      "   8       Backspace",
      "  27       Esc (Esc once more ends)",
      "  27       Esc",
      "Ended.",
  };
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(Trimmed(fm.Row(3 + i).substr(0, 40)), expected[i]) << "row " << 3 + i;
  // CursorRow counts from 0, unlike Row: nine lines from row 2 on leave the cursor on 11.
  EXPECT_EQ(fm.machine.video.CursorRow(), 11) << "the cursor waits below the last line";
  EXPECT_EQ(fm.backend.KeysLeft(), 0u);
  EXPECT_EQ(fm.AttrAt(80, 1), 0x1F) << "the title fills its row";
}

TEST(Keycodes, ChartsShowEveryGlyphAndEveryColour) {
  fake::FakeMachine fm("<Esc><Esc>");
  RunKeycodes(fm.machine, {});
  std::set<int> glyphs, attributes;
  // Columns 45 to 80 leave out the log, so its text cannot stand in for a glyph missing from the
  // chart.
  for (int row = 1; row <= 25; ++row)
    for (int col = 45; col <= 80; ++col) {
      glyphs.insert(fm.CharAt(col, row));
      attributes.insert(fm.AttrAt(col, row));
    }
  EXPECT_EQ(glyphs.size(), 256u);
  for (int a = 0; a < 128; ++a) EXPECT_TRUE(attributes.count(a)) << "attribute " << a;
  EXPECT_TRUE(attributes.count(0x8E)) << "blink";
}

// Thirty letters, two Escs and "Ended." make 33 lines, of which 22 stay: the first eleven, a to k,
// go.
TEST(Keycodes, LogScrollsAndKeepsTheNewestLines) {
  std::string keys;
  for (int i = 0; i < 30; ++i) keys += static_cast<char>('a' + i % 26);
  fake::FakeMachine fm(keys + "<Esc><Esc>");
  RunKeycodes(fm.machine, {});
  EXPECT_EQ(Trimmed(fm.Row(24).substr(0, 40)), "Ended.");
  EXPECT_EQ(Trimmed(fm.Row(23).substr(0, 40)), "  27       Esc");
  EXPECT_EQ(Trimmed(fm.Row(3).substr(0, 40)), " 108       'l'") << "the oldest lines went";
}

TEST(Keycodes, TitleInReverseVideoOnMonochrome) {
  Environment env;
  env.Set("DOS_VIDEO_MODE", "7");
  fake::FakeMachine fm("<Esc><Esc>", env);
  RunKeycodes(fm.machine, {});
  EXPECT_EQ(fm.AttrAt(1, 1), 0x70);
}

}  // namespace
}  // namespace platform::keycodes
