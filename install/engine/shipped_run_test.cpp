// The shipped script run by the engine in the test machine: where it waits and what it leaves.
#include <gtest/gtest.h>

#include "install/engine/interpreter.h"
#include "install/engine/startup.h"
#include "install/engine/test_script.h"
#include "install/shipped/shipped_image.h"
#include "platform/fake/fake_machine.h"
#include "platform/fake/golden.h"

namespace engine {

using script::ScriptImage;
using shipped::ShippedImage;

namespace {

using platform::fake::FakeMachine;
using test_support::Outcome;
using test_support::RunToEnd;

struct ShippedRun {
  explicit ShippedRun(std::string_view keys)
      : fake(keys), image(ShippedImage()), engine(fake.machine, image) {
    console::HideCursor(engine.console);
    outcome = RunToEnd(engine);
  }
  FakeMachine fake;
  ScriptImage image;
  Engine engine;
  Outcome outcome;
};

TEST(ShippedScript, OpeningScreenWaitsAtItsWaitKey) {
  ShippedRun run("");
  EXPECT_EQ(run.outcome.status, 3);  // the keys ran out where it waits
  EXPECT_EQ(run.engine.state.instructionPosition, 192);
  EXPECT_EQ(run.engine.windows.windowCount, 4);
  EXPECT_TRUE(run.engine.state.backdropShown);
  EXPECT_TRUE(platform::fake::MatchesGolden(run.fake.machine.video,
                                            "tests/e2e/install/golden/opening.txt"));
}

TEST(ShippedScript, EnterLeadsToTheOptionsMenuWaitingForItsChoice) {
  ShippedRun run("<Enter>");
  EXPECT_EQ(run.outcome.status, 3);
  EXPECT_EQ(run.engine.state.lastKey, 13);
  EXPECT_EQ(run.engine.state.instructionPosition, 276);  // the menu has read its three items
  EXPECT_EQ(run.engine.windows.windowCount, 1);
  EXPECT_TRUE(run.engine.console.topLineTaken);
  EXPECT_TRUE(run.engine.console.bottomLineTaken);
  EXPECT_TRUE(platform::fake::MatchesGolden(run.fake.machine.video,
                                            "tests/e2e/install/golden/options-menu.txt"));
}

TEST(ShippedScript, ExitInTheOptionsMenuClearsAndEnds) {
  ShippedRun run("<Enter><Down><Down><Enter>");
  EXPECT_FALSE(run.outcome.exited);
  EXPECT_EQ(run.engine.state.callDepth, 2);  // the menu's choice and the CALL to END
  EXPECT_EQ(run.engine.windows.windowCount, 0);
  for (int row = 1; row <= 25; ++row) {
    ASSERT_EQ(run.fake.Row(row), std::string(80, ' ')) << row;
    ASSERT_EQ(run.fake.AttrAt(40, row), 0x07) << row;
  }
}

TEST(ShippedScript, EachMenuChoiceTakesASlotAndAFullStackReplacesTheTop) {
  // PRINT, MENU, PRINT, MENU, PRINT: five choices, the fifth on a full stack.
  ShippedRun run(
      "<Enter><Down><Enter><Down><Down><Enter><Down><Enter><Down><Down><Enter><Down><Enter>");
  EXPECT_EQ(run.outcome.status, 3);
  EXPECT_EQ(run.engine.state.callDepth, 4);
  // Slots hold the MENUEND positions of the options menu (276) and the print menu (492); the
  // fourth held 492 until the fifth choice replaced it.
  EXPECT_EQ(run.engine.state.callStack[1], 276);
  EXPECT_EQ(run.engine.state.callStack[2], 492);
  EXPECT_EQ(run.engine.state.callStack[3], 276);
  EXPECT_EQ(run.engine.state.callStack[4], 276);
  EXPECT_EQ(run.engine.state.instructionPosition, 492);  // waiting in the print menu
}

}  // namespace
}  // namespace engine
