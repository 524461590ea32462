/*
 * Runs AskYesNo on a fake machine fed from a key string. One test takes a table of key sequences
 * through to an answer; the other leaves the question unanswered to look at the cells, attributes
 * and cursor.
 */
#include "utilities/common/ask_yes_no.h"

#include <gtest/gtest.h>

#include "platform/exit.h"
#include "platform/fake/fake_machine.h"

namespace utilities {
namespace {

TEST(AskYesNo, AcceptsYNEnterInEitherCaseAndRefusesTheRestWithABeep) {
  struct Case {
    const char* keys;
    int answer;
    int beeps;
  } cases[] = {
      {"y", kYes, 0},       {"Y", kYes, 0},     {"n", kNo, 0},           {"N", kNo, 0},
      {"<Enter>", kYes, 0}, {"x<F1>n", kNo, 2}, {"<Up><Esc>y", kYes, 2}, {";<Right> Y", kYes, 3},
  };
  for (auto c : cases) {
    platform::fake::FakeMachine fm(c.keys);
    BasicScreen screen(fm.machine);
    EXPECT_EQ(AskYesNo(screen, "Continue?", 7, 0, 15, true), c.answer) << c.keys;
    int beeps = 0;
    // Only nonzero tones count as beeps: "x<F1>n" has x and F1 refused, so two are expected before
    // n answers.
    for (int hz : fm.backend.tones) beeps += hz != 0;
    EXPECT_EQ(beeps, c.beeps) << c.keys;
    EXPECT_EQ(fm.backend.KeysLeft(), 0u) << c.keys;
  }
}

TEST(AskYesNo, WritesThePromptInItsColoursAndWaitsWithTheCursorHidden) {
  platform::fake::FakeMachine fm("<Down>");
  BasicScreen screen(fm.machine);
  screen.Color(4, 2);
  screen.Locate(25 - 1, 27);
  // The one scripted key is refused, and the next wait finds none left and throws, leaving the
  // screen as the waiting question drew it.
  EXPECT_THROW(AskYesNo(screen, "Read Another Table?", 14, 1, 15, false), platform::ProgramExit)
      << "a refused key leaves it waiting";
  EXPECT_EQ(fm.Row(24).substr(26, 33), "Read Another Table? ([Y] or N)   ");
  // Background 1 in the high nibble and foreground 14 in the low one.
  EXPECT_EQ(fm.AttrAt(27, 24), 0x1E);
  EXPECT_EQ(fm.AttrAt(47, 24), 0x1E) << "(";
  EXPECT_EQ(fm.AttrAt(48, 24), 0x1F) << "[";
  EXPECT_EQ(fm.AttrAt(50, 24), 0x1F) << "]";
  EXPECT_EQ(fm.AttrAt(51, 24), 0x1E);
  EXPECT_EQ(fm.AttrAt(56, 24), 0x1E) << ")";
  EXPECT_EQ(screen.CursorColumn(), 57) << "behind the parenthesis";
  EXPECT_TRUE(fm.machine.video.CursorHidden());
  EXPECT_TRUE(fm.backend.tones.empty()) << "no beep when not asked for";
}

}  // namespace
}  // namespace utilities
