/*
 * Checks how a run starts and ends, on a fake machine whose screen, cursor and keys can be
 * inspected. The first test calls ApplyCommandLine directly with pairs of arguments and video
 * mode; the others go through RunInstaller without a journal. Running out of keys ends a run with
 * status 3, which lets a test look at the screen and cursor while the script is still waiting.
 */
#include "install/engine/startup.h"

#include <gtest/gtest.h>

#include "install/engine/test_script.h"
#include "platform/fake/fake_machine.h"

namespace engine {

using script::Opcode;
using script::ScriptImage;

namespace {

using platform::fake::FakeMachine;
using test_support::TestScript;

TEST(CommandLine, ColourModeAndScreenSegment) {
  struct Case {
    std::vector<std::string> args;
    uint8_t videoMode;
    bool colourMode;
    uint16_t segment;
  };
  const Case cases[] = {
      {{}, 3, true, 0xB800},
      {{"bw"}, 3, false, 0xB000},
      {{"BW"}, 3, false, 0xB000},
      {{"Bw", "ONECOLOR"}, 3, false, 0xB000},
      {{"onecolor"}, 3, false, 0xB800},
      {{"OneColor"}, 3, false, 0xB800},
      {{"xyz"}, 3, true, 0xB800},
      {{"BWX"}, 3, true, 0xB800},
      {{"xyz", "bw"}, 3, true, 0xB800},  // only the first argument counts
      {{}, 7, false, 0xB000},
      {{"bw"}, 7, false, 0xB000},
      {{"onecolor"}, 7, false, 0xB000},
      {{"xyz"}, 7, false, 0xB000},
  };
  // An empty script is enough: the engine needs an image to be built, but ApplyCommandLine does
  // not run it.
  TestScript script;
  const ScriptImage image = script.Image();
  for (const auto& c : cases) {
    FakeMachine fake;
    fake.machine.video.mode = c.videoMode;
    Engine engine(fake.machine, image);
    EXPECT_FALSE(ApplyCommandLine(engine, c.args));
    const std::string what =
        (c.args.empty() ? "(none)" : c.args[0]) + " mode " + std::to_string(c.videoMode);
    EXPECT_EQ(engine.console.colourMode, c.colourMode) << what;
    EXPECT_EQ(engine.console.screenSegment, c.segment) << what;
  }
}

// A script that shows the colours it ran in and checks the cursor while it runs.
TestScript ColourScript() {
  TestScript script;
  script.Add(Opcode::PRINTAT, {1, 3, 15, 1}, {"white on blue"});
  script.Add(Opcode::PRINTAT, {1, 4, 10, 1}, {"green on blue"});
  script.Add(Opcode::WAITKEY, {13, 0, 0, 0});
  script.Add(Opcode::END);
  return script;
}

TEST(RunInstaller, RunsTheScriptWithTheCursorHiddenAndShowsItAtTheEnd) {
  struct Case {
    std::vector<std::string> args;
    uint8_t white, green;
  };
  // In colour, 15 on 1 gives 0x1F and 10 on 1 gives 0x1A. With colour mode off the same operands
  // come out as 0x0F and 0x70, so the second line is shown in reverse.
  const Case cases[] = {{{}, 0x1F, 0x1A}, {{"bw"}, 0x0F, 0x70}, {{"ONECOLOR"}, 0x0F, 0x70}};
  const TestScript script = ColourScript();
  const ScriptImage image = script.Image();
  for (const auto& c : cases) {
    FakeMachine fake;  // no keys: the run ends at WAITKEY, which shows the cursor's state
    try {
      RunInstaller(fake.machine, image, c.args);
      ADD_FAILURE() << "the script did not wait";
    } catch (const platform::ProgramExit& e) {
      EXPECT_EQ(e.status, 3);
    }
    // The exception skipped the ShowCursor at the end of RunFrom, so the cursor is still as the
    // script had it.
    EXPECT_TRUE(fake.machine.video.CursorHidden());
    EXPECT_FALSE(fake.backend.breakCheck) << "the break key does not stop the script";
    EXPECT_EQ(fake.AttrAt(1, 3), c.white);
    EXPECT_EQ(fake.AttrAt(1, 4), c.green);

    // With Enter supplied, WAITKEY is answered (13 is its key code), the script reaches END and
    // the cursor comes back.
    FakeMachine ended("<Enter>");
    EXPECT_EQ(RunInstaller(ended.machine, image, c.args), 0);
    EXPECT_FALSE(ended.machine.video.CursorHidden());
  }
}

TEST(RunInstaller, CreditSwitchPrintsTheCreditAndRunsNoScript) {
  EXPECT_EQ(CreditText().size(), 34u);
  const TestScript script = ColourScript();
  const ScriptImage image = script.Image();
  for (const auto& args : std::vector<std::vector<std::string>>{
           {std::string(1, kCreditSwitch)}, {std::string(1, kCreditSwitch), "bw", "more"}}) {
    FakeMachine fake;
    EXPECT_EQ(RunInstaller(fake.machine, image, args), 0);
    // The 34 characters of the credit and 46 blanks fill the 80 columns. It stands in row 2
    // because PrintCredit starts with a new line.
    EXPECT_EQ(fake.RowBytes(2), CreditText() + std::string(46, ' '));
    for (int col = 1; col <= 34; ++col) EXPECT_EQ(fake.AttrAt(col, 2), 0x1F) << col;
    EXPECT_EQ(fake.AttrAt(35, 2), 0x07);
    EXPECT_EQ(fake.Row(3), std::string(80, ' '));  // the script's text is not there
    EXPECT_EQ(fake.machine.console.attribute, 0x07);
    // Cursor positions count from 0 while the row functions count from 1, so 2 here is the third
    // row.
    EXPECT_EQ(fake.machine.video.CursorRow(), 2);  // on the line after the credit
    EXPECT_EQ(fake.machine.video.CursorCol(), 0);
    EXPECT_FALSE(fake.machine.video.CursorHidden());
  }
  // The switch is that one character alone.
  FakeMachine fake("<Enter>");
  EXPECT_EQ(RunInstaller(fake.machine, image, {std::string(2, kCreditSwitch)}), 0);
  EXPECT_EQ(fake.Row(3).substr(0, 13), "white on blue");
}

}  // namespace
}  // namespace engine
