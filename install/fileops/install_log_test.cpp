/*
 * Drives the installation log through OpenLog, WriteLogEntry and CloseLog on a fake C: drive and
 * compares the resulting host files byte for byte. The functions share one InstallLog, whose
 * logOpen flag decides whether an entry is written at all. The tests follow that flag through a
 * normal run, failed opens, a disk that fills up and a change to a second log.
 */
#include "install/fileops/install_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fake/fake_machine.h"

namespace fileops {
namespace {

using platform::fake::FakeMachine;

class InstallLogTest : public ::testing::Test {
 protected:
  InstallLogTest() : root(fake.MapTempDrive('C')), log(fake.machine.dos) {}

  std::string Read(const std::string& name) const {
    // Binary mode keeps the CR LF pairs as written. A file that is not there reads as an empty
    // string.
    std::ifstream in(root + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(root + "/" + name); }

  // Must stay the first member: root and log are initialised from it, and members are built in the
  // order of their declaration.
  FakeMachine fake;
  std::string root;
  InstallLog log;
};

TEST_F(InstallLogTest, EntriesAreCaptionAndTextLinesInTheOrderWritten) {
  OpenLog(log, "c:\\install.log");
  ASSERT_TRUE(log.logOpen);
  WriteLogEntry(log, kLogCreatedDirectory, "C:\\TIRAX");
  WriteLogEntry(log, kLogCopiedFile, "C:\\TIRAX\\TIRAX.EXE");
  WriteLogEntry(log, kLogAddedLine, "files=30");  // texts are written as they stand
  // Each entry is on the disk as soon as it is written, before the log is closed.
  EXPECT_EQ(Read("INSTALL.LOG"),
            "Created directory: C:\\TIRAX\r\n"
            "Copied file: C:\\TIRAX\\TIRAX.EXE\r\n"
            "Added line: files=30\r\n");
  CloseLog(log);
  EXPECT_FALSE(log.logOpen);
  WriteLogEntry(log, kLogCopiedFile, "after the end");
  EXPECT_EQ(Read("INSTALL.LOG").find("after"), std::string::npos);
}

TEST_F(InstallLogTest, WithoutOpenLogNothingIsWritten) {
  WriteLogEntry(log, kLogCopiedFile, "C:\\X");
  // Returns at the flag, so the handle, still -1, is never passed to Close.
  CloseLog(log);
  EXPECT_TRUE(std::filesystem::is_empty(root));
}

TEST_F(InstallLogTest, OpeningEmptiesAnExistingFile) {
  std::ofstream(root + "/INSTALL.LOG") << "old entries\r\n";
  OpenLog(log, "INSTALL.LOG");
  WriteLogEntry(log, kLogModifiedFile, "C:\\CONFIG.SYS");
  EXPECT_EQ(Read("INSTALL.LOG"), "Modified file: C:\\CONFIG.SYS\r\n");
}

TEST_F(InstallLogTest, ALogThatCannotBeCreatedLeavesLoggingOff) {
  struct Case {
    const char* name;
    platform::DriveFaults faults;
    const char* path;
  };
  platform::DriveFaults writeProtected;
  writeProtected.writeProtected = true;
  platform::DriveFaults notReady;
  notReady.notReady = true;
  for (const Case& c :
       {Case{"missing directory", {}, "C:\\NODIR\\INSTALL.LOG"},
        Case{"bad name", {}, "C:\\IN*ST.LOG"}, Case{"unmapped drive", {}, "Q:\\INSTALL.LOG"},
        Case{"write-protected", writeProtected, "C:\\INSTALL.LOG"},
        Case{"not ready", notReady, "C:\\INSTALL.LOG"}}) {
    SCOPED_TRACE(c.name);
    fake.machine.dos.InjectFaults('C', c.faults);
    // A new log for each case, so logOpen starts false and a failed Create has to leave it that
    // way.
    InstallLog fresh(fake.machine.dos);
    OpenLog(fresh, c.path);
    EXPECT_FALSE(fresh.logOpen);
    WriteLogEntry(fresh, kLogCopiedFile, "C:\\X");
    EXPECT_TRUE(std::filesystem::is_empty(root));
  }
}

TEST_F(InstallLogTest, AFailedEntryStopsLoggingForTheRestOfTheRun) {
  OpenLog(log, "INSTALL.LOG");
  platform::DriveFaults full;
  full.fullAfterBytes = 40;  // the first entry (31 bytes) fits, the second does not
  fake.machine.dos.InjectFaults('C', full);
  WriteLogEntry(log, kLogCreatedDirectory, "C:\\TIRAX\\A");
  EXPECT_TRUE(log.logOpen);
  // This entry is 13 + 20 + 2 = 35 bytes, but only 40 - 31 = 9 fit. The count written falls short
  // of the line, and that clears logOpen.
  WriteLogEntry(log, kLogCopiedFile, "C:\\TIRAX\\A\\TIRAX.EXE");
  EXPECT_FALSE(log.logOpen);
  // Room again: logging stays off all the same.
  fake.machine.dos.InjectFaults('C', {});
  WriteLogEntry(log, kLogCopiedFile, "C:\\TIRAX\\A\\AMMO.DAT");
  const std::string text = Read("INSTALL.LOG");
  // Searching backwards from position 0 can match only at the start, so this tests that the file
  // begins with the first entry.
  EXPECT_EQ(text.rfind("Created directory: C:\\TIRAX\\A\r\n", 0), 0u);
  EXPECT_EQ(text.find("AMMO"), std::string::npos);
  EXPECT_EQ(text.size(), 40u);  // what went in of the failed entry stays
}

TEST_F(InstallLogTest, ASecondLogClosesTheFirstWithItsEntries) {
  OpenLog(log, "FIRST.LOG");
  WriteLogEntry(log, kLogCopiedFile, "one");
  // OpenLog creates the new file before it closes the old one, so a failed Create leaves the first
  // handle in use and "two" still lands in FIRST.LOG.
  OpenLog(log, "C:\\NODIR\\SECOND.LOG");  // cannot be made: the first stays open
  EXPECT_TRUE(log.logOpen);
  WriteLogEntry(log, kLogCopiedFile, "two");
  OpenLog(log, "SECOND.LOG");
  WriteLogEntry(log, kLogCopiedFile, "three");
  CloseLog(log);
  EXPECT_EQ(Read("FIRST.LOG"), "Copied file: one\r\nCopied file: two\r\n");
  EXPECT_EQ(Read("SECOND.LOG"), "Copied file: three\r\n");
}

}  // namespace
}  // namespace fileops
