#include "install/engine/interpreter.h"

#include <gtest/gtest.h>

#include <filesystem>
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

// Each marker writes its letter in row 1 at the next column, so the row shows what ran in order.
struct Trace {
  TestScript script;
  int column = 1;
  int Mark(char letter) {
    return script.Add(Opcode::PRINTAT, {static_cast<uint8_t>(column++), 1, 7, 0},
                      {std::string(1, letter)});
  }
};

std::string Ran(const FakeMachine& fake) {
  std::string row = fake.Row(1);
  return row.substr(0, row.find(' '));
}

TEST(RunScript, EndFirstStopsAtOnceLeavingTheScreen) {
  TestScript script;
  script.Add(Opcode::END);
  script.Add(Opcode::PRINTAT, {1, 1, 7, 0}, {"X"});
  FakeMachine fake;
  const ScriptImage image = script.Image();
  Engine engine(fake.machine, image);
  const auto before = fake.machine.video.Memory();
  const Outcome outcome = RunToEnd(engine);
  EXPECT_FALSE(outcome.exited);
  EXPECT_EQ(fake.machine.video.Memory(), before);
  EXPECT_EQ(engine.state.instructionPosition, 4);
}

TEST(RunScript, UnassignedAndInnerOpcodesAreSkippedWithoutTouchingTheirOperands) {
  Trace t;
  t.Mark('a');
  // Inner instructions of the blocks, and unassigned values, with operand and text positions
  // outside their areas: nothing is fetched, so nothing is read.
  for (uint8_t op : {0x43, 0x49, 0x4A, 0x5E, 0x60, 0x64, 0x66, 0x69, 0x6A, 0x4B, 0x4C, 0x59, 0x61,
                     0x67, 0x6B, 0x71, 0x72, 0x00, 0xFF}) {
    t.script.Slot(t.script.Next(), op, 255, 255, 255);
    t.script.At(t.script.Next() + 4);
  }
  t.Mark('b');
  t.script.Add(Opcode::END);
  FakeMachine fake;
  const ScriptImage image = t.script.Image();
  Engine engine(fake.machine, image);
  EXPECT_FALSE(RunToEnd(engine).exited);
  EXPECT_EQ(Ran(fake), "ab");
}

TEST(RunScript, ControlPastTheLastSlotEndsTheRunAsEndDoes) {
  struct Case {
    const char* what;
    int target;  // -1: no jump, fall through the unfilled slots
  };
  const Case cases[] = {{"fall through", -1},
                        {"jump to 940", 940},
                        {"jump to 937", 937},
                        {"far jump", 255 * 250 + 255}};
  for (const auto& c : cases) {
    Trace t;
    t.Mark('a');
    if (c.target >= 0) t.script.Add(Opcode::IFKEY, {0, High(c.target), Low(c.target)});
    t.Mark('b');  // IFKEY with LastKey 0 and key 0 jumps over this
    FakeMachine fake;
    const ScriptImage image = t.script.Image();
    Engine engine(fake.machine, image);
    EXPECT_FALSE(RunToEnd(engine).exited) << c.what;
    EXPECT_EQ(Ran(fake), c.target >= 0 ? "a" : "ab") << c.what;
    EXPECT_GT(engine.state.instructionPosition, kLastInstruction) << c.what;
  }
}

TEST(RunScript, JumpsLandOnTheirTargetIncludingZero) {
  Trace t;
  t.script.Add(Opcode::IFKEY, {27, 0, 16});      // 0: taken on the second pass only
  t.Mark('a');                                   // 4
  t.script.Add(Opcode::WAITKEY, {27, 0, 0, 0});  // 8
  t.script.Add(Opcode::IFKEY, {27, 0, 0});       // 12: back to 0
  t.Mark('b');                                   // 16
  t.script.Add(Opcode::END);
  FakeMachine fake("<Esc>");
  const ScriptImage image = t.script.Image();
  Engine engine(fake.machine, image);
  EXPECT_FALSE(RunToEnd(engine).exited);
  EXPECT_EQ(Ran(fake), "ab");
  EXPECT_EQ(engine.state.lastKey, 27);
}

