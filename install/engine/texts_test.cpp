/*
 * Checks the expansion of variables in script texts, the fetching of those texts by cursor, the
 * boot drive taken from COMSPEC and the message table lookup. Most cases are plain string calls,
 * with the current path handed in as a function. The fetch case fills a small script, reads its
 * texts directly on a fake machine, then runs the script on the same engine. Variables and text
 * cursor therefore carry over from step to step, and their order matters.
 */
#include "install/engine/texts.h"

#include <gtest/gtest.h>

#include "install/engine/test_script.h"
#include "install/shipped/shipped_image.h"
#include "platform/fake/fake_machine.h"

namespace engine {

using script::Opcode;
using script::ScriptImage;
using shipped::ShippedImage;

namespace {

using platform::fake::FakeMachine;
using test_support::TestScript;

// Two of the values end in a backslash, as a root path does, so a text that adds its own backslash
// gets a doubled one to reduce.
ScriptVariables Values() {
  ScriptVariables v;
  v.choiceResult = "choice";
  v.inputResult = "C:\\";
  v.bootDrive = "D:\\";
  v.userVar1 = "one";
  v.userVar2 = "$USERVAR3-two";  // a later variable: expanded by its own pass
  v.userVar3 = "three";
  return v;
}

TEST(ExpandVariables, Cases) {
  struct Case {
    std::string text;
    std::string currentPath;
    std::string expanded;
  };
  const Case cases[] = {
      {"no variables, no colon \\\\ here", "C:\\", "no variables, no colon \\\\ here"},
      {"$INPUTRESULT\\TIRAX.EXE", "C:\\", "C:\\TIRAX.EXE"},  // the doubled \ meets the colon
      {"[$INPUTRESULT][$INPUTRESULT]", "C:\\", "[C:\\][C:\\]"},
      {"A:\\\\X", "C:\\", "A:\\X"},
      {"\\\\SERVER", "C:\\", "\\\\SERVER"},
      {"C:\\\\\\X", "C:\\", "C:\\X"},
      {"$CURRENTDIR|$CURRENTDRIVE|$CURRENTPATH", "C:\\", "|C:|C:\\"},
      {"$CURRENTDIR|$CURRENTDRIVE|$CURRENTPATH", "E:\\TIRAX\\DATA",
       "TIRAX\\DATA|E:|E:\\TIRAX\\DATA"},
      {"$USERVAR2", "C:\\", "three-two"},
      {"x$BOOTDRIVEy", "C:\\", "xD:\\y"},
      {"$FINDRESULT $OTHER $choiceresult", "C:\\", "$FINDRESULT $OTHER $choiceresult"},
      {"word$CHOICERESULTword", "C:\\", "wordchoiceword"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandVariables(c.text, Values(), [&] { return c.currentPath; }), c.expanded)
        << c.text;
  }
}

// Each name gets a single pass. The one for $INPUTRESULT is over when $USERVAR1 brings that name
// in, while the one for $USERVAR2 is still to come.
TEST(ExpandVariables, AnEarlierNameInAValueStaysAsWritten) {
  ScriptVariables v;
  v.userVar1 = "$INPUTRESULT and $USERVAR2";
  v.inputResult = "in";
  v.userVar2 = "two";
  EXPECT_EQ(ExpandVariables("$USERVAR1", v, [] { return std::string("C:\\"); }),
            "$INPUTRESULT and two");
}

TEST(ExpandVariables, GrowthIsCutAt80) {
  ScriptVariables v;
  v.inputResult = std::string(50, 'x');
  const std::string out =
      ExpandVariables("$INPUTRESULT$INPUTRESULT", v, [] { return std::string("C:\\"); });
  // The first replacement gives 50 + 12 = 62 characters, the second 100, which is cut to 80.
  EXPECT_EQ(out, std::string(80, 'x'));
  // The current path is kept to 60 characters.
  const std::string longPath = "C:\\" + std::string(70, 'D');
  // The path has 73 characters, fewer than the 80 a text may hold, so only the path's own limit
  // can shorten it.
  EXPECT_EQ(ExpandVariables("$CURRENTPATH", v, [&] { return longPath; }), longPath.substr(0, 60));
}

TEST(ExpandVariables, AValueHoldingItsOwnNameComesToAnEnd) {
  const std::string values[] = {"$INPUTRESULT", "a$INPUTRESULT", "$INPUTRESULTb",
                                "$INPUTRESULT$INPUTRESULT", "C:\\\\$INPUTRESULT"};
  for (const auto& value : values) {
    ScriptVariables v;
    v.inputResult = value;
    const std::string out =
        ExpandVariables("<$INPUTRESULT>", v, [] { return std::string("C:\\"); });
    // Each occurrence written in the text is replaced once.
    std::string expected = "<" + value + ">";
    // Only the value with C: in it brings a colon, so only there does the expected text lose a
    // doubled backslash too.
    if (expected.find(':') != std::string::npos)
      for (size_t at; (at = expected.find("\\\\")) != std::string::npos;) expected.erase(at, 1);
    EXPECT_EQ(out, expected) << value;
  }
  ScriptVariables v;
  // The search goes on behind each inserted value, so two names become four and no more.
  v.userVar3 = "$USERVAR3$USERVAR3";
  EXPECT_EQ(ExpandVariables("$USERVAR3 $USERVAR3", v, [] { return std::string("C:\\"); }),
            "$USERVAR3$USERVAR3 $USERVAR3$USERVAR3");
}

TEST(BootDrive, FromComspec) {
  EXPECT_EQ(BootDriveFrom("D:\\DOS\\COMMAND.COM"), "D:\\");
  EXPECT_EQ(BootDriveFrom(""), "C:\\");
  EXPECT_EQ(BootDriveFrom("c:\\command.com"), "C:\\");
  EXPECT_EQ(BootDriveFrom("E:\\X;A:\\Y"), "E:\\");  // the last letter in A..Z order wins
  // A drive letter without a backslash after the colon does not count as a root.
  EXPECT_EQ(BootDriveFrom("Q:COMMAND.COM"), "C:\\");
}

TEST(FetchText, EntriesVariablesAndSetVar) {
  TestScript script;
  script.SetText(0, "");                 // all padding: empty
  script.SetText(1, "keeps blanks   ");  // trailing blanks stay
  script.SetText(2, "ABCDEFGH", 4);      // the length byte counts
  script.SetText(3, std::string("in\xFE"
                                "side\xFE\xFE",
                                9));  // only trailing 0xFE go
  script.SetText(4, "$USERVAR1\\BIN");
  script.SetText(5, "<$USERVAR2>");
  script.SetText(6, "$CURRENTDIR");
  script.SetText(7, "C:\\NEW");
  script.Slot(0, static_cast<uint8_t>(Opcode::FINDBOOT), 0, 0, 0);
  // SETVAR1 takes text 7 and must come before SETVAR2, whose text 4 holds $USERVAR1.
  script.Slot(4, static_cast<uint8_t>(Opcode::SETVAR1), 0, 0, 7);
  script.Slot(8, static_cast<uint8_t>(Opcode::SETVAR2), 0, 0, 4);
  script.Slot(12, static_cast<uint8_t>(Opcode::END), 0, 0, 0);
  platform::Environment env;
  env.Set("COMSPEC", "D:\\DOS\\COMMAND.COM");
  FakeMachine fake("", env);
  fake.MapTempDrive('C');
  ASSERT_EQ(fake.machine.dos.MakeDirectory("C:\\TIRAX"), 0);
  fake.machine.dos.SetCurrentPath("C:\\TIRAX");
  const ScriptImage image = script.Image();
  Engine engine(fake.machine, image);
  // userVar2 stays empty here, which is why text 5 comes out as <>.
  engine.state.variables.userVar1 = "C:\\APP";
  const std::string expected[] = {"",
                                  "keeps blanks   ",
                                  "ABCD",
                                  std::string("in\xFE"
                                              "side",
                                              7),
                                  "C:\\APP\\BIN",
                                  "<>",
                                  "TIRAX"};
  // Each fetch moves the cursor by one, so the expected texts must stand in table order; text 7 is
  // left for the script run.
  for (const auto& e : expected) EXPECT_EQ(FetchText(engine), e);
  EXPECT_EQ(engine.state.textCursor, 7);

  engine.state.textCursor = 0;
  RunScript(engine);
  EXPECT_EQ(engine.state.variables.bootDrive, "D:\\");
  EXPECT_EQ(engine.state.variables.userVar1, "C:\\NEW");
  EXPECT_EQ(engine.state.variables.userVar2, "C:\\NEW\\BIN");
  // The value was expanded when it was set, not when it is used.
  engine.state.variables.userVar1 = "other";
  engine.state.textCursor = 5;
  EXPECT_EQ(FetchText(engine), "<C:\\NEW\\BIN>");
}

TEST(MessageLine, LinesOfTheTableAndNothingOutsideIt) {
  const ScriptImage image(ShippedImage());
  EXPECT_EQ(MessageLine(image, 0), " Press: ESC - return, F8 - print file, F4 - search for text.");
  EXPECT_EQ(MessageLine(image, 26),
            "edit your CONFIG.SYS file to have at least a \"FILES=30\" statement.");
  EXPECT_EQ(MessageLine(image, 78), "ready to print. Press ESC to cancel print.");
  // 78 is the last line, so 79 and -1 test both sides of the table.
  EXPECT_EQ(MessageLine(image, 79), "");
  EXPECT_EQ(MessageLine(image, -1), "");
}

}  // namespace
}  // namespace engine
