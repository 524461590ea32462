/*
 * Runs scripts with an edit block through the engine and checks how a text file such as CONFIG.SYS
 * comes out. The instructions between EDITFILE and EDITEND describe the change, and the tests then
 * compare the target, its backup, the log, the dialogs and the exit status. A recurring concern is
 * failure: the new text is built in a temporary file, and whatever goes wrong on the way, the
 * target must keep its old contents. Dialogs add up over the runs of one test, so tests with
 * several cases count them accordingly.
 */
#include "install/fileops/system_edit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "install/engine/test_script.h"
#include "install/fileops/fileops_test_support.h"

namespace fileops {
namespace {

using script::Opcode;
using test_support::Dialog;

class EditBlockTest : public test_support::FileOpsTest {
 protected:
  EditBlockTest() {
    fake.machine.dos.SetCurrentPath("C:\\");
    NewScript();
  }
  // An empty script with the shipped message table, whose lines the error dialog shows.
  void NewScript() {
    script = engine::test_support::TestScript();
    const auto shipped = shipped::ShippedImage();
    std::copy(shipped.begin() + script::ScriptImage::kMessageOffset, shipped.end(),
              script.Bytes() + script::ScriptImage::kMessageOffset);
  }

  // A script: OPENLOG C:\INSTALL.LOG, the block (its inner instructions as given), END.
  struct Inner {
    Opcode op;
    std::string text;
  };
  // Returns the exit status when the user quits at a dialog, or nullopt when the script reaches
  // END. It appends to script, so a second call in one test needs NewScript first.
  std::optional<int> RunBlock(const std::vector<Inner>& inner, std::string_view keys = "") {
    script.Add(Opcode::OPENLOG, {}, {"C:\\INSTALL.LOG"});
    script.Add(Opcode::EDITFILE);
    for (const Inner& i : inner) script.Add(i.op, {}, {i.text});
    // The position of EDITEND is kept so that a test can tell where the engine went from there.
    end = script.Add(Opcode::EDITEND);
    script.Add(Opcode::END);
    // The image is built before the engine that takes it, and both remain after the run for a look
    // at the engine's state.
    scriptImage.emplace(script.Image());
    run.emplace(fake.machine, *scriptImage);
    return Run(keys, [&] { RunScript(*run); });
  }
  std::string Log() { return Read(c, "INSTALL.LOG"); }