TEST(WaitKey, WaitsForItsKeysUpperCasedAndAnyExtendedKeyMeetsKeyZero) {
  Trace t;
  t.script.Add(Opcode::WAITKEY, {13, 27, 'Y', 0});  // x is ignored, y counts as Y
  t.Mark('1');
  t.script.Add(Opcode::IFKEY, {'Y', 0, 16});
  t.Mark('n');
  t.script.Add(Opcode::WAITKEY, {13, 27, 0, 0});  // 16: <Down> ends it with LastKey 0 ...
  t.script.Add(Opcode::IFKEY, {0, 0, 28});
  t.Mark('n');
  t.script.Add(Opcode::WAITKEY, {'P', 0, 0, 0});  // 28: ... and its scan code 80 ('P') is next
  t.Mark('2');
  t.script.Add(Opcode::END);
  FakeMachine fake("xy<Down>");
  const ScriptImage image = t.script.Image();
  Engine engine(fake.machine, image);
  EXPECT_FALSE(RunToEnd(engine).exited);
  EXPECT_EQ(fake.Row(1).substr(0, 4), "1  2");  // both jumps were taken
  EXPECT_EQ(engine.state.lastKey, 'P');
  EXPECT_EQ(fake.backend.KeysLeft(), 0u);
}

TEST(CallStack, FourNestedCallsFillItAndAFifthFallsThrough) {
  TestScript script;
  for (int i = 0; i < 4; ++i) {
    script.Add(Opcode::CALL, {0, static_cast<uint8_t>(8 * (i + 1))});  // 8i: call 8(i+1)
    script.Add(Opcode::END);
  }
  script.Add(Opcode::CALL, {0, 100});                 // 32: the fifth does nothing
  script.Add(Opcode::SETVAR1, {}, {"fell through"});  // 36
  script.Add(Opcode::END);
  script.At(100);
  script.Add(Opcode::SETVAR1, {}, {"called"});
  script.Add(Opcode::END);
  FakeMachine fake;
  const ScriptImage image = script.Image();
  Engine engine(fake.machine, image);
  EXPECT_FALSE(RunToEnd(engine).exited);
  EXPECT_EQ(engine.state.variables.userVar1, "fell through");
  EXPECT_EQ(engine.state.callDepth, 4);
  EXPECT_EQ(engine.state.callStack[1], 0);
  EXPECT_EQ(engine.state.callStack[4], 24);
}

TEST(CallStack, ReturnResumesAfterTheCallAndDoesNothingWhenEmpty) {
  Trace t;
  t.script.Add(Opcode::CALL, {0, 16});  // 0
  t.Mark('b');                          // 4
  t.script.Add(Opcode::RETURN);         // 8: back to 8 + 4 from the second call
  t.script.Add(Opcode::END);            // 12
  t.Mark('a');                          // 16
  t.script.Add(Opcode::RETURN);         // 20: to 4
  FakeMachine fake;
  const ScriptImage image = t.script.Image();
  Engine engine(fake.machine, image);
  EXPECT_FALSE(RunToEnd(engine).exited);
  // a ran first (column 2), then b (column 1); the RETURN at 8 met an empty stack and went on.
  EXPECT_EQ(Ran(fake), "ba");
  EXPECT_EQ(engine.state.callDepth, 0);
}

TEST(Blocks, OpenersGoOnAfterTheirEndInstruction) {
  Trace t;
  t.script.Add(Opcode::COPYBLOCK);
  t.script.Add(Opcode::DESTDIR, {}, {"C:\\TIRAX"});
  t.Mark('x');  // inside the block: not run as an instruction of its own
  t.script.Add(Opcode::COPYEND);
  t.Mark('a');
  t.script.Add(Opcode::EDITFILE);
  t.script.Add(Opcode::EDITTARGET, {}, {"C:\\CONFIG.SYS"});
  t.Mark('y');  // inside the block: not run as an instruction of its own
  t.script.Add(Opcode::EDITEND);
  t.Mark('b');
  t.script.Add(Opcode::END);
  FakeMachine fake;
  std::ofstream(fake.MapTempDrive('C') + "/CONFIG.SYS") << "FILES=30\r\n";
  const ScriptImage image = t.script.Image();
  Engine engine(fake.machine, image);
  EXPECT_FALSE(RunToEnd(engine).exited);
  EXPECT_EQ(fake.Row(1).substr(0, 4), " a b");  // x and y were not run
}

