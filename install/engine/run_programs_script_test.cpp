/*
 * Runs SHELL and RUN instructions through the engine on a fake machine and checks which program is
 * started, with which command tail, and what a failed start leads to. Each test fills the
 * fixture's script, runs it to its end and then reads the recorded program runs, the engine's
 * variables or the files left on drive C:. Where FakeProgramRuns is called, the outcome of a start
 * is dictated; otherwise the program is really run.
 */
#include "install/fileops/run_programs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "install/engine/test_script.h"
#include "platform/fake/fake_machine.h"

namespace fileops {
namespace {

using engine::test_support::Outcome;
using engine::test_support::RunToEnd;
using engine::test_support::TestScript;
using platform::fake::FakeMachine;
using script::Opcode;

using Fixture = engine::test_support::ScriptRun;

// Only the drive of COMSPEC counts: C:\DOS\COMMAND.COM still gives C:\COMMAND.COM. Without a match
// the boot drive falls back to C:.
TEST(Shell, TakesTheInterpreterFromTheBootDriveOfComspec) {
  const struct {
    std::optional<std::string> comspec;
    const char* program;
    const char* bootDrive;
  } cases[] = {
      {"C:\\DOS\\COMMAND.COM", "C:\\COMMAND.COM", "C:\\"},
      {"D:\\COMMAND.COM", "D:\\COMMAND.COM", "D:\\"},
      {std::nullopt, "C:\\COMMAND.COM", "C:\\"},
      {"d:\\command.com", "C:\\COMMAND.COM", "C:\\"},  // the search is case-sensitive
  };
  for (const auto& c : cases) {
    platform::Environment env;
    if (c.comspec) env.Set("COMSPEC", *c.comspec);
    Fixture f("", env);
    f.fake.FakeProgramRuns(0);
    f.script.Add(Opcode::SHELL, {}, {"copy tiraxodd.doc prn > nul"});
    f.script.Add(Opcode::END);
    EXPECT_FALSE(f.RunIt().exited);
    ASSERT_EQ(f.fake.programRuns.size(), 1u);
    EXPECT_EQ(f.fake.programRuns[0].program, c.program);
    EXPECT_EQ(f.fake.programRuns[0].tail, "/C copy tiraxodd.doc prn > nul");
    EXPECT_EQ(f.engine->state.variables.bootDrive, c.bootDrive);
  }
}

// The characters <, > and | are dropped from the values of variables, while the script's own ">
// nul" keeps its redirection.
TEST(RunAndShell, UserValuesCannotRedirectOrPipeTheCommand) {
  Fixture f;
  f.fake.FakeProgramRuns(0);
  f.script.Add(Opcode::SHELL, {}, {"copy a.txt $INPUTRESULT > nul"});
  f.script.Add(Opcode::RUN, {}, {"SETUP.EXE $USERVAR1"});
  f.script.Add(Opcode::END);
  // Image and engine are built here by hand, because the variables belong to the engine's state
  // and must be set before the run starts.
  f.image.emplace(f.script.Image());
  f.engine.emplace(f.fake.machine, *f.image);
  f.engine->state.variables.inputResult = "x > C:\\CONFIG.SYS";
  f.engine->state.variables.userVar1 = "<in |more";
  EXPECT_FALSE(RunToEnd(*f.engine).exited);
  ASSERT_EQ(f.fake.programRuns.size(), 2u);
  // Only the > itself goes; the blanks on both its sides stay, hence two blanks after x.
  EXPECT_EQ(f.fake.programRuns[0].tail, "/C copy a.txt x  C:\\CONFIG.SYS > nul");
  EXPECT_EQ(f.fake.programRuns[1].tail, "in more");
  // The stored values themselves are untouched.
  EXPECT_EQ(f.engine->state.variables.inputResult, "x > C:\\CONFIG.SYS");
}

TEST(Run, StartsTheProgramAndWaitsForIt) {
  Fixture f;
  // A batch file that leaves a trace of its parameters: it ran, and it had ended before the
  // instruction after RUN, which reads the trace.
  std::ofstream(f.c + "/SETUP.BAT", std::ios::binary) << "echo %1 > RAN.TXT\r\n";
  // The leading blanks belong neither to the program's name nor to its tail.
  f.script.Add(Opcode::RUN, {}, {"   SETUP.BAT /Q"});
  f.script.Add(Opcode::SHELL, {}, {"copy ran.txt copied.txt > nul"});
  f.script.Add(Opcode::END);
  EXPECT_FALSE(f.RunIt().exited);
  std::ifstream in(f.c + "/COPIED.TXT", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Only the parameter is compared, as echo also writes the blank before > and a line end.
  EXPECT_EQ(text.str().substr(0, 2), "/Q");
  ASSERT_EQ(f.fake.programRuns.size(), 2u);
  EXPECT_EQ(f.fake.programRuns[0].program, "SETUP.BAT");
  EXPECT_EQ(f.fake.programRuns[0].tail, "/Q");
}

TEST(Run, AProgramThatCannotStartIsReportedWithRetryOrQuit) {
  const struct {
    const char* what;
    int dosError;  // -1: a real run of a program that is not there
    const char* keys;
    int status;  // 3: a dialog still waits; the error's number: given up there
    size_t runs;
    const char* error;
  } cases[] = {
      {"missing program: the dialog waits", -1, "", 3, 1, "220"},
      {"ENTER tries again", -1, "<Enter>", 3, 2, "220"},
      {"ESC ends the installation", -1, "<Enter><Esc>", 220, 2, ""},
      {"out of memory", 8, "", 3, 1, "224"},
      {"out of memory: ENTER does not answer", 8, "<Enter><Esc>", 224, 1, ""},
      {"any other error under its own number", 5, "", 3, 1, "5"},
      {"a program that starts: no dialog, its exit code unread", 0, "", 0, 1, ""},
  };
  for (const auto& c : cases) {
    Fixture f(c.keys);
    // The second argument is the exit code. In the row with error 0 it is 7, yet the expected
    // status is 0.
    if (c.dosError >= 0) f.fake.FakeProgramRuns(c.dosError, 7);
    f.script.Add(Opcode::RUN, {}, {"NOSUCH.EXE /X"});
    f.script.Add(Opcode::END);
    const Outcome o = f.RunIt();
    EXPECT_EQ(o.status, c.status) << c.what;
    EXPECT_EQ(f.fake.programRuns.size(), c.runs) << c.what;
    // An empty number means that no dialog is left to look at when the run ends.
    if (*c.error) {
      EXPECT_EQ(f.DialogNumber(), c.error) << c.what;
      if (std::string(c.error) == "220") {
        EXPECT_NE(f.fake.Row(17).find("NOSUCH.EXE"), std::string::npos) << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace fileops