  engine::test_support::TestScript script;
  std::optional<script::ScriptImage> scriptImage;
  std::optional<engine::Engine> run;
  int end = 0;
};

TEST_F(EditBlockTest, ATopLineGoesFirstAndIsLogged) {
  Write(c, "CONFIG.SYS", "BUFFERS=20\r\nDEVICE=HIMEM.SYS\r\n");
  EXPECT_EQ(RunBlock({{Opcode::EDITTARGET, "C:\\CONFIG.SYS"}, {Opcode::EDITTOP, "FILES=30"}}),
            std::nullopt);
  EXPECT_EQ(Read(c, "CONFIG.SYS"), "FILES=30\r\nBUFFERS=20\r\nDEVICE=HIMEM.SYS\r\n");
  // The log names the modified file first and its changed lines after it.
  EXPECT_EQ(Log(), "Modified file: C:\\CONFIG.SYS\r\nAdded line: FILES=30\r\n");
  // No backup was asked for; the temporary file is gone.
  EXPECT_EQ(Names(c), (std::vector<std::string>{"CONFIG.SYS", "INSTALL.LOG"}));
  EXPECT_TRUE(Dialogs().empty());
}

TEST_F(EditBlockTest, EveryKindOfChangeWithABackupInTheLogsOrder) {
  // The character 0x1A ends a DOS text, so what follows it is missing from the edited file, while
  // the backup holds it too. The literal is split there because a hex escape takes in further hex
  // digits, and the a of "after" is one.
  const std::string original =
      "device = c:\\dos\\ansi.sys\r\nDEVICE=ANSI.SYS /X\r\nPATH C:\\DOS\r\n"
      "set path=c:\\dos;\r\nREM PATH=C:\\DOS\r\nemm386\x1A"
      "after the end\r\n";
  Write(c, "DOS/AUTOEXEC.BAT", original);
  // Four disable patterns count: ansi.sys, EMM, NO1 and NO2 use them up, so PATH has no effect and
  // the path lines are not disabled. The blank inside the target is removed, and the backup is
  // placed in the target's directory.
  EXPECT_EQ(RunBlock({{Opcode::EDITTARGET, " c:\\dos\\ autoexec.bat"},
                      {Opcode::EDITBACKUP, "AUTOEXEC.OLD"},
                      {Opcode::EDITPREFIX, "REM"},
                      {Opcode::EDITDISABLE, "ansi.sys "},
                      {Opcode::EDITDISABLE, "EMM"},
                      {Opcode::EDITDISABLE, "NO1"},
                      {Opcode::EDITDISABLE, "NO2"},
                      {Opcode::EDITDISABLE, "PATH"},  // a fifth pattern: no effect
                      {Opcode::PRINTAT, "not run"},   // no instruction of the block: skipped
                      {Opcode::EDITPATH, "C:\\TIRAX"},
                      {Opcode::EDITTOP, "@ECHO OFF"},
                      {Opcode::EDITBOTTOM, "CD \\TIRAX"}}),
            std::nullopt);
  // EMM disables emm386, so letter case does not matter, and that last line gains the line end it
  // lacked. The path is joined with a semicolon unless the line already ends in one: PATH C:\DOS
  // gets ;C:\TIRAX; but set path=c:\dos; gets C:\TIRAX; alone. The path line behind REM is left as
  // it was.
  EXPECT_EQ(Read(c, "DOS/AUTOEXEC.BAT"),
            "@ECHO OFF\r\nREM device = c:\\dos\\ansi.sys\r\nDEVICE=ANSI.SYS /X\r\n"
            "PATH C:\\DOS;C:\\TIRAX;\r\nset path=c:\\dos;C:\\TIRAX;\r\nREM PATH=C:\\DOS\r\n"
            "REM emm386\r\nCD \\TIRAX\r\n");
  EXPECT_EQ(Read(c, "DOS/AUTOEXEC.OLD"), original);
  // Added and disabled lines are logged in the order they have in the edited file; the extended
  // path lines get no entry.
  EXPECT_EQ(Log(),
            "Backup file: c:\\dos\\autoexec.bat TO: c:\\dos\\AUTOEXEC.OLD\r\n"
            "Modified file: c:\\dos\\autoexec.bat\r\n"
            "Added line: @ECHO OFF\r\n"
            "Disable line: device = c:\\dos\\ansi.sys\r\n"
            "Disable line: emm386\r\n"
            "Added line: CD \\TIRAX\r\n");
  EXPECT_EQ(Names(c + "/DOS"), (std::vector<std::string>{"AUTOEXEC.BAT", "AUTOEXEC.OLD"}));
  EXPECT_EQ(run->state.instructionPosition, end + 8);  // went on after EDITEND to END
  EXPECT_EQ(fake.Row(1).find("not run"), std::string::npos);
}

TEST_F(EditBlockTest, TheLastTargetBackupPrefixAndPathWin) {
  Write(c, "A.TXT", "a\r\n");
  Write(c, "B.TXT", "PATH X\r\n");
  // A second target or path replaces the first, whereas top lines collect in order up to four, so
  // the fifth is dropped.
  EXPECT_EQ(RunBlock({{Opcode::EDITTARGET, "A.TXT"},
                      {Opcode::EDITTARGET, "B.TXT"},
                      {Opcode::EDITPATH, "P1"},
                      {Opcode::EDITPATH, "P2"},
                      {Opcode::EDITTOP, "1"},
                      {Opcode::EDITTOP, "2"},
                      {Opcode::EDITTOP, "3"},
                      {Opcode::EDITTOP, "4"},
                      {Opcode::EDITTOP, "5"}}),
            std::nullopt);
  EXPECT_EQ(Read(c, "A.TXT"), "a\r\n");
  EXPECT_EQ(Read(c, "B.TXT"), "1\r\n2\r\n3\r\n4\r\nPATH X;P2;\r\n");
}

TEST_F(EditBlockTest, AnExistingBackupIsAskedAbout) {
  const struct {
    const char* keys;
    std::optional<int> status;
    const char* backup;  // afterwards
    const char* target;
  } cases[] = {
      {"n", std::nullopt, "older backup", "TOP\r\nold\r\n"},
      {"Y", std::nullopt, "old\r\n", "TOP\r\nold\r\n"},
      {"<Esc>", 226, "older backup", "old\r\n"},
  };
  for (const auto& k : cases) {
    // Both files are written anew for each case, since the previous one may have changed them.
    Write(c, "CONFIG.SYS", "old\r\n");
    Write(c, "CONFIG.BAK", "older backup");
    NewScript();
    EXPECT_EQ(RunBlock({{Opcode::EDITTARGET, "CONFIG.SYS"},
                        {Opcode::EDITBACKUP, "CONFIG.BAK"},
                        {Opcode::EDITTOP, "TOP"}},
                       k.keys),
              k.status)
        << k.keys;
    EXPECT_EQ(Read(c, "CONFIG.BAK"), k.backup) << k.keys;
    EXPECT_EQ(Read(c, "CONFIG.SYS"), k.target) << k.keys;
  }
  const std::vector<Dialog> shown = Dialogs();
  // One question was asked in each of the three runs; nothing clears the dialogs in between.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], (Dialog{"File already exists: CONFIG.BAK", 226}));
}

TEST_F(EditBlockTest, AMissingTargetCanBeLookedForAgain) {
  // ENTER retries (the dialog comes back), ESC ends the installation; no temporary file is left.
  EXPECT_EQ(RunBlock({{Opcode::EDITTARGET, "C:\\CONFIG.SYS"}}, "<Enter><Esc>"), 2);
  // The title gives the target's name without its directory.
  EXPECT_EQ(Dialogs(), (std::vector<Dialog>{{"Cannot locate file: CONFIG.SYS", 2},
                                            {"Cannot locate file: CONFIG.SYS", 2}}));
  EXPECT_FALSE(Exists(c, "FMODTEMP.X2X"));
}

TEST_F(EditBlockTest, NoTemporaryFileIsAccessDenied) {
  Write(c, "CONFIG.SYS", "old\r\n");
  platform::DriveFaults faults;
  faults.writeProtected = true;
  fake.machine.dos.InjectFaults('C', faults);
  // The log lies on the same protected drive, yet the one dialog expected is that of the edit, so
  // failing to open the log raises none.
  EXPECT_EQ(RunBlock({{Opcode::EDITTARGET, "C:\\CONFIG.SYS"}, {Opcode::EDITTOP, "X"}}, "<Esc>"), 5);
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].number, 5);
  EXPECT_EQ(Read(c, "CONFIG.SYS"), "old\r\n");
}

