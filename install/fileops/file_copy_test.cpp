/*
 * Runs CopyFile on a fake machine whose A: and C: are host directories, and checks how the run
 * ended, which dialogs appeared and what is left on the disks. A test lays out its files, injects
 * drive faults if it needs them, and hands the copy to Run with the keys the user would press. Run
 * gives nullopt when the work returned and the exit status when the installation ended, which for
 * a quit at an error is that error's number. Files must be laid out while their drive is free of
 * faults, because their dates are set through the same DOS layer.
 */
#include "install/fileops/file_copy.h"

#include <gtest/gtest.h>

#include "install/fileops/fileops_test_support.h"

namespace fileops {
namespace {

using test_support::Dialog;

// The high word packs the year since 1980, the month and the day, the low word the hour, the
// minute and the seconds halved. This is 17 April 1993, 9:30:00: 13 << 9 | 4 << 5 | 17 is 0x1A91
// and 9 << 11 | 30 << 5 is 0x4BC0, together 0x1A914BC0.
constexpr uint32_t kOldDate = (((1993 - 1980) << 9 | 4 << 5 | 17) << 16) | (9 << 11 | 30 << 5);
// 2 January 2001, 23:58:00. It has to differ from kOldDate, since the date tells whether a name
// still holds the old target or the copy.
constexpr uint32_t kTargetDate = (((2001 - 1980) << 9 | 1 << 5 | 2) << 16) | (23 << 11 | 58 << 5);

std::string Bytes(size_t size) {
  std::string bytes(size, '\0');
  // The block number i / 2048 is added because 7 * 2048 is a multiple of 256: without it the
  // blocks would all be alike, and a copy that repeated or swapped them would pass. Byte 0 is 0,
  // byte 2048 is (14336 + 1) & 0xFF = 1.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 2048) & 0xFF);
  return bytes;
}

class CopyFileTest : public test_support::FileOpsTest {
 protected:
  // A source file on A: with the old date.
  void Source(const std::string& name, const std::string& content) {
    Write(a, name, content);
    // SetDate opens the file for reading and writing, so a test that makes the file read-only or
    // the drive faulty does so after this call.
    SetDate("A:\\" + name, kOldDate);
  }
  // An existing destination on C: with a date of its own.
  void Target(const std::string& name, const std::string& content) {
    Write(c, name, content);
    SetDate("C:\\" + name, kTargetDate);
  }
  // The date is compared as well as the bytes, so a target rewritten with its own content is still
  // noticed. DateOf opens the file on C:, which must be readable again by then.
  void ExpectTargetUntouched(const std::string& name, const std::string& content) {
    EXPECT_EQ(Read(c, name), content);
    EXPECT_EQ(DateOf("C:\\" + name), kTargetDate);
  }
};

TEST_F(CopyFileTest, CopiesEveryByteAndTheDateWhateverTheSize) {
  // Around the block size: an empty file, part of a block, exactly one (a full block and then a
  // read of nothing), one and a bit, several.
  for (size_t size : {0u, 1u, 2047u, 2048u, 2049u, 3u * 2048u + 5u}) {
    SCOPED_TRACE(size);
    Source("TIRAX.EXE", Bytes(size));
    // With no keys to type, a dialog would wait in vain and end the run with status 3 instead of
    // nullopt. From the second size on, the destination exists already and is replaced without a
    // question.
    EXPECT_EQ(
        Run("", [&] { EXPECT_TRUE(CopyFile(files, "A:\\TIRAX.EXE", "C:\\TIRAX.EXE", false)); }),
        std::nullopt);
    EXPECT_EQ(Read(c, "TIRAX.EXE"), Bytes(size));
    EXPECT_EQ(DateOf("C:\\TIRAX.EXE"), kOldDate);
    EXPECT_EQ(Names(c), std::vector<std::string>{"TIRAX.EXE"});  // no work file left behind
  }
  EXPECT_TRUE(Dialogs().empty());
}

// The batch file is new on C:, while the EXE replaces a file that was executable, so both ways of
// arriving at a target must end with the owner's execute bit set.
TEST_F(CopyFileTest, ProgramsCopiedStayProgramsOnTheHost) {
  Source("TXREADME.BAT", "@type readme");
  Source("TIRAX.EXE", "program");
  Target("TIRAX.EXE", "older program");
  std::filesystem::permissions(c + "/TIRAX.EXE", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(Run("",
                [&] {
                  CopyFile(files, "A:\\TXREADME.BAT", "C:\\TXREADME.BAT", false);
                  CopyFile(files, "A:\\TIRAX.EXE", "C:\\TIRAX.EXE", false);
                }),
            std::nullopt);
  for (const char* name : {"TXREADME.BAT", "TIRAX.EXE"}) {
    SCOPED_TRACE(name);
    const auto perms = std::filesystem::status(c + "/" + name).permissions();
    EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
  }
}

TEST_F(CopyFileTest, DoubledBackslashesAndLowerCaseNameTheSameFiles) {
  Source("TIRAX.EXE", "program");
  std::filesystem::create_directory(c + "/TIRAX");
  // With the C++ escapes undone, the source has two backslashes in a row and the destination
  // three. The question is switched on but gets no key, because no file of that name exists yet.
  EXPECT_EQ(Run("", [&] { CopyFile(files, "A:\\\\tirax.exe", "c:\\tirax\\\\\\TIRAX.EXE", true); }),
            std::nullopt);
  EXPECT_EQ(Read(c, "TIRAX/TIRAX.EXE"), "program");
  // The last backslash stays: a run at the end is reduced to one like the others, not removed.
  EXPECT_EQ(ReduceBackslashes("C:\\\\TIRAX\\\\\\A.EXE\\"), "C:\\TIRAX\\A.EXE\\");
}

TEST_F(CopyFileTest, AMissingSourceIsErrorTwoWithItsPathAndRetryLooksAgain) {
  // ENTER retries (the file is still missing), ESC quits.
  EXPECT_EQ(
      Run("<Enter><Esc>", [&] { CopyFile(files, "A:\\\\TIRAX.EXE", "C:\\TIRAX.EXE", false); }), 2);
  const Dialog missing{"Cannot locate file: A:\\TIRAX.EXE", 2};
  // Two equal dialogs show that ENTER led to a second attempt. The outer parentheses keep the
  // macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ(Dialogs(), (std::vector<Dialog>{missing, missing}));
  EXPECT_FALSE(Exists(c, "TIRAX.EXE"));
}

TEST_F(CopyFileTest, ASourceOnADriveThatIsNotReadyIsErrorTwoAsWell) {
  Source("TIRAX.EXE", "program");
  platform::DriveFaults notReady;
  notReady.notReady = true;
  // The same fault on the target drive is reported as 152. On the source side the cause is
  // dropped, and a failed open counts as file not found.
  fake.machine.dos.InjectFaults('A', notReady);
  EXPECT_EQ(Run("<Esc>", [&] { CopyFile(files, "A:\\TIRAX.EXE", "C:\\TIRAX.EXE", false); }), 2);
  EXPECT_EQ(Dialogs(), (std::vector<Dialog>{{"Cannot locate file: A:\\TIRAX.EXE", 2}}));
}

TEST_F(CopyFileTest, AReadOnlySourceOnAWriteProtectedDiskIsCopied) {
  Source("AMMO.DAT", "loads");
  // Neither the file nor the disk can be written now, so a copy that opened its source for writing
  // as well as reading would fail here.
  std::filesystem::permissions(a + "/AMMO.DAT", std::filesystem::perms::owner_read);
  platform::DriveFaults protectedDisk;
  protectedDisk.writeProtected = true;
  fake.machine.dos.InjectFaults('A', protectedDisk);
  EXPECT_EQ(Run("", [&] { EXPECT_TRUE(CopyFile(files, "A:\\AMMO.DAT", "C:\\AMMO.DAT", true)); }),
            std::nullopt);
  EXPECT_EQ(Read(c, "AMMO.DAT"), "loads");
}

TEST_F(CopyFileTest, AnExistingDestinationIsAskedAbout) {
  struct Case {
    const char* keys;
    bool replaced;
    std::optional<int> exit;
  };
  // ENTER does not answer the question; Y or y replaces, N or n keeps, ESC quits.
  for (const Case& k : {Case{"y", true, std::nullopt}, Case{"<Enter>Y", true, std::nullopt},
                        Case{"n", false, std::nullopt}, Case{"<Enter>N", false, std::nullopt},
                        Case{"<Esc>", false, 226}}) {
    SCOPED_TRACE(k.keys);
    Source("TIRAX.EXE", Bytes(5000));
    Target("TIRAX.EXE", "the copy already there");
    // Dialogs reads all screens dumped so far, so the dump is removed to keep the previous case's
    // dialogs out of this one.
    std::filesystem::remove(dump);
    // On ESC, CopyFile is left by the ProgramExit exception and the assignment never takes place,
    // so this starting value is what the check below sees.
    bool copied = false;
    EXPECT_EQ(
        Run(k.keys, [&] { copied = CopyFile(files, "A:\\TIRAX.EXE", "C:\\TIRAX.EXE", true); }),
        k.exit);
    EXPECT_EQ(copied, k.replaced);
    if (k.replaced) {
      EXPECT_EQ(Read(c, "TIRAX.EXE"), Bytes(5000));
      EXPECT_EQ(DateOf("C:\\TIRAX.EXE"), kOldDate);
    } else {
      ExpectTargetUntouched("TIRAX.EXE", "the copy already there");
    }
    EXPECT_EQ(Names(c), std::vector<std::string>{"TIRAX.EXE"});
    ASSERT_FALSE(Dialogs().empty());
    // Only the first dialog is compared, because the screen is dumped before each key: a case that
    // starts with ENTER has the same question in the dump more than once.
    EXPECT_EQ(Dialogs().front(), (Dialog{"File already exists: C:\\TIRAX.EXE", 226}));
  }
}

TEST_F(CopyFileTest, WithoutTheQuestionAnExistingDestinationIsReplaced) {
  Source("M.NDX", "new index");
  // The old content is 34 bytes and the new one 9, so a copy written over the old file without
  // shortening it would leave a tail behind.
  Target("M.NDX", "old index, longer than the new one");
  EXPECT_EQ(Run("", [&] { EXPECT_TRUE(CopyFile(files, "A:\\M.NDX", "C:\\M.NDX", false)); }),
            std::nullopt);
  EXPECT_EQ(Read(c, "M.NDX"), "new index");
  EXPECT_EQ(DateOf("C:\\M.NDX"), kOldDate);
  EXPECT_TRUE(Dialogs().empty());
}

TEST_F(CopyFileTest, AFileCopiedOntoItselfIsRefusedAndStaysIntact) {
  Source("D.NDX", Bytes(4100));
  fake.machine.dos.MapDrive('B', a);  // a second letter for the same directory
  // Comparing path texts is not enough to notice a copy onto itself. The three destinations reach
  // D.NDX by another spelling, by a second drive letter and through a link to the root directory.
  std::filesystem::create_symlink(".", a + "/SAME");
  for (const char* destination : {"a:\\\\d.ndx", "B:\\D.NDX", "A:\\SAME\\D.NDX"}) {
    SCOPED_TRACE(destination);
    std::filesystem::remove(dump);
    EXPECT_EQ(Run("<Esc>", [&] { CopyFile(files, "A:\\D.NDX", destination, true); }), 5);
    // The question is switched on and the destination exists, yet access denied is the one dialog:
    // the refusal comes before the user is asked to replace the file.
    EXPECT_EQ(Dialogs(), (std::vector<Dialog>{{"Access denied", 5}}));
    EXPECT_EQ(Read(a, "D.NDX"), Bytes(4100));
    EXPECT_EQ(DateOf("A:\\D.NDX"), kOldDate);
    EXPECT_EQ(Names(a), (std::vector<std::string>{"D.NDX", "SAME"}));
  }
}

// A copy that fails on the target disk is reported with its code and leaves the target as it
// was: an existing file keeps its bytes and date, a new one is not made at all.
TEST_F(CopyFileTest, AFailedCopyLeavesTheTargetAsItWasAndSaysWhy) {
  struct Case {
    const char* name;
    platform::DriveFaults faults;
    int error;
    const char* title;
  };
  platform::DriveFaults full, writeProtected, notReady, rename, close;
  full.fullAfterBytes = 3000;  // the middle of the second block
  writeProtected.writeProtected = true;
  notReady.notReady = true;
  // These last two faults strike late: the rename puts the finished work file in place, and the
  // close can fail after the writes went in. Even then the old target must still be there.
  rename.failRename = true;
  close.failClose = true;
  const Case cases[] = {
      {"disk full", full, 101, "This disk is full!"},
      {"write-protected", writeProtected, 150, "This disk is write-protected"},
      {"not ready", notReady, 152, "Drive is not ready"},
      {"rename refused", rename, 5, "Access denied"},
      {"close fails", close, 101, "This disk is full!"},
  };
  for (const Case& k : cases) {
    for (bool existing : {true, false}) {
      SCOPED_TRACE(std::string(k.name) + (existing ? ", existing target" : ", new target"));
      // The last case's faults must go before Target sets a date on C:. The directory is made anew
      // so that leftovers cannot hide a mistake; the dump lies beside it, not in it, and is
      // removed separately.
      fake.machine.dos.InjectFaults('C', {});
      std::filesystem::remove_all(c);
      std::filesystem::create_directory(c);
      std::filesystem::remove(dump);
      Source("TIRAX.EXE", Bytes(5000));
      if (existing) Target("TIRAX.EXE", "a good copy");
      fake.machine.dos.InjectFaults('C', k.faults);
      EXPECT_EQ(Run("<Esc>", [&] { CopyFile(files, "A:\\TIRAX.EXE", "C:\\TIRAX.EXE", false); }),
                k.error);  // ESC quits the installation at the error
      EXPECT_EQ(Dialogs(), (std::vector<Dialog>{{k.title, k.error}}));
      // Without this, DateOf could not open the target in the case where the drive is not ready.
      fake.machine.dos.InjectFaults('C', {});
      if (existing) {
        ExpectTargetUntouched("TIRAX.EXE", "a good copy");
        EXPECT_EQ(Names(c), std::vector<std::string>{"TIRAX.EXE"});
      } else {
        EXPECT_TRUE(Names(c).empty());
      }
    }
  }
}

// The destination here is itself the first work name. Writing the work file under that name would
// destroy the good copy before the new one is complete, so a further name must be used.
TEST_F(CopyFileTest, AFileWithTheWorkNameItselfSurvivesAFailedCopy) {
  Source("INSTCOP$.EXE", Bytes(5000));
  Target("INSTCOP$.EXE", "a good copy");
  platform::DriveFaults full;
  full.fullAfterBytes = 3000;
  fake.machine.dos.InjectFaults('C', full);
  EXPECT_EQ(Run("<Esc>", [&] { CopyFile(files, "A:\\INSTCOP$.EXE", "C:\\INSTCOP$.EXE", false); }),
            101);
  fake.machine.dos.InjectFaults('C', {});
  ExpectTargetUntouched("INSTCOP$.EXE", "a good copy");
  EXPECT_EQ(Names(c), std::vector<std::string>{"INSTCOP$.EXE"});
}

// The file is laid out once, before both passes, and must outlive a failing and a good copy. The
// failing pass must also leave no TIRAX.EXE, or the question would come up in the second pass,
// which has no key to answer it.
TEST_F(CopyFileTest, AUsersFileUnderTheWorkNameIsNeverTouched) {
  Source("TIRAX.EXE", Bytes(5000));
  Target("INSTCOP$.EXE", "the user's own");
  platform::DriveFaults full;
  full.fullAfterBytes = 3000;
  for (bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "failing copy" : "good copy");
    fake.machine.dos.InjectFaults('C', fails ? full : platform::DriveFaults{});
    EXPECT_EQ(
        Run(fails ? "<Esc>" : "", [&] { CopyFile(files, "A:\\TIRAX.EXE", "C:\\TIRAX.EXE", true); }),
        fails ? std::optional<int>(101) : std::nullopt);
    fake.machine.dos.InjectFaults('C', {});
    ExpectTargetUntouched("INSTCOP$.EXE", "the user's own");
    EXPECT_EQ(Names(c), fails ? std::vector<std::string>{"INSTCOP$.EXE"}
                              : (std::vector<std::string>{"INSTCOP$.EXE", "TIRAX.EXE"}));
  }
  EXPECT_EQ(Read(c, "TIRAX.EXE"), Bytes(5000));
}

TEST_F(CopyFileTest, RetryAfterAFailedWriteStartsTheCopyAgainWithoutAskingTwice) {
  Source("TIRAX.EXE", "program");
  Target("TIRAX.EXE", "old");
  // Ask, answer yes, fail, retry, fail, quit.
  platform::DriveFaults writeProtected;
  writeProtected.writeProtected = true;
  fake.machine.dos.InjectFaults('C', writeProtected);
  // The y answers the question, ENTER retries the failed copy and ESC quits at the second failure.
  // If retry asked again, a second 226 would stand between the two disk errors.
  EXPECT_EQ(Run("y<Enter><Esc>", [&] { CopyFile(files, "A:\\TIRAX.EXE", "C:\\TIRAX.EXE", true); }),
            150);
  const Dialog protectedDisk{"This disk is write-protected", 150};
  EXPECT_EQ(Dialogs(),
            (std::vector<Dialog>{
                {"File already exists: C:\\TIRAX.EXE", 226}, protectedDisk, protectedDisk}));
  ExpectTargetUntouched("TIRAX.EXE", "old");
}

TEST_F(CopyFileTest, AFailedTestForAnExistingTargetIsReportedAndReplacesNothing) {
  Source("TIRAX.EXE", "program");
  Target("TIRAX.EXE", "old");
  // The first call on C: is the read-only open that looks for the file. An unknown failure only
  // quits; a data error can be retried, and then the file is found and the question comes.
  struct Case {
    platform::DosCode code;
    const char* keys;
    std::optional<int> exit;
    size_t dialogs;
  };
  for (const Case& k : {Case{platform::kDosHardwareFailure, "<Esc>", 162, 1},
                        Case{platform::kDosCrcError, "<Enter>n", std::nullopt, 2}}) {
    SCOPED_TRACE(k.code);
    std::filesystem::remove(dump);
    platform::DriveFaults probeFails;
    // Only one call fails, so a retry finds the drive working. If the failed test were taken for
    // an absent file, the copy would go on and replace the old file unasked.
    probeFails.failCall = 1;
    probeFails.failCode = k.code;
    fake.machine.dos.InjectFaults('C', probeFails);
    EXPECT_EQ(Run(k.keys, [&] { CopyFile(files, "A:\\TIRAX.EXE", "C:\\TIRAX.EXE", true); }),
              k.exit);
    fake.machine.dos.InjectFaults('C', {});
    const std::vector<Dialog> shown = Dialogs();
    // This is an ASSERT because the lines below index into the list, which must not be shorter
    // than expected.
    ASSERT_EQ(shown.size(), k.dialogs);
    // The dialog's number is the DOS code itself, without translation.
    EXPECT_EQ(shown[0].number, k.code);
    if (k.dialogs == 2) {
      EXPECT_EQ(shown[1], (Dialog{"File already exists: C:\\TIRAX.EXE", 226}));
    }
    ExpectTargetUntouched("TIRAX.EXE", "old");
    EXPECT_EQ(Names(c), std::vector<std::string>{"TIRAX.EXE"});
  }
}

TEST_F(CopyFileTest, TargetsThatCannotBeMadeAreReported) {
  struct Case {
    const char* destination;
    int error;
  };
  Source("TIRAX.EXE", "program");
  Target("LOCKED.EXE", "read-only");
  // Set after Target, which needs write access for the date. The read-only file must be refused
  // although the copy is first written under another name.
  std::filesystem::permissions(c + "/LOCKED.EXE", std::filesystem::perms::owner_read);
  std::filesystem::create_directory(c + "/SUB");
  // In turn: a missing directory, a read-only file, a directory standing where the file should go,
  // and a drive that is not mapped.
  for (const Case& k : {Case{"C:\\NODIR\\TIRAX.EXE", 3}, Case{"C:\\LOCKED.EXE", 5},
                        Case{"C:\\SUB", 5}, Case{"Q:\\TIRAX.EXE", 15}}) {
    SCOPED_TRACE(k.destination);
    std::filesystem::remove(dump);
    EXPECT_EQ(Run("<Esc>", [&] { CopyFile(files, "A:\\TIRAX.EXE", k.destination, false); }),
              k.error);
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_EQ(Dialogs()[0].number, k.error);
  }
  EXPECT_EQ(Read(c, "LOCKED.EXE"), "read-only");
  // No work file may remain from the refused copies, whichever step turned them down.
  EXPECT_EQ(Names(c), (std::vector<std::string>{"LOCKED.EXE", "SUB"}));
}

TEST_F(CopyFileTest, ADeviceTakesTheBytesAsTheyCome) {
  Source("TIRAXODD.DOC", "page one\f");
  EXPECT_EQ(Run("", [&] { EXPECT_TRUE(CopyFile(files, "A:\\TIRAXODD.DOC", "C:\\PRN", false)); }),
            std::nullopt);
  EXPECT_EQ(fake.DeviceOutput(), "page one\f");
  // A device cannot be replaced by renaming a file over it, so the bytes go straight to it and no
  // work file appears on C:.
  EXPECT_TRUE(Names(c).empty());
}

// A printer whose command takes every byte and then fails says so only when its handle closes:
// the user is told of a write fault, and the copy is not taken for done.
TEST_F(CopyFileTest, APrinterThatFailsAtTheEndIsAWriteFault) {
  Source("TIRAXODD.DOC", "page one\f");
  // The command reads all its input and then exits with 3, so the writes give no sign of trouble.
  // The expected code is 160, where a failing close on a disk file gives 101.
  fake.machine.dos.devices().SetTarget(platform::DosDevice::kLpt1, "|cat >/dev/null; exit 3");
  EXPECT_EQ(Run("<Esc>", [&] { CopyFile(files, "A:\\TIRAXODD.DOC", "C:\\PRN", false); }), 160);
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].number, 160);
}

