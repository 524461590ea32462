/*
 * Runs small install scripts with a copy block through the real engine on a fake machine and
 * checks what they leave behind. Each test puts files on the host directory behind A:, adds
 * instructions to the script, queues the answering keys and runs to the end. It then looks at the
 * files on C:, the log on L:, the dialogs shown and the screen. The dialogs are collected in a
 * dump file that outlives a run, so tests with several cases delete it and start a new script
 * before each case.
 */
#include "install/fileops/copy_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "install/engine/test_script.h"
#include "install/fileops/fileops_test_support.h"
#include "lzw/archive_layout.h"
#include "tools/lzw/lzw_encoder.h"

namespace fileops {
namespace {

using engine::test_support::Outcome;
using engine::test_support::TestScript;
using script::Opcode;
using test_support::Dialog;

class CopyBlockTest : public test_support::FileOpsTest {
 protected:
  // The log gets a drive of its own, so it does not turn up among the names listed on C: and those
  // lists can be compared whole.
  CopyBlockTest() : l(fake.MapTempDrive('L')) { NewScript(); }

  // A script that opens the log; the dialog's texts as the shipped image has them.
  void NewScript() {
    // Add appends, so a test that runs several scripts must call this before each one; otherwise
    // the next run would begin with the instructions of the last.
    script = TestScript();
    const auto shipped = shipped::ShippedImage();
    std::memcpy(script.Bytes() + script::ScriptImage::kMessageOffset,
                shipped.data() + script::ScriptImage::kMessageOffset,
                script::ScriptImage::kMessages * script::ScriptImage::kMessageEntry);
    script.Add(Opcode::OPENLOG, {}, {"L:\\INSTALL.LOG"});
  }

  // Runs the script so far, ended by a mark on row 1 and END, with the keys.
  Outcome RunScript(std::string_view keys = "") {
    // The mark tells a block that was passed from one that ended the installation: when the user
    // quits at a dialog inside the block, this instruction is not reached.
    script.Add(Opcode::PRINTAT, {1, 1, 7, 0}, {"after the block"});
    script.Add(Opcode::END);
    // Image and engine are members so that a test can read the engine's state after the run. The
    // engine is declared after the image and is therefore destroyed before it.
    blockImage = std::make_unique<script::ScriptImage>(script.Image());
    blockEngine = std::make_unique<engine::Engine>(fake.machine, *blockImage);
    // The keys are queued before the engine starts, so a dialog finds its answer waiting; keys
    // that no dialog asks for do not disturb the result.
    fake.Type(keys);
    return engine::test_support::RunToEnd(*blockEngine);
  }
  bool RanOn() const { return fake.Row(1).starts_with("after the block"); }
  std::string Log() const { return Read(l, "INSTALL.LOG"); }