// Disk full at each step of the edit: the target is never left half-written, and whatever
// backup was asked for is complete before the target could be replaced.
TEST_F(EditBlockTest, FilesUnderTheTemporaryNameAreNeverTouched) {
  // The user's own FMODTEMP.X2X beside the target, and a target that bears the name itself.
  for (const std::string target : {"CONFIG.SYS", "FMODTEMP.X2X"}) {
    SCOPED_TRACE(target);
    std::filesystem::remove_all(c + "/SYS");
    Write(c, "SYS/FMODTEMP.X2X", "the user's own\r\n");
    // When the target is itself called FMODTEMP.X2X, this write replaces the one above and there
    // is just one file.
    Write(c, "SYS/" + target, "BUFFERS=20\r\n");
    NewScript();
    EXPECT_EQ(RunBlock({{Opcode::EDITTARGET, "C:\\SYS\\" + target}, {Opcode::EDITTOP, "FILES=30"}}),
              std::nullopt);
    EXPECT_EQ(Read(c, "SYS/" + target), "FILES=30\r\nBUFFERS=20\r\n");
    if (target != "FMODTEMP.X2X") {
      EXPECT_EQ(Read(c, "SYS/FMODTEMP.X2X"), "the user's own\r\n");
    }
    // The list must match in full, so a temporary file left behind under some other name would
    // fail the test as well. CONFIG.SYS goes in front because it sorts before FMODTEMP.X2X.
    std::vector<std::string> names = {"FMODTEMP.X2X"};
    if (target != "FMODTEMP.X2X") names.insert(names.begin(), target);
    EXPECT_EQ(Names(c + "/SYS"), names);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro of its own, Clang through __has_feature. The macro
// is always defined as a value, so the test below can use it in a plain #if.
#define TIRAX_HAS_ASAN 1
#elif defined(__has_feature)
#define TIRAX_HAS_ASAN __has_feature(address_sanitizer)
#else
#define TIRAX_HAS_ASAN 0
#endif

TEST_F(EditBlockTest, ALargeFileIsEditedLineByLine) {
  // 40 MB of lines, a path line at the end: the edit holds one line at a time, so the memory the
  // run takes stays far below the file's size.
  std::string chunk;
  for (int i = 0; i < 1000; ++i)
    chunk += "REM a line of a long configuration file " + std::to_string(i) + "\r\n";
  {
    // The inner block closes the stream, so everything is on the disk before the size is taken.
    std::ofstream out(c + "/BIG.SYS", std::ios::binary);
    for (size_t written = 0; written < (40u << 20); written += chunk.size()) out << chunk;
    out << "PATH C:\\DOS\r\n";
  }
  const auto size = std::filesystem::file_size(c + "/BIG.SYS");
  // ru_maxrss is the highest value the process has had, so the difference counts growth beyond any
  // earlier peak.
  struct rusage before;
  getrusage(RUSAGE_SELF, &before);
  EXPECT_EQ(RunBlock({{Opcode::EDITTARGET, "C:\\BIG.SYS"}, {Opcode::EDITPATH, "C:\\TIRAX"}}),
            std::nullopt);
  struct rusage after;
  getrusage(RUSAGE_SELF, &after);
  // The ten characters of ;C:\TIRAX; are the whole difference in size; a line lost or repeated
  // anywhere would show here without reading the file back.
  EXPECT_EQ(std::filesystem::file_size(c + "/BIG.SYS"), size + std::string(";C:\\TIRAX;").size());
  std::ifstream in(c + "/BIG.SYS", std::ios::binary);
  // Reads just the last 23 bytes, the length of the expected path line with its line end.
  in.seekg(-static_cast<std::streamoff>(std::string("PATH C:\\DOS;C:\\TIRAX;\r\n").size()),
           std::ios::end);
  std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(tail, "PATH C:\\DOS;C:\\TIRAX;\r\n");
  // The peak resident size (in kB) grew by much less than the file: a whole-file edit needs
  // several times its size. Not under AddressSanitizer, whose quarantine keeps freed memory.
#if !TIRAX_HAS_ASAN
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024)
      << "peak grew by " << (after.ru_maxrss - before.ru_maxrss) << " kB";
#endif
}

TEST_F(EditBlockTest, AFullDiskNeverLeavesAHalfWrittenTarget) {
  const std::string original = "BUFFERS=20\r\nDEVICE=HIMEM.SYS\r\n";  // 30 bytes
  const std::string edited = "FILES=30\r\n" + original;               // 40 bytes
  const struct {
    const char* what;
    int64_t bytes;  // what the drive takes before it is full (the log is not on this drive)
    bool readOnlyTarget;
    bool backupComplete;
    int error;
  } cases[] = {
      {"the backup does not fit", 29, false, false, 101},
      {"the temporary file does not fit", 30 + 39, false, true, 101},
      {"the edited text cannot be put in place", -1, true, true, 5},
  };
  for (const auto& k : cases) {
    std::filesystem::remove_all(c + "/SYS");
    Write(c, "SYS/CONFIG.SYS", original);
    NewScript();
    // With the log on another drive its entries do not use up the bytes allowed on C:, which the
    // limits above count exactly.
    const std::string logDrive = fake.MapTempDrive('L');
    platform::DriveFaults faults;
    faults.fullAfterBytes = k.bytes;
    fake.machine.dos.InjectFaults('C', faults);
    if (k.readOnlyTarget)
      std::filesystem::permissions(c + "/SYS/CONFIG.SYS", std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::remove);
    script.Add(Opcode::OPENLOG, {}, {"L:\\INSTALL.LOG"});
    script.Add(Opcode::EDITFILE);
    script.Add(Opcode::EDITTARGET, {}, {"C:\\SYS\\CONFIG.SYS"});
    script.Add(Opcode::EDITBACKUP, {}, {"CONFIG.BAK"});
    script.Add(Opcode::EDITTOP, {}, {"FILES=30"});
    script.Add(Opcode::EDITEND);
    script.Add(Opcode::END);
    scriptImage.emplace(script.Image());
    run.emplace(fake.machine, *scriptImage);
    // Dialogs of the earlier cases are still in the list, so the new one is recognised by the
    // growth of one.
    const size_t before = Dialogs().size();
    EXPECT_EQ(Run("<Esc>", [&] { RunScript(*run); }), k.error) << k.what;
    const std::vector<Dialog> shown = Dialogs();
    ASSERT_EQ(shown.size(), before + 1) << k.what;
    EXPECT_EQ(shown.back().number, k.error) << k.what;
    EXPECT_EQ(Read(c, "SYS/CONFIG.SYS"), original) << k.what;
    if (k.backupComplete) {
      EXPECT_EQ(Read(c, "SYS/CONFIG.BAK"), original) << k.what;
    } else {
      // A backup that was cut short must not remain, where it could pass for a complete one.
      EXPECT_FALSE(Exists(c, "SYS/CONFIG.BAK")) << k.what;
    }
    // Nothing claims an edit that did not happen.
    EXPECT_EQ(Read(logDrive, "INSTALL.LOG").find("Modified file: "), std::string::npos) << k.what;
    // The limit is lifted before the next case sets its own.
    fake.machine.dos.InjectFaults('C', {});
  }
  // With room for all of it the same edit goes through.
  std::filesystem::remove_all(c + "/SYS");
  Write(c, "SYS/CONFIG.SYS", original);
  platform::DriveFaults faults;
  // 30 bytes for the backup, 40 for the temporary file and 40 more for putting the text in place.
  // The image of the last case is run again, so its log still goes to L:.
  faults.fullAfterBytes = 30 + 40 + 40;
  fake.machine.dos.InjectFaults('C', faults);
  run.emplace(fake.machine, *scriptImage);
  EXPECT_EQ(Run("", [&] { RunScript(*run); }), std::nullopt);
  EXPECT_EQ(Read(c, "SYS/CONFIG.SYS"), edited);
  EXPECT_EQ(Read(c, "SYS/CONFIG.BAK"), original);
  EXPECT_FALSE(Exists(c, "SYS/FMODTEMP.X2X"));
}

TEST_F(EditBlockTest, AFailingReplacementKeepsTheTarget) {
  Write(c, "CONFIG.SYS", "old\r\n");
  platform::DriveFaults faults;
  // Here the temporary file can be written and the step that fails is the renaming. No backup was
  // asked for, so the untouched target is the one copy of the old text.
  faults.failRename = true;
  fake.machine.dos.InjectFaults('C', faults);
  EXPECT_EQ(RunBlock({{Opcode::EDITTARGET, "CONFIG.SYS"}, {Opcode::EDITTOP, "X"}}, "<Esc>"), 5);
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].number, 5);
  EXPECT_EQ(Read(c, "CONFIG.SYS"), "old\r\n");
}

}  // namespace
}  // namespace fileops