TEST_F(CopyFileTest, OneFloppyDriveServesBothLettersWithoutAskingForTheOtherDisk) {
  fake.machine.dos.MapDrive('B', a);
  fake.machine.dos.ShareFloppy(true);
  Source("TIRAX.EXE", "program");
  // A: must hold the drive at the start, or the 2 expected after the first copy would prove
  // nothing.
  ASSERT_EQ(fake.machine.dos.GetLogicalDriveMap(1), 1);
  EXPECT_EQ(Run("", [&] { CopyFile(files, "B:\\TIRAX.EXE", "C:\\TIRAX.EXE", false); }),
            std::nullopt);
  EXPECT_EQ(fake.machine.dos.GetLogicalDriveMap(1), 2);  // B: now reaches the drive
  // The first copy named B: as its source, this one names A: as its destination, so the letter has
  // to be switched on both sides of a copy.
  EXPECT_EQ(Run("", [&] { CopyFile(files, "C:\\TIRAX.EXE", "A:\\COPY.EXE", false); }),
            std::nullopt);
  EXPECT_EQ(fake.machine.dos.GetLogicalDriveMap(1), 1);
  EXPECT_EQ(Read(a, "COPY.EXE"), "program");
  // Without a shared drive nothing changes.
  fake.machine.dos.ShareFloppy(false);
  // Asking for B: must leave the map at 0, the value for a drive that does not go by two letters.
  SelectFloppyLetter(fake.machine.dos, 2);
  EXPECT_EQ(fake.machine.dos.GetLogicalDriveMap(1), 0);
}

