/*
 * Feeds scripted keys to the program on a fake machine, then checks the text and attributes left
 * on its screen once RunKeycodes has returned.
 */
#include "platform/keycodes/keycodes.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_machine.h"

namespace platform {
namespace {

// Strips trailing spaces only, so leading alignment still counts; a blank row becomes empty.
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
  // Output starts at row 3, one row per key: i = 2 is row 5, F10; i = 8 is row 11, "Ended."
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Trimmed(fm.Row(3 + i)), expected[i]) << "row " << 3 + i;
  EXPECT_EQ(fm.backend.KeysLeft(), 0u);
  EXPECT_EQ(fm.AttrAt(80, 1), 0x1F) << "the title fills its row";
}

TEST(Keycodes, TitleInReverseVideoOnMonochrome) {
  Environment env;
  env.Set("DOS_VIDEO_MODE", "7");
  fake::FakeMachine fm("<Esc><Esc>", env);
  RunKeycodes(fm.machine, {});
  EXPECT_EQ(fm.AttrAt(1, 1), 0x70);
}

}  // namespace
}  // namespace platform