TEST(SystemInstructions, FetchTheirOperandsInOrderAndGoOn) {
  Trace t;
  t.script.Add(Opcode::RUN, {}, {"SETUP.EXE /Q"});
  t.script.Add(Opcode::OPENLOG, {}, {"INSTALL.LOG"});
  t.script.Add(Opcode::NEEDSPACE, {0, 0, 0, 0, 0, 1, 0, 0});
  t.script.Add(Opcode::CHECKSPACE, {}, {"C:"});
  t.script.Add(Opcode::NEEDSPACE, {0, 0, 0, 0, 0, 0, 0, 0});
  t.script.Add(Opcode::CHECKSPACE);  // nothing required: its text is not fetched
  t.script.Add(Opcode::CHDIR, {}, {"C:\\TIRAX"});
  t.script.Add(Opcode::NEEDDOS, {3, 30});
  t.script.Add(Opcode::WRITEFILE, {2}, {"A.BAT", "line 1", "line 2"});
  t.script.Add(Opcode::SHELL, {}, {"copy a prn"});
  t.Mark('a');
  t.script.Add(Opcode::END);
  FakeMachine fake;
  const std::string& c = fake.MapTempDrive('C');
  std::filesystem::create_directory(c + "/TIRAX");
  fake.FakeProgramRuns(0);
  const ScriptImage image = t.script.Image();
  Engine engine(fake.machine, image);
  EXPECT_FALSE(RunToEnd(engine).exited);
  EXPECT_EQ(Ran(fake), "a");
  ASSERT_EQ(fake.programRuns.size(), 2u);
  EXPECT_EQ(fake.programRuns[0].program, "SETUP.EXE");
  EXPECT_EQ(fake.programRuns[1].tail, "/C copy a prn");
  EXPECT_EQ(fake.machine.dos.CurrentPath(), "C:\\TIRAX");
  EXPECT_TRUE(std::filesystem::exists(c + "/INSTALL.LOG"));
  EXPECT_TRUE(std::filesystem::exists(c + "/TIRAX/A.BAT"));
}

// A damaged image ends the run with a message; nothing is read outside the four areas (the test
// image is a heap block of exactly the image's size, so the sanitizer build would catch it).
TEST(DamagedScript, EndsWithAMessageAndAClearScreen) {
  struct Case {
    const char* what;
    void (*build)(TestScript&);
    const char* message;
  };
  const Case cases[] = {
      {"operand position 960", [](TestScript& s) { s.Slot(0, 0x3D, 3, 210, 0); },
       "operand position 960 is past the operand area (instruction at position 0)"},
      {"operand position 1250", [](TestScript& s) { s.Slot(0, 0x3D, 5, 0, 0); },
       "operand position 1250"},
      {"operand position 64005, far past the whole image",
       [](TestScript& s) { s.Slot(0, 0x3D, 255, 255, 0); }, "operand position 64005"},
      {"operands running past the area",
       [](TestScript& s) { s.Slot(0, 0x3D, 3, 207, 0); },  // 957: the fourth byte is 960
       "operand position 960"},
      {"text index 200", [](TestScript& s) { s.Slot(0, 0x6E, 0, 0, 200); },
       "text index 200 is past the text table"},
      {"text index 255 at 8",
       [](TestScript& s) {
         s.Add(Opcode::CLEARSCREEN);
         s.Add(Opcode::REPAINT);
         s.Slot(8, 0x55, 0, 0, 255);
       },
       "text index 255 is past the text table (instruction at position 8)"},
      {"copy block without end",
       [](TestScript& s) {
         s.Add(Opcode::COPYBLOCK);
         s.Add(Opcode::COPYFILES, {}, {"*.*"});
         s.Add(Opcode::END);
       },
       "the COPYBLOCK block at 0 has no COPYEND"},
      {"edit block without end",
       [](TestScript& s) {
         s.At(932);
         s.Add(Opcode::EDITFILE);
       },
       "the EDITFILE block at 932 has no EDITEND"},
  };
  for (const auto& c : cases) {
    TestScript script;
    c.build(script);
    FakeMachine fake;
    fake.machine.video.PutCell(3, 3, 'Q', 0x1E);
    const ScriptImage image = script.Image();
    Engine engine(fake.machine, image);
    console::HideCursor(engine.console);
    const Outcome outcome = RunToEnd(engine);
    EXPECT_TRUE(outcome.exited) << c.what;
    EXPECT_EQ(outcome.status, 1) << c.what;
    EXPECT_NE(outcome.message.find(c.message), std::string::npos)
        << c.what << ": " << outcome.message;
    EXPECT_EQ(fake.CharAt(4, 4), ' ') << c.what;
    EXPECT_EQ(fake.AttrAt(4, 4), 0x07) << c.what;
    EXPECT_FALSE(fake.machine.video.CursorHidden()) << c.what;
  }
}

}  // namespace
}  // namespace engine
