/*
 * Runs the system instructions as small scripts on a fake machine whose drives are temporary host
 * directories, then compares the screen, the exit status and the files left behind. A run with no
 * keys left stops at its first dialog with status 3, which is how the tests read the error number
 * on display. When Esc gives up at an error, that number becomes the exit status. The helpers that
 * are plain functions, such as RequiredBytesFrom and DosOlderThan, are also checked directly
 * against tables.
 */
#include "install/engine/system_instructions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "install/engine/test_script.h"
#include "platform/fake/fake_machine.h"

namespace engine {

using script::Opcode;

namespace {

using platform::fake::FakeMachine;
using test_support::Outcome;
using test_support::RunToEnd;
using test_support::TestScript;

// Binary mode keeps CR LF as written. A file that cannot be opened reads as an empty string, so a
// test that expects empty content must check separately that the file exists.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, closed at the end of the statement, so the content is on the host
// before the script runs. Content already there is replaced.
void WriteHost(const std::string& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

using Fixture = engine::test_support::ScriptRun;

// Each digit is weighted by ten to the power of its index: a 5 at index 4 is 5 * 10,000 = 50,000.
// In the last case 255 * 10,000,000 = 2,550,000,000 does not fit a signed 32-bit value, and taking
// off 4,294,967,296 leaves -1,744,967,296.
TEST(NeedSpace, DigitsLeastSignificantFirst) {
  const struct {
    std::array<uint8_t, 8> digits;
    int32_t bytes;
  } cases[] = {
      {{0, 0, 0, 0, 5, 0, 0, 0}, 50'000},
      {{9, 9, 9, 9, 9, 9, 9, 9}, 99'999'999},
      {{1, 2, 3, 4, 5, 6, 7, 8}, 87'654'321},
      {{0, 0, 0, 0, 0, 0, 0, 0}, 0},
      // Digit bytes above 9 are outside what a script compiler writes; the sum stays exact in
      // 32 bits and wraps as they do.
      {{0, 0, 0, 0, 0, 0, 0, 255}, -1'744'967'296},
  };
  for (const auto& c : cases) EXPECT_EQ(RequiredBytesFrom(c.digits), c.bytes);

  Fixture f;
  f.script.Add(Opcode::NEEDSPACE, {0, 0, 0, 0, 5, 0, 0, 0});
  f.script.Add(Opcode::END);
  EXPECT_FALSE(f.RunIt().exited);
  // The number outlives the instruction in the engine's state, where a later CHECKSPACE finds it.
  EXPECT_EQ(f.engine->state.requiredBytes, 50'000);
}

// The loop in DriveNamedIn overwrites its result at each later letter it finds, so "D: THEN A:"
// ends at D, which is 'D' - 'A' + 1 = 4. A letter without its colon does not count and leaves the
// default of 3.
TEST(CheckSpace, DriveFromTheLastLetterWithAColon) {
  const struct {
    const char* text;
    int drive;
  } cases[] = {
      {"D:\\APPS", 4},
      {"", 3},
      {"\\TIRAX", 3},
      {"A: THEN D:", 4},
      {"D: THEN A:", 4},  // alphabetical order decides, not the order in the
                          // text
      {"Z:", 26},
      {"D", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(DriveNamedIn(c.text), c.drive) << c.text;
}

// CHECKSPACE runs twice, once before any NEEDSPACE and once after one that asks for 0 bytes; both
// must return before touching the text.
TEST(CheckSpace, NothingRequiredFetchesNoText) {
  Fixture f;
  // The text index is past the table: fetching it would stop the run as a damaged script.
  f.script.Slot(0, static_cast<uint8_t>(Opcode::CHECKSPACE), 0, 0, 250);
  f.script.At(4);
  f.script.Add(Opcode::NEEDSPACE, {0, 0, 0, 0, 0, 0, 0, 0});
  // Slot writes an instruction without moving the place of the next one, hence the At calls. Slots
  // are 4 bytes, so the four instructions stand at 0, 4, 8 and 12.
  f.script.Slot(8, static_cast<uint8_t>(Opcode::CHECKSPACE), 0, 0, 250);
  f.script.At(12);
  f.script.Add(Opcode::END);
  EXPECT_FALSE(f.RunIt().exited);
}

struct SpaceRun {
  int64_t freeBytes;  // what drive D: has; -1: D: is not mapped
  const char* text;
  bool passes;
  const char* error;  // shown while the dialog waits
};

TEST(CheckSpace, TooLittleSpaceOrNoDriveEndsTheInstallation) {
  const SpaceRun runs[] = {
      {60'000, "$INPUTRESULT", true, ""},
      {50'000, "$INPUTRESULT", true, ""},  // exactly enough
      {49'999, "$INPUTRESULT", false, "221"},
      {-1, "$INPUTRESULT", false, "5"},  // "Access denied"
      {10, "\\TIRAX", true, ""},         // no drive named: C: is checked
  };
  // Three key strings per case: with none the dialog is left waiting, and the other two must both
  // end the run at the same error, which shows that Enter was passed over.
  for (const auto& r : runs) {
    // ENTER does not answer these dialogs; ESC does, and the installation ends.
    for (const char* keys : {"", "<Esc>", "<Enter><Esc>"}) {
      Fixture f(keys);
      // A negative figure leaves D: unmapped, which FreeSpace reports as -1; CheckSpace turns that
      // into error 5 instead of the one for a full disk.
      if (r.freeBytes >= 0) {
        f.fake.MapTempDrive('D');
        platform::DriveFaults faults;
        faults.hostFreeBytes = r.freeBytes;
        f.fake.machine.dos.InjectFaults('D', faults);
      }
      f.script.Add(Opcode::NEEDSPACE, {0, 0, 0, 0, 5, 0, 0, 0});
      f.script.Add(Opcode::CHECKSPACE, {}, {r.text});
      f.script.Add(Opcode::PRINTAT, {1, 1, 7, 0}, {"after"});
      f.script.Add(Opcode::END);
      f.image.emplace(f.script.Image());
      f.engine.emplace(f.fake.machine, *f.image);
      // RunIt would build the engine and run it in one go, so the steps are done by hand to set
      // the variable in between. $INPUTRESULT then expands to d:\apps, which CheckSpace
      // upper-cases before it looks for a drive, giving D:.
      f.engine->state.variables.inputResult = "d:\\apps";
      const Outcome o = RunToEnd(*f.engine);
      const std::string what = std::to_string(r.freeBytes) + " " + keys;
      // These cases pass with any of the key strings, as no dialog comes up to read them.
      if (r.passes) {
        EXPECT_FALSE(o.exited) << what;
        EXPECT_EQ(f.fake.Row(1).substr(0, 5), "after") << what;
      } else if (std::string(keys).empty()) {
        EXPECT_EQ(o.status, 3) << what;  // the dialog waits for its key
        EXPECT_EQ(f.DialogNumber(), r.error) << what;
        if (std::string(r.error) == "221") {
          EXPECT_EQ(f.fake.Row(17).substr(67, 5), "50000");  // RequiredBytes on the top border
        }
      } else {
        EXPECT_TRUE(o.exited) << what;
        EXPECT_EQ(o.status, std::stoi(r.error)) << what;  // the number of the error given up at
        // The PRINTAT after the check must not have run, so row 1 is still 80 blanks.
        EXPECT_EQ(f.fake.Row(1), std::string(80, ' ')) << what;
      }
    }
  }
}

TEST(NeedDos, OlderVersionsEndTheInstallation) {
  const struct {
    int major, minor;
    bool older;
  } versions[] = {{3, 30, false}, {5, 0, false}, {3, 20, true}, {2, 99, true}, {4, 0, false}};
  // The minor number counts only when the majors are equal: 2.99 is older than 3.30 although 99 is
  // above 30, and 4.0 is not older although 0 is below it.
  for (const auto& v : versions) {
    EXPECT_EQ(DosOlderThan(v.major, v.minor, 3, 30), v.older) << v.major << "." << v.minor;
    Fixture f;
    f.fake.machine.dos.SetVersion(v.major, v.minor);
    f.script.Add(Opcode::NEEDDOS, {3, 30});
    f.script.Add(Opcode::END);
    const Outcome o = f.RunIt();
    if (!v.older) {
      EXPECT_FALSE(o.exited);
      continue;
    }
    // No keys were given, so the run stops with the version dialog still on the screen; the second
    // fixture answers it with Esc.
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(f.DialogNumber(), "225");
  }
  Fixture f("<Esc>");
  f.fake.machine.dos.SetVersion(3, 20);
  f.script.Add(Opcode::NEEDDOS, {3, 30});
  f.script.Add(Opcode::PRINTAT, {1, 1, 7, 0}, {"after"});
  f.script.Add(Opcode::END);
  const Outcome o = f.RunIt();
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.status, 225);
  EXPECT_EQ(f.fake.Row(1), std::string(80, ' '));
}

TEST(ChangeDir, DriveAndDirectoryFailuresAreSilent) {
  const struct {
    const char* text;
    const char* path;  // the current path afterwards
  } cases[] = {
      {"d:", "D:\\SUB"},  // D: becomes current and keeps its directory
      {"c:\\ tirax", "C:\\TIRAX"}, {"tirax", "C:\\TIRAX"}, {"D:\\", "D:\\"},
      {"d:\\missing", "D:\\SUB"},  // the drive changes, the directory does not
      {"q:\\tirax", "C:\\"},       // no such drive: nothing changes
      {"\\nowhere", "C:\\"},       {"", "C:\\"},           {"   ", "C:\\"},
  };
  for (const auto& c : cases) {
    Fixture f;
    std::filesystem::create_directory(f.c + "/TIRAX");
    std::filesystem::create_directory(f.fake.MapTempDrive('D') + "/SUB");
    // Sets the directory D: remembers while C: stays the current drive, so the "d:" case can show
    // that selecting a drive brings its own directory back.
    ASSERT_EQ(f.fake.machine.dos.ChangeDirectory("D:\\SUB"), 0);
    f.script.Add(Opcode::CHDIR, {}, {c.text});
    f.script.Add(Opcode::END);
    EXPECT_FALSE(f.RunIt().exited) << c.text;
    EXPECT_EQ(f.fake.machine.dos.CurrentPath(), c.path) << c.text;
  }
}

// The script's name " new .bat" loses its blanks and reaches the host as NEW.BAT, the name the
// test looks for. N returns with the old content untouched and the script goes on to END; Esc ends
// the run with 226, the number of the dialog that asks about an existing file.
TEST(WriteFile, CreatesTheLinesAndAsksBeforeReplacing) {
  const struct {
    const char* what;
    const char* existing;  // nullptr: no file there before
    const char* keys;
    const char* content;  // afterwards
    bool fatal;
  } cases[] = {
      {"a new file", nullptr, "", "line 1\r\nline 2\r\n", false},
      {"an existing file kept on N", "old", "n", "old", false},
      {"an existing file replaced on Y", "old", "Y", "line 1\r\nline 2\r\n", false},
      {"ENTER does not answer; ESC ends the installation", "old", "<Enter><Esc>", "old", true},
  };
  for (const auto& c : cases) {
    Fixture f(c.keys);
    if (c.existing) WriteHost(f.c + "/NEW.BAT", c.existing);
    f.script.Add(Opcode::WRITEFILE, {2}, {" new .bat", "line 1", "line 2"});
    f.script.Add(Opcode::END);
    const Outcome o = f.RunIt();
    EXPECT_EQ(o.exited, c.fatal) << c.what;
    EXPECT_EQ(o.status, c.fatal ? 226 : 0) << c.what;
    EXPECT_EQ(ReadHost(f.c + "/NEW.BAT"), c.content) << c.what;
  }
  Fixture f;
  // With a line count of 0 the write loop does not run, yet the file must still be created and put
  // in place.
  f.script.Add(Opcode::WRITEFILE, {0}, {"EMPTY.TXT"});
  f.script.Add(Opcode::END);
  EXPECT_FALSE(f.RunIt().exited);
  EXPECT_TRUE(std::filesystem::exists(f.c + "/EMPTY.TXT"));
  EXPECT_EQ(ReadHost(f.c + "/EMPTY.TXT"), "");
}

TEST(WriteFile, FailuresAreReportedAndLeaveNoPartFile) {
  const struct {
    const char* what;
    platform::DriveFaults faults;
    const char* error;
  } cases[] = {
      {"write-protected: the create fails", {.writeProtected = true}, "150"},
      {"the disk fills up during the lines", {.fullAfterBytes = 5}, "101"},
      {"the close fails", {.failClose = true}, "101"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.fake.machine.dos.InjectFaults('C', c.faults);
    f.script.Add(Opcode::WRITEFILE, {2}, {"NEW.BAT", "line 1", "line 2"});
    f.script.Add(Opcode::END);
    const Outcome o = f.RunIt();
    EXPECT_EQ(o.status, 3) << c.what;  // the dialog waits
    EXPECT_EQ(f.DialogNumber(), c.error) << c.what;
    EXPECT_FALSE(std::filesystem::exists(f.c + "/NEW.BAT")) << c.what;
  }
  // ENTER on a drive that is not ready tries the create again, which brings the dialog back.
  for (const char* keys : {"<Enter>", "<Enter><Esc>"}) {
    Fixture f(keys);
    platform::DriveFaults notReady;
    notReady.notReady = true;
    f.fake.machine.dos.InjectFaults('C', notReady);
    f.script.Add(Opcode::WRITEFILE, {2}, {"NEW.BAT", "line 1", "line 2"});
    f.script.Add(Opcode::END);
    const Outcome o = f.RunIt();
    // Enter alone retries and then runs out of keys at the second dialog, giving 3. With Esc to
    // follow, the second dialog is given up and its error, 152, becomes the status.
    EXPECT_EQ(o.status, std::string(keys) == "<Enter>" ? 3 : 152) << keys;
    EXPECT_TRUE(o.exited) << keys;
  }
}

// The single Y agrees to the replacement, and no key is left for the failure dialog, so the run
// stops there. With room for 10 bytes the first line (8) fits and the second (8 more) does not, so
// the failure comes after part of the work file was written; the old content must survive that
// too.
TEST(WriteFile, AFileTheUserAgreedToReplaceSurvivesAFailedWrite) {
  const struct {
    const char* what;
    platform::DriveFaults faults;
    const char* error;
  } cases[] = {
      {"the disk is full at the first line", {.fullAfterBytes = 0}, "101"},
      {"the disk fills up during the lines", {.fullAfterBytes = 10}, "101"},
      {"the close fails", {.failClose = true}, "101"},
      {"the rename fails", {.failRename = true}, "5"},
      {"write-protected", {.writeProtected = true}, "150"},
  };
  for (const auto& c : cases) {
    Fixture f("Y");
    WriteHost(f.c + "/AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS\r\n");
    f.fake.machine.dos.InjectFaults('C', c.faults);
    f.script.Add(Opcode::WRITEFILE, {2}, {"AUTOEXEC.BAT", "line 1", "line 2"});
    f.script.Add(Opcode::END);
    const Outcome o = f.RunIt();
    EXPECT_EQ(o.status, 3) << c.what;  // the dialog waits
    EXPECT_EQ(f.DialogNumber(), c.error) << c.what;
    EXPECT_EQ(ReadHost(f.c + "/AUTOEXEC.BAT"), "@ECHO OFF\r\nPATH C:\\DOS\r\n") << c.what;
    // Counting the directory entries catches a leftover under any name: only the old AUTOEXEC.BAT
    // may remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.c),
                            std::filesystem::directory_iterator()),
              1)
        << c.what;  // no work file beside it
  }
}

TEST(OpenLog, CreatesTheLogOrGoesOnWithout) {
  Fixture f;
  // The directory is missing, so the log cannot be created; no dialog may appear and the next
  // instruction must still run.
  f.script.Add(Opcode::OPENLOG, {}, {"nodir\\install.log"});
  f.script.Add(Opcode::PRINTAT, {1, 1, 7, 0}, {"after"});
  f.script.Add(Opcode::END);
  EXPECT_FALSE(f.RunIt().exited);
  EXPECT_FALSE(f.engine->log.logOpen);
  EXPECT_EQ(f.fake.Row(1).substr(0, 5), "after");

  Fixture g;
  g.script.Add(Opcode::OPENLOG, {}, {"install.log"});
  // Holds the run with no key to give, so the log is examined while the script is still under way.
  g.script.Add(Opcode::WAITKEY, {13, 0, 0, 0});
  const Outcome o = g.RunIt();
  EXPECT_EQ(o.status, 3);
  EXPECT_TRUE(g.engine->log.logOpen);
  EXPECT_TRUE(std::filesystem::exists(g.c + "/INSTALL.LOG"));
}

TEST(Restart, EndsAtOnceSayingARestartWasAsked) {
  for (Opcode op : {Opcode::COLDBOOT, Opcode::WARMBOOT}) {
    Fixture f;
    f.script.Add(Opcode::PRINTAT, {1, 1, 7, 0}, {"before"});
    f.script.Add(op);
    f.script.Add(Opcode::PRINTAT, {1, 2, 7, 0}, {"after"});
    f.script.Add(Opcode::END);
    const Outcome o = f.RunIt();
    EXPECT_TRUE(o.exited);
    // An ordinary end also reports status 0 in Outcome, so it is the exited flag above that tells
    // a restart from a script that simply finished.
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.message, RestartMessage(op == Opcode::COLDBOOT));
    EXPECT_NE(o.message.find("restart"), std::string::npos);
    EXPECT_EQ(f.fake.Row(1).substr(0, 6), "before");  // the screen as it stood
    EXPECT_EQ(f.fake.Row(2).substr(0, 5), "     ");
  }
}

}  // namespace
}  // namespace engine