TEST_F(CopyFileTest, StatusFieldShowsTwelveCharactersOrNothing) {
  struct Case {
    uint8_t column, row;
    const char* text;
    const char* shown;  // the 14 cells from the column, or nullptr for an untouched screen
  };
  for (const Case& k : {Case{34, 12, "TIRAX.EXE", "TIRAX.EXE     "},
                        Case{34, 12, "LONGNAME.EXTRA", "LONGNAME.EXT  "},
                        Case{0, 12, "TIRAX.EXE", nullptr}, Case{34, 0, "TIRAX.EXE", nullptr}}) {
    SCOPED_TRACE(k.text);
    // ShowStatusField leaves its own colours set, so each pass goes back to 7 on 0 before
    // clearing; the check of the cell after the field relies on it.
    console::SetColour(console, 7, 0);
    fake.machine.console.ClearScreen();
    const std::string before = fake.Screen();
    // An older, longer name is blanked out first.
    if (k.shown) ShowStatusField(console, k.column, k.row, 15, 1, "OLDERNAME.DAT");
    ShowStatusField(console, k.column, k.row, 15, 1, k.text);
    if (!k.shown) {
      EXPECT_EQ(fake.Screen(), before);
      continue;
    }
    // Columns count from 1, string positions from 0. The 14 cells are the field's 12 and two
    // beyond it, so LONGNAME.EXTRA must end after LONGNAME.EXT and leave the last two blank.
    EXPECT_EQ(fake.Row(k.row).substr(k.column - 1, 14), k.shown);
    // The attribute holds the background in the high half and the foreground in the low one: 1 and
    // 15 give 0x1F. The blanks after a short name are coloured too.
    for (int col = k.column; col < k.column + 12; ++col) EXPECT_EQ(fake.AttrAt(col, k.row), 0x1F);
    EXPECT_EQ(fake.AttrAt(k.column + 12, k.row), 0x07);
  }
}

}  // namespace
}  // namespace fileops
