/*
 * Runs small scripts of screen instructions in a fake machine and compares the text, attributes,
 * windows and variables they leave. A test adds instructions in order, each taking one slot of
 * four bytes, so the positions used as jump targets can be counted from the Add calls. The keys
 * given to the fixture are the user's whole input; a script that waits for more ends there with
 * status 3, which some tests use to look at a screen halfway.
 */
#include "install/engine/screen_instructions.h"

#include <gtest/gtest.h>

#include <fstream>

#include "install/engine/test_script.h"
#include "platform/fake/fake_machine.h"

namespace engine {

using script::Opcode;
using script::ScriptImage;

namespace {

using platform::fake::FakeMachine;
using test_support::High;
using test_support::Low;
using test_support::Outcome;
using test_support::RunToEnd;
using test_support::TestScript;

// Exactly one row wide, with counting digits, so that a lost or shifted column shows.
const std::string kEighty =
    "1234567890123456789012345678901234567890"
    "1234567890123456789012345678901234567890";

// The script is filled first and turned into an image by RunIt, which is why image and engine are
// optional. A test that must set variables before the run builds both itself and calls RunToEnd.
struct Fixture {
  explicit Fixture(std::string_view keys = "") : fake(keys) {}
  Outcome RunIt() {
    image.emplace(script.Image());
    engine.emplace(fake.machine, *image);
    return RunToEnd(*engine);
  }
  TestScript script;
  FakeMachine fake;
  std::optional<ScriptImage> image;
  // Declared last and so destroyed first, as it is built on the machine and the image above.
  std::optional<Engine> engine;
};

// Writing to column 80 of row 25 in the ordinary way would scroll the screen. The word on row 12
// is the probe: it would move to row 11.
TEST(StatusLines, EightyCharactersNeverScroll) {
  Fixture f;
  f.script.Add(Opcode::PRINTAT, {1, 12, 7, 0}, {"middle"});
  f.script.Add(Opcode::TOPLINE, {15, 7}, {kEighty});
  f.script.Add(Opcode::BOTTOMLINE, {0, 7}, {kEighty});
  f.script.Add(Opcode::END);
  EXPECT_FALSE(f.RunIt().exited);
  EXPECT_EQ(f.fake.Row(1), kEighty);
  EXPECT_EQ(f.fake.Row(12).substr(0, 6), "middle");  // nothing moved up
  EXPECT_EQ(f.fake.Row(25), kEighty.substr(0, 79) + " ");
  // An attribute is the background times 16 plus the foreground: 0 on 7 gives 0x70, and 15 on 7
  // gives 0x7F.
  EXPECT_EQ(f.fake.AttrAt(80, 25), 0x70);  // column 80 blank in the line's colours
  EXPECT_EQ(f.fake.AttrAt(1, 1), 0x7F);
  EXPECT_TRUE(f.engine->console.topLineTaken);
  EXPECT_TRUE(f.engine->console.bottomLineTaken);
}

TEST(PrintAt, ConsoleRulesHold) {
  Fixture f;
  // Columns 75 to 80 take the six letters "wrappi"; "ng" starts row 4.
  f.script.Add(Opcode::PRINTAT, {75, 3, 14, 1}, {"wrapping"});  // continues on row 4
  // With the cursor left behind "ng", the word joins it as "nghere".
  f.script.Add(Opcode::PRINTAT, {81, 30, 7, 0}, {"here"});      // off screen: cursor stays
  // The three letters fill columns 78 to 80 of the last row, and moving past them scrolls
  // everything up by one.
  f.script.Add(Opcode::PRINTAT, {78, 25, 7, 0}, {"abc"});       // past (80, 25): scrolls
  f.script.Add(Opcode::END);
  EXPECT_FALSE(f.RunIt().exited);
  // Everything has moved up one row by the scroll at the end.
  EXPECT_EQ(f.fake.Row(2).substr(74), "wrappi");
  // Row 4 before the scroll.
  EXPECT_EQ(f.fake.Row(3).substr(0, 7), "nghere ");
  EXPECT_EQ(f.fake.AttrAt(75, 2), 0x1E);
  EXPECT_EQ(f.fake.Row(24).substr(77), "abc");
  EXPECT_EQ(f.fake.Row(25), std::string(80, ' '));
}

// Six windows fit. The seventh must neither draw nor count, so a following CLOSEWINDOW takes away
// the sixth.
TEST(Windows, SeventhIsIgnoredAndCloseWindowRemovesTheSixth) {
  // Each window lies 5 columns right of and 1 row below the one before, so they overlap, and every
  // second one has a shadow. Closing one therefore has to restore parts of others.
  auto values = [](int i) {
    console::WindowValues v;
    v.column = static_cast<int8_t>(3 + 5 * i), v.row = static_cast<int8_t>(2 + i);
    v.width = 20, v.height = 5, v.fillColour = 7, v.frameColour = 4, v.framed = true;
    v.shadow = i % 2 == 1, v.title = "title";
    return v;
  };
  for (bool close : {false, true}) {
    Fixture f;
    for (int i = 0; i < 7; ++i) {
      const auto v = values(i);
      f.script.Add(Opcode::WINDOW,
                   {static_cast<uint8_t>(v.column), static_cast<uint8_t>(v.row), 20, 5, 7, 4, 1,
                    static_cast<uint8_t>(v.shadow)},
                   {"title", ""});
    }
    if (close) f.script.Add(Opcode::CLOSEWINDOW);
    f.script.Add(Opcode::END);
    EXPECT_FALSE(f.RunIt().exited);
    EXPECT_EQ(f.engine->windows.windowCount, close ? 5 : 6);

    // The same windows opened by hand: six, or five after the close.
    FakeMachine reference;
    console::ConsoleState refConsole(reference.machine);
    console::WindowStack refStack;
    for (int i = 0; i < (close ? 5 : 6); ++i) console::PushWindow(refConsole, refStack, values(i));
    // Comparing the whole video memory also catches cells that the ignored or closed window left
    // behind.
    EXPECT_EQ(f.fake.machine.video.Memory(), reference.machine.video.Memory()) << close;
  }
}

// Two runs of nearly the same script: the first stops on the cleared screen, the second goes on
// through REPAINT and shows the backdrop on the rows that TOPLINE and CLEARSCREEN had touched.
TEST(Backdrop, ClearScreenThenRepaintPaintsTheWholeScreenAgain) {
  Fixture f;
  f.script.Add(Opcode::BACKDROP, {14, 1}, {std::string(80, '\xB0')});
  f.script.Add(Opcode::TOPLINE, {15, 7}, {"top"});
  f.script.Add(Opcode::WINDOW, {10, 5, 20, 5, 7, 7, 1, 1}, {"", ""});
  f.script.Add(Opcode::REPAINT);  // closes the window; the top line stays
  f.script.Add(Opcode::WAITKEY, {13, 0, 0, 0});
  f.script.Add(Opcode::CLEARSCREEN);
  f.script.Add(Opcode::WAITKEY, {13, 0, 0, 0});
  f.script.Add(Opcode::REPAINT);
  f.script.Add(Opcode::END);
  // One key for two WAITKEYs: the first is answered, the second is where the run stops.
  f.fake.Type("<Enter>");
  const Outcome outcome = f.RunIt();
  // The key script ran out at the second WAITKEY, on the cleared screen.
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(f.fake.Row(1), std::string(80, ' '));
  EXPECT_EQ(f.fake.AttrAt(40, 13), 0x07);
  EXPECT_FALSE(f.engine->console.topLineTaken);
  EXPECT_EQ(f.engine->windows.windowCount, 0);
  // CLEARSCREEN leaves this set, which is what lets the REPAINT of the second run paint.
  EXPECT_TRUE(f.engine->state.backdropShown);

  Fixture g;
  g.script.Add(Opcode::BACKDROP, {14, 1}, {std::string(80, '\xB0')});
  g.script.Add(Opcode::TOPLINE, {15, 7}, {"top"});
  g.script.Add(Opcode::CLEARSCREEN);
  g.script.Add(Opcode::REPAINT);
  g.script.Add(Opcode::END);
  EXPECT_FALSE(g.RunIt().exited);
  // The row the top line had taken, one in the middle and the last one. If TOPLINE still held row
  // 1, it would stay blank here.
  for (int row : {1, 13, 25}) {
    EXPECT_EQ(g.fake.RowBytes(row), std::string(80, '\xB0')) << row;
    EXPECT_EQ(g.fake.AttrAt(80, row), 0x1E) << row;
  }
}

TEST(Backdrop, RepaintBeforeAnyBackdropDoesNothing) {
  Fixture f;
  f.script.Add(Opcode::PRINTAT, {1, 1, 7, 0}, {"kept"});
  f.script.Add(Opcode::REPAINT);
  f.script.Add(Opcode::END);
  EXPECT_FALSE(f.RunIt().exited);
  EXPECT_EQ(f.fake.Row(1).substr(0, 4), "kept");
}

TEST(Instructions, PauseBeepInputViewerColours) {
  Fixture f("<Enter><Esc>");  // ENTER ends the input, ESC gives up the missing file
  f.script.Add(Opcode::PAUSE, {90});
  f.script.Add(Opcode::PAUSE, {0});
  f.script.Add(Opcode::BEEP, {44});
  f.script.Add(Opcode::INPUT, {30, 14, 20, 15, 1}, {"C:\\TIRAX"});
  f.script.Add(Opcode::VIEWFILE, {}, {"README.TXT"});
  f.script.Add(Opcode::VIEWTEXTCOLORS, {14, 1});
  f.script.Add(Opcode::VIEWPROMPTCOLORS, {0, 3});
  f.script.Add(Opcode::END);
  const auto start = f.fake.backend.MonotonicMs();
  EXPECT_FALSE(f.RunIt().exited);
  // 90 seconds of PAUSE, none for PAUSE 0, and 300 milliseconds for the beep.
  EXPECT_EQ(f.fake.backend.MonotonicMs() - start, 90'000 + 300);
  EXPECT_EQ(f.fake.backend.tones, (std::vector<int>{440, 0}));
  const EditField& field = f.engine->state.editField;
  EXPECT_EQ(field.column, 30);
  EXPECT_EQ(field.row, 14);
  EXPECT_EQ(field.width, 20);
  EXPECT_EQ(field.foreground, 15);
  EXPECT_EQ(field.background, 1);
  // The field's own text stays padded to its width of 20: 8 characters and 12 blanks. Only the
  // input result is trimmed.
  EXPECT_EQ(field.text, "C:\\TIRAX" + std::string(12, ' '));
  EXPECT_EQ(f.engine->state.viewerTextColours.foreground, 14);
  EXPECT_EQ(f.engine->state.viewerPromptColours.background, 3);
}

// Keys typed into the field, then the last key and input result expected after them.
struct InputCase {
  const char* keys;
  uint8_t lastKey;
  std::string inputResult;
};

// Typing replaces the characters under the cursor: after three steps right, NEW and three blanks
// overwrite TIRAX and one blank, which leaves C:\NEW once the end is trimmed.
TEST(Input, EditedLineWithoutTrailingBlanksOnEnterOnlyAndLastKey) {
  const InputCase cases[] = {
      {"<Enter>", 13, "C:\\TIRAX"},
      {"<Del><Del><Del><Del><Del><Del><Del><Del><Enter>", 13, ""},  // cleared: empty
      {"<Right><Right><Right>NEW   <Enter>", 13, "C:\\NEW"},
      {"D<Esc>", 27, "before"},  // ESC keeps the previous value
      {"<Right><Right><Right><Right><Right><Right><Right><Right><Right><Right>x<Enter>", 13,
       "C:\\TIRAX  x"},  // blanks inside the text stay
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.keys);
    Fixture f(c.keys);
    // The field's starting text comes from a variable, so the value set below is what the user
    // edits.
    f.script.Add(Opcode::INPUT, {30, 14, 20, 15, 1}, {"$USERVAR2"});
    f.script.Add(Opcode::END);
    f.image.emplace(f.script.Image());
    f.engine.emplace(f.fake.machine, *f.image);
    f.engine->state.variables.userVar2 = "C:\\TIRAX";
    // A value no row can type, so the Esc row can tell a kept result from a new one.
    f.engine->state.variables.inputResult = "before";
    EXPECT_FALSE(RunToEnd(*f.engine).exited);
    EXPECT_EQ(f.engine->state.lastKey, c.lastKey);
    EXPECT_EQ(f.engine->state.variables.inputResult, c.inputResult);
  }
}

TEST(ViewFile, ShowsTheFileThenClosesTheScriptWindows) {
  Fixture f("<PgDn><Esc>");
  std::ofstream(f.fake.MapTempDrive('C') + "/README.TXT", std::ios::binary)
      << std::string(30, 'a') + "\r\n" + std::string(23, '\n') + "second page\r\n";
  f.script.Add(Opcode::VIEWTEXTCOLORS, {14, 1});
  f.script.Add(Opcode::VIEWPROMPTCOLORS, {15, 4});
  // Opened before the viewer runs and filled in colour 2, so that its closing afterwards can be
  // seen at column 60, row 20.
  f.script.Add(Opcode::WINDOW, {60, 20, 10, 3, 2, 0, 0, 0}, {"", ""});
  // The script's path has two backslashes after the colon, and the file is found all the same.
  f.script.Add(Opcode::VIEWFILE, {}, {"C:\\\\README.TXT"});
  f.script.Add(Opcode::END);
  EXPECT_FALSE(f.RunIt().exited);
  EXPECT_EQ(f.engine->windows.windowCount, 0);
  EXPECT_EQ(f.fake.Row(1).substr(0, 12), "second page ");  // the last page stays
  // 14 on 1 for the text; the prompt row below has 15 on 4, as the two colour instructions set
  // them.
  EXPECT_EQ(f.fake.AttrAt(1, 1), 0x1E);
  EXPECT_EQ(f.fake.AttrAt(1, 25), 0x4F);
  // What the window covered before it opened is back.
  EXPECT_EQ(f.fake.CharAt(60, 20), ' ');
  EXPECT_EQ(f.fake.AttrAt(60, 20), 0x07);
}

// Giving up on a missing file does not end the installation: the script continues with the next
// instruction.
TEST(ViewFile, MissingFileIsReportedAndRetriedWhileTheUserAsks) {
  Fixture f("<Enter><Esc>");
  f.fake.MapTempDrive('C');
  f.script.Add(Opcode::VIEWFILE, {}, {"C:\\DOCS\\NONE.TXT"});
  f.script.Add(Opcode::SETVAR1, {}, {"went on"});
  f.script.Add(Opcode::END);
  // Taken before the run, to compare with the screen after the dialog has closed.
  const std::string before = f.fake.Screen();
  EXPECT_FALSE(f.RunIt().exited);
  EXPECT_EQ(f.engine->state.variables.userVar1, "went on");
  EXPECT_FALSE(f.fake.machine.keyboard.KeyPressed());  // ENTER retried, ESC gave up
  EXPECT_EQ(f.fake.Screen(), before);                  // nothing shown, the dialog gone
}

TEST(ViewFile, TheSearchEntryEndsWithTheLastKeyTheScriptTests) {
  // F4 opens the search entry, the first Esc leaves it and the second ends the viewer.
  Fixture f("<F4><Esc><Esc>");
  std::ofstream(f.fake.MapTempDrive('C') + "/README.TXT") << "text\r\n";
  f.script.Add(Opcode::VIEWFILE, {}, {"README.TXT"});    // 0
  // Jumps to 16 if the last key was Esc; otherwise the END at 8 stops the run and userVar1 stays
  // unset.
  f.script.Add(Opcode::IFKEY, {27, High(16), Low(16)});  // 4
  f.script.Add(Opcode::END);                             // 8
  f.script.Add(Opcode::END);                             // 12
  f.script.Add(Opcode::SETVAR1, {}, {"escaped"});        // 16
  f.script.Add(Opcode::END);
  EXPECT_FALSE(f.RunIt().exited);
  EXPECT_EQ(f.engine->state.lastKey, 27);
  EXPECT_EQ(f.engine->state.variables.userVar1, "escaped");
}

// The options menu of the shipped script, with targets as given.
void AddMenu(TestScript& s, std::vector<int> targets, std::vector<std::string> results = {}) {
  // MENU takes one slot and each item another, so with n items MENUEND lies 4 * (n + 1) bytes
  // after MENU: 12 for two items in a menu at 0.
  s.Add(Opcode::MENU, {17, 9, 7, 1, 15, 1, 1, 7, 2, 1, 30});
  for (size_t i = 0; i < targets.size(); ++i) {
    const int t = targets[i];
    // A negative target is written with 255 as its high byte, which stands for no target. Items
    // beyond the end of results get an empty result.
    s.Add(Opcode::MENUITEM, {t < 0 ? uint8_t{255} : High(t), t < 0 ? uint8_t{0} : Low(t)},
          {"item" + std::to_string(i), i < results.size() ? results[i] : ""});
  }
  s.Add(Opcode::MENUEND);
}

// The second item stores 12 in slot 1 and goes to 200; RETURN takes that slot off again, and the
// script continues at 16.
TEST(Menu, ChoiceCallsItsTargetAndReturnResumesAfterMenuEnd) {
  Fixture f("<Down><Enter>");
  AddMenu(f.script, {100, 200}, {"first", "second"});  // 0, items 4 and 8, MENUEND 12
  f.script.Add(Opcode::SETVAR1, {}, {"after menu"});   // 16
  f.script.Add(Opcode::END);
  f.script.At(200);
  f.script.Add(Opcode::SETVAR2, {}, {"$CHOICERESULT"});
  f.script.Add(Opcode::RETURN);
  const auto before = f.fake.machine.video.Memory();
  EXPECT_FALSE(f.RunIt().exited);
  EXPECT_EQ(f.engine->state.variables.userVar2, "second");
  EXPECT_EQ(f.engine->state.variables.userVar1, "after menu");
  EXPECT_EQ(f.engine->state.lastKey, 13);
  EXPECT_EQ(f.engine->state.callDepth, 0);
  EXPECT_EQ(f.engine->state.callStack[1], 12);  // the MENUEND position
  // The menu has put back every cell it drew on.
  EXPECT_EQ(f.fake.machine.video.Memory(), before);
}

TEST(Menu, WithoutTargetTheScriptGoesOnAfterMenuEnd) {
  Fixture f("<Enter>");
  AddMenu(f.script, {-1, 100}, {"", "x"});
  f.script.Add(Opcode::END);
  EXPECT_FALSE(f.RunIt().exited);
  EXPECT_EQ(f.engine->state.variables.choiceResult, "");
  EXPECT_EQ(f.engine->state.callDepth, 0);
  // The END at 16 has run and the position stands one slot beyond it.
  EXPECT_EQ(f.engine->state.instructionPosition, 20);  // the END after MENUEND at 12 ran
}

TEST(Menu, OnAFullStackAChoiceReplacesTheTopSlot) {
  Fixture f("<Enter>");
  // Each CALL goes to the slot right after itself, so the script runs straight on while the four
  // slots fill with 0, 4, 8 and 12.
  for (int i = 0; i < 4; ++i) f.script.Add(Opcode::CALL, {0, static_cast<uint8_t>(4 * (i + 1))});
  AddMenu(f.script, {100});  // MENU at 16, MENUEND at 24
  f.script.Add(Opcode::END);
  f.script.At(100);
  f.script.Add(Opcode::END);
  EXPECT_FALSE(f.RunIt().exited);
  EXPECT_EQ(f.engine->state.callDepth, 4);
  EXPECT_EQ(f.engine->state.callStack[3], 8);
  // The 12 of the last CALL has been replaced by the MENUEND position, while slot 3 below it is
  // unchanged.
  EXPECT_EQ(f.engine->state.callStack[4], 24);
  EXPECT_EQ(f.engine->state.instructionPosition, 104);
}

TEST(Menu, MoreThanTenItemsIsADamagedScript) {
  Fixture f("<Enter>");
  // One item over the limit, all without a target; the run must stop while reading them, before
  // the menu can take the Enter.
  AddMenu(f.script, std::vector<int>(11, -1));
  f.script.Add(Opcode::END);
  const Outcome outcome = f.RunIt();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.message.find("the menu at 0 has more than 10 items"), std::string::npos)
      << outcome.message;
}

// The fixture has no keys, so a menu waiting for one would end the run early and "went on" would
// never be stored.
TEST(Menu, WithoutItemsNothingIsShownAndNoKeyIsRead) {
  Fixture f;
  AddMenu(f.script, {});
  f.script.Add(Opcode::SETVAR1, {}, {"went on"});
  f.script.Add(Opcode::END);
  EXPECT_FALSE(f.RunIt().exited);
  EXPECT_EQ(f.engine->state.variables.userVar1, "went on");
}

}  // namespace
}  // namespace engine