  std::string l;  // the log's drive
  TestScript script;
  std::unique_ptr<script::ScriptImage> blockImage;
  std::unique_ptr<engine::Engine> blockEngine;
};

TEST_F(CopyBlockTest, CreatesTheDirectoryCopiesTheFilesAndLogsBoth) {
  Write(a, "TIRAX.EXE", "program");
  Write(a, "AMMO.DAT", "loads");
  script.Add(Opcode::COPYBLOCK);
  script.Add(Opcode::DESTDIR, {}, {"c:\\ tirax"});  // upper-cased, blanks removed
  script.Add(Opcode::STATUSAT, {34, 12, 15, 1});
  script.Add(Opcode::COPYFILES, {}, {"tirax.exe"});
  script.Add(Opcode::COPYFILES, {}, {"AMMO.DAT"});
  const int end = script.Add(Opcode::COPYEND);
  const Outcome outcome = RunScript();
  EXPECT_FALSE(outcome.exited) << outcome.message;
  EXPECT_TRUE(RanOn());
  EXPECT_EQ(Read(c, "TIRAX/TIRAX.EXE"), "program");
  EXPECT_EQ(Read(c, "TIRAX/AMMO.DAT"), "loads");
  EXPECT_EQ(Log(),
            "Created directory: C:\\TIRAX\r\n"
            "Copied file: C:\\TIRAX\\TIRAX.EXE\r\n"
            "Copied file: C:\\TIRAX\\AMMO.DAT\r\n");
  // The name is padded to 12 characters, the longest 8.3 name, so that the shorter AMMO.DAT wipes
  // the last letter of TIRAX.EXE shown before it. Column 34 is index 33 in the row.
  EXPECT_EQ(fake.Row(12).substr(33, 12), "AMMO.DAT    ");
  // Colour 15 on background 1 gives 1 * 16 + 15 = 0x1F.
  EXPECT_EQ(fake.AttrAt(34, 12), 0x1F);
  EXPECT_GT(blockEngine->state.instructionPosition, end);
}

TEST_F(CopyBlockTest, AnExistingDirectoryAndAKeptFileAreLoggedAsWell) {
  Write(a, "TIRAX.EXE", "new program");
  Write(c, "TIRAX/TIRAX.EXE", "old program");
  script.Add(Opcode::COPYBLOCK);
  script.Add(Opcode::DESTDIR, {}, {"C:\\TIRAX"});
  script.Add(Opcode::COPYFILES, {}, {"TIRAX.EXE"});
  script.Add(Opcode::COPYEND);
  // Answering n keeps the old file and lets the script go on; the log entry for the file is
  // written all the same.
  EXPECT_FALSE(RunScript("n").exited);
  EXPECT_EQ(Read(c, "TIRAX/TIRAX.EXE"), "old program");
  EXPECT_EQ(Log(),
            "Directory exists: C:\\TIRAX\r\n"
            "Copied file: C:\\TIRAX\\TIRAX.EXE\r\n");
  EXPECT_EQ(Dialogs(), (std::vector<Dialog>{{"File already exists: C:\\TIRAX\\TIRAX.EXE", 226}}));
}

TEST_F(CopyBlockTest, EveryMissingLevelOfTheDestinationIsMadeAndLogged) {
  Write(a, "TIRAX.EXE", "program");
  // GAMES is made once and stays for the cases below, so the second has one level to create and
  // the third none. The drive is not emptied between cases.
  std::filesystem::create_directory(c + "/GAMES");
  const struct {
    const char* destination;
    const char* log;  // before the copy's own entry
    const char* copied;  // host path of the copy, nullptr: none
  } cases[] = {
      {"C:\\NO\\SUCH\\TIRAX",
       "Created directory: C:\\NO\r\nCreated directory: C:\\NO\\SUCH\r\n"
       "Created directory: C:\\NO\\SUCH\\TIRAX\r\n",
       "NO/SUCH/TIRAX/TIRAX.EXE"},
      {"C:\\GAMES\\TIRAX\\", "Created directory: C:\\GAMES\\TIRAX\r\n", "GAMES/TIRAX/TIRAX.EXE"},
      {"C:\\GAMES", "Directory exists: C:\\GAMES\r\n", "GAMES/TIRAX.EXE"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.destination);
    NewScript();
    // The log is deleted for each case, so that its text can be compared whole with the entries of
    // one run.
    std::filesystem::remove(l + "/INSTALL.LOG");
    script.Add(Opcode::COPYBLOCK);
    script.Add(Opcode::DESTDIR, {}, {k.destination});
    script.Add(Opcode::COPYFILES, {}, {"TIRAX.EXE"});
    script.Add(Opcode::COPYEND);
    EXPECT_FALSE(RunScript().exited);
    EXPECT_EQ(Read(c, k.copied), "program");
    EXPECT_EQ(Log(),
              std::string(k.log) + "Copied file: " + k.destination + "\\TIRAX.EXE\r\n");
  }
}

TEST_F(CopyBlockTest, ALevelThatCannotBeMadeStopsThereAndTheCopySaysSo) {
  Write(a, "TIRAX.EXE", "program");
  // NOTES.TXT is a file where the path needs a directory, so TIRAX cannot be made under it.
  // DESTDIR raises no dialog for that; the first one comes from the copy, and the number it shows
  // is also the exit status.
  Write(c, "NOTES.TXT", "the user's notes");
  script.Add(Opcode::COPYBLOCK);
  script.Add(Opcode::DESTDIR, {}, {"C:\\NOTES.TXT\\TIRAX"});
  script.Add(Opcode::COPYFILES, {}, {"TIRAX.EXE"});
  script.Add(Opcode::COPYEND);
  EXPECT_EQ(RunScript("<Esc>").status, 3);  // the user quits at the report
  EXPECT_EQ(Names(c), std::vector<std::string>{"NOTES.TXT"});
  EXPECT_EQ(Read(c, "NOTES.TXT"), "the user's notes");
  EXPECT_EQ(Log(), "Directory exists: C:\\NOTES.TXT\\TIRAX\r\n");
  EXPECT_EQ(Dialogs(), (std::vector<Dialog>{{"Path not found", 3}}));
}

TEST_F(CopyBlockTest, PatternsCopyTheFilesTheyMatch) {
  struct Case {
    const char* fileSpec;
    std::vector<std::string> copied;
  };
  Write(a, "A.DAT", "a");
  Write(a, "B.DAT", "b");
  Write(a, "C.EXE", "c");
  Write(a, "DATA/D.DAT", "d");
  Write(a, "DATA/E.TXT", "e");
  // SUB.DAT is a directory whose name fits DATA\*.DAT, and the volume label below would fit *.* on
  // the root; both must be passed over by their kind and not by their name.
  std::filesystem::create_directory(a + "/DATA/SUB.DAT");
  fake.machine.dos.SetLabel('A', "TIRAX");
  // A path before the pattern selects the source directory, but the files land directly in the
  // destination: a:\data\*.* gives C:\TIRAX\D.DAT. Without a drive the path is taken from A:.
  for (const Case& k : {Case{"*.DAT", {"A.DAT", "B.DAT"}}, Case{"*.*", {"A.DAT", "B.DAT", "C.EXE"}},
                        Case{"a:\\data\\*.*", {"D.DAT", "E.TXT"}}, Case{"DATA\\*.DAT", {"D.DAT"}},
                        Case{"A.*", {"A.DAT"}}}) {
    SCOPED_TRACE(k.fileSpec);
    // With the destination removed, the names found after the run are those of this pattern alone.
    std::filesystem::remove_all(c + "/TIRAX");
    std::filesystem::remove(dump);
    NewScript();
    script.Add(Opcode::COPYBLOCK);
    script.Add(Opcode::DESTDIR, {}, {"C:\\TIRAX"});
    script.Add(Opcode::COPYFILES, {}, {k.fileSpec});
    script.Add(Opcode::COPYEND);
    EXPECT_FALSE(RunScript().exited);
    EXPECT_EQ(Names(c + "/TIRAX"), k.copied);
    // The directory entries (".", "..", SUB.DAT) and the volume label are no files to copy.
    EXPECT_TRUE(Dialogs().empty());
  }
}

TEST_F(CopyBlockTest, WhatIsNoPatternIsCopiedAsANameAndAMissingOneIsErrorTwo) {
  struct Case {
    const char* fileSpec;
    const char* title;
  };
  Write(a, "FILE1.DAT", "1");
  Write(a, "TIRAX.EXE", "program");
  // FILE1.DAT would fit FILE?.DAT, yet the question mark is taken literally, and so is a lone
  // asterisk. A real pattern without a match, *.XYZ, ends in the same error. The last title shows
  // the name in upper case with its blank removed.
  for (const Case& k :
       {Case{"FILE?.DAT", "Cannot locate file: FILE?.DAT"}, Case{"*", "Cannot locate file: *"},
        Case{"*.XYZ", "Cannot locate file: *.XYZ"},
        Case{"a:\\ nothing.dat", "Cannot locate file: A:\\NOTHING.DAT"}}) {
    SCOPED_TRACE(k.fileSpec);
    std::filesystem::remove(dump);
    NewScript();
    script.Add(Opcode::COPYBLOCK);
    script.Add(Opcode::DESTDIR, {}, {"C:\\"});
    script.Add(Opcode::COPYFILES, {}, {k.fileSpec});
    script.Add(Opcode::COPYEND);
    EXPECT_EQ(RunScript("<Esc>").status, 2);
    EXPECT_EQ(Dialogs(), (std::vector<Dialog>{{k.title, 2}}));
    EXPECT_TRUE(Names(c).empty());
  }
}

TEST_F(CopyBlockTest, TheDestinationPathMayHoldEightyCharacters) {
  // C: and seven levels of nine characters and \XX: a directory of 68 characters.
  std::string directory = "C:";
  // Seven levels of a backslash and eight letters make 2 + 7 * 9 = 65 characters, and \XX brings
  // it to 68. With another backslash, the 11 characters of ABCDEFG.TXT reach 80 and the 12 of
  // ABCDEFGH.TXT reach 81.
  for (char level = 'A'; level < 'H'; ++level) directory += "\\" + std::string(8, level);
  directory += "\\XX";
  ASSERT_EQ(directory.size(), 68u);
  std::string host = c + "/" + directory.substr(3);
  std::replace(host.begin(), host.end(), '\\', '/');
  std::filesystem::create_directories(host);
  Write(a, "ABCDEFGH.TXT", "12 characters: 81 in all");
  Write(a, "ABCDEFG.TXT", "11 characters: 80 in all");
  script.Add(Opcode::COPYBLOCK);
  script.Add(Opcode::DESTDIR, {}, {directory});
  script.Add(Opcode::STATUSAT, {34, 12, 15, 1});
  // The name that fits comes first, so the status field would reveal a skipped file that was shown
  // after it.
  script.Add(Opcode::COPYFILES, {}, {"ABCDEFG.TXT"});
  script.Add(Opcode::COPYFILES, {}, {"ABCDEFGH.TXT"});
  script.Add(Opcode::COPYEND);
  EXPECT_FALSE(RunScript().exited);
  // The file over the limit is skipped without a dialog, a log entry or an error status.
  EXPECT_EQ(Names(host), std::vector<std::string>{"ABCDEFG.TXT"});
  EXPECT_EQ(fake.Row(12).substr(33, 12), "ABCDEFG.TXT ");  // the skipped one was not shown
  EXPECT_EQ(Log(), "Directory exists: " + directory + "\r\nCopied file: " + directory +
                       "\\ABCDEFG.TXT\r\n");
  EXPECT_TRUE(Dialogs().empty());
}

TEST_F(CopyBlockTest, TheRequiredLabelIsCheckedOnceBeforeTheFirstFile) {
  struct Case {
    const char* label;  // of the source disk
    bool passes;
  };
  Write(a, "TIRAX.EXE", "program");
  Write(a, "AMMO.DAT", "loads");
  // Blanks are removed from both labels before they are compared, so ZIPPED DOCS and ZIPPEDDOCS
  // both match the script's lower-case text. An underscore is no blank and fails, and so does a
  // disk without a label.
  for (const Case& k : {Case{"ZIPPED DOCS", true}, Case{"ZIPPEDDOCS", true},
                        Case{"ZIPPED_DOCS", false}, Case{"", false}}) {
    SCOPED_TRACE(k.label);
    // This removes the directory that stands for C: itself, so it has to be created again before
    // the run.
    std::filesystem::remove_all(c);
    std::filesystem::create_directory(c);
    std::filesystem::remove(dump);
    fake.machine.dos.SetLabel('A', k.label);
    NewScript();
    script.Add(Opcode::COPYBLOCK);
    script.Add(Opcode::DISKLABEL, {}, {"zipped docs"});
    script.Add(Opcode::DESTDIR, {}, {"C:\\"});
    script.Add(Opcode::COPYFILES, {}, {"TIRAX.EXE"});
    // If this label were checked, AMMO.DAT would raise a dialog in the passing cases, which expect
    // none.
    script.Add(Opcode::DISKLABEL, {}, {"OTHER"});  // once checked, a later label counts no more
    script.Add(Opcode::COPYFILES, {}, {"AMMO.DAT"});
    script.Add(Opcode::COPYEND);
    // ENTER checks again (still the wrong disk), ESC quits.
    const Outcome outcome = RunScript("<Enter><Esc>");
    if (k.passes) {
      EXPECT_FALSE(outcome.exited);
      EXPECT_TRUE(Dialogs().empty());
      EXPECT_EQ(Names(c), (std::vector<std::string>{"AMMO.DAT", "TIRAX.EXE"}));
    } else {
      EXPECT_EQ(outcome.status, 222);
      const Dialog wrongDisk{"Required disk label not found: ZIPPEDDOCS", 222};
      EXPECT_EQ(Dialogs(), (std::vector<Dialog>{wrongDisk, wrongDisk}));
      EXPECT_TRUE(Names(c).empty());  // nothing was copied before the check
    }
  }
}

TEST_F(CopyBlockTest, VolumeLabelsComeBackWholeFromTheirNameAndExtension) {
  // DOS keeps a label as a directory entry of eight and three characters, so the eleven of
  // ZIPPED_DOCS span both parts and must be joined without a dot. TIRAX and ABCDEFGH leave the
  // extension empty.
  for (const char* label : {"ZIPPED_DOCS", "TIRAX", "ABCDEFGH", "ZIPPED DOCS"}) {
    fake.machine.dos.SetLabel('A', label);
    EXPECT_EQ(VolumeLabel(fake.machine.dos, "A:\\"), label);
  }
  fake.machine.dos.SetLabel('A', "");
  EXPECT_EQ(VolumeLabel(fake.machine.dos, "A:\\"), "");
  EXPECT_EQ(VolumeLabel(fake.machine.dos, "Q:\\"), "");
}

// The skipped instructions would each leave a trace if they ran: PRINTAT on row 5, CALL in
// callDepth, and IFKEY by jumping away from the copy that is expected below.
TEST_F(CopyBlockTest, OtherInstructionsInsideTheBlockDoNothing) {
  Write(a, "TIRAX.EXE", "program");
  script.Add(Opcode::COPYBLOCK);
  script.Add(Opcode::PRINTAT, {1, 5, 15, 4}, {"printed"});
  script.Add(Opcode::CALL, {0, 0});
  script.Add(Opcode::IFKEY, {0, 0, 0});  // LastKey is 0: outside a block this would jump
  script.Add(Opcode::DESTDIR, {}, {"C:\\"});
  script.Add(Opcode::COPYFILES, {}, {"TIRAX.EXE"});  // no STATUSAT: no status field
  script.Add(Opcode::COPYEND);
  EXPECT_FALSE(RunScript().exited);
  EXPECT_EQ(blockEngine->state.callDepth, 0);
  EXPECT_EQ(Read(c, "TIRAX.EXE"), "program");
  // Nothing but the mark after the block was written.
  for (int row = 2; row <= 25; ++row) {
    EXPECT_EQ(fake.Row(row), std::string(80, ' ')) << row;
    // ASSERT stops at the first wrong cell; otherwise a cleared or coloured screen could report up
    // to 24 * 80 = 1920 failures.
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(fake.AttrAt(column, row), 0x07);
  }
}

TEST_F(CopyBlockTest, ASecondBlockStartsAfresh) {
  Write(a, "TIRAX.EXE", "program");
  fake.machine.dos.SetLabel('A', "TIRAX");
  script.Add(Opcode::COPYBLOCK);
  script.Add(Opcode::DISKLABEL, {}, {"TIRAX"});
  script.Add(Opcode::DESTDIR, {}, {"C:\\ONE"});
  script.Add(Opcode::STATUSAT, {34, 12, 15, 1});
  script.Add(Opcode::COPYEND);
  script.Add(Opcode::COPYBLOCK);
  script.Add(Opcode::DESTDIR, {}, {"C:\\TWO"});
  script.Add(Opcode::COPYFILES, {}, {"TIRAX.EXE"});
  script.Add(Opcode::COPYEND);
  // The label is gone before either block runs. The first block still passes because it copies
  // nothing, and the label is checked just before a first file; the second would fail if the
  // requirement carried over.
  fake.machine.dos.SetLabel('A', "");  // the second block requires none
  EXPECT_FALSE(RunScript().exited);
  EXPECT_EQ(Read(c, "TWO/TIRAX.EXE"), "program");
  EXPECT_EQ(fake.Row(12), std::string(80, ' '));  // its status field is off
}

// Builds an archive with a single member in memory, as a string that Write can put on the source
// disk.
std::string Archive(std::string_view name, std::string_view content) {
  std::vector<uint8_t> bytes;
  lzw::AppendMember(name, std::vector<uint8_t>(content.begin(), content.end()),
                         lzw::kArchiveCodeBits, false, bytes);
  return {bytes.begin(), bytes.end()};
}

TEST_F(CopyBlockTest, ArchivesAreExtractedIntoTheDestination) {
  // The member's own directory is dropped: DOCS\MANUAL.TXT becomes MANUAL.TXT in the destination.
  // Log and status field name the extracted member, not the archive.
  Write(a, "DOCS.ARC", Archive("DOCS\\MANUAL.TXT", "the manual"));
  script.Add(Opcode::COPYBLOCK);
  script.Add(Opcode::DESTDIR, {}, {"C:\\TIRAX"});
  script.Add(Opcode::STATUSAT, {34, 12, 15, 1});
  script.Add(Opcode::EXTRACT, {}, {"docs.arc"});
  script.Add(Opcode::COPYEND);
  EXPECT_FALSE(RunScript().exited);
  EXPECT_EQ(Read(c, "TIRAX/MANUAL.TXT"), "the manual");
  EXPECT_EQ(Log(),
            "Created directory: C:\\TIRAX\r\n"
            "Extracted file: C:\\TIRAX\\MANUAL.TXT\r\n");
  EXPECT_EQ(fake.Row(12).substr(33, 12), "MANUAL.TXT  ");
}

TEST_F(CopyBlockTest, AnArchiveThatFailsIsReportedWithItsName) {
  struct Case {
    const char* name;
    std::string archive;  // empty: no archive
    std::string keys;
    std::vector<Dialog> dialogs;
  };
  const Dialog missing{"Cannot locate file: DOCS.ARC", 2};
  // Each dialog expected is one attempt, and the number of the last one is the exit status.
  // Cutting the archive to 14 bytes leaves its member incomplete, and no MANUAL.TXT may remain
  // from it.
  const Case cases[] = {
      // ENTER extracts again from the start; ESC quits.
      {"missing", "", "<Enter><Esc>", {missing, missing}},
      {"damaged",
       Archive("MANUAL.TXT", "the manual").substr(0, 14),
       "<Esc>",
       {{"Compressed file error", 223}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::filesystem::remove(dump);
    std::filesystem::remove(a + "/DOCS.ARC");
    if (!k.archive.empty()) Write(a, "DOCS.ARC", k.archive);
    NewScript();
    script.Add(Opcode::COPYBLOCK);
    script.Add(Opcode::DESTDIR, {}, {"C:\\"});
    script.Add(Opcode::EXTRACT, {}, {"DOCS.ARC"});
    script.Add(Opcode::COPYEND);
    EXPECT_EQ(RunScript(k.keys).status, k.dialogs.back().number);
    EXPECT_EQ(Dialogs(), k.dialogs);
    EXPECT_FALSE(Exists(c, "MANUAL.TXT"));
  }
}

TEST_F(CopyBlockTest, AnArchiveIsSkippedWhenTheDestinationAndItsNameExceedEightyCharacters) {
  // The archive is missing: an extraction that is tried reports it, a skipped one says nothing.
  for (size_t length : {76u, 77u}) {
    SCOPED_TRACE(length);
    std::filesystem::remove(dump);
    NewScript();
    script.Add(Opcode::COPYBLOCK);
    script.Add(Opcode::DESTDIR, {}, {"C:\\" + std::string(length - 3, 'X')});
    script.Add(Opcode::EXTRACT, {}, {"DOCS.ARC"});  // its name part, DOCS, counts
    script.Add(Opcode::COPYEND);
    const Outcome outcome = RunScript("<Esc>");
    if (length + 4 <= 80) {
      EXPECT_EQ(outcome.status, 2);
      EXPECT_EQ(Dialogs(), (std::vector<Dialog>{{"Cannot locate file: DOCS.ARC", 2}}));
    } else {
      EXPECT_FALSE(outcome.exited);
      EXPECT_TRUE(Dialogs().empty());
    }
  }
}

}  // namespace
}  // namespace fileops
