#include "install/archive/extract.h"

#include <gtest/gtest.h>

#include "install/console/error_dialog.h"
#include "install/fileops/fileops_test_support.h"
#include "install/fileops/install_log.h"
#include "lzw/archive_layout.h"
#include "lzw/lzw_decoder.h"
#include "tools/lzw/lzw_encoder.h"

namespace archive {
namespace {

using fileops::test_support::Dialog;

std::vector<uint8_t> Text(std::string_view text) {
  return {text.begin(), text.end()};
}

std::string Bytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i % 251) ^ (i / 997));
  return bytes;
}

struct Member {
  std::string name;
  std::string content;
  bool padding = false;
};

std::string Archive(const std::vector<Member>& members) {
  std::vector<uint8_t> bytes;
  for (const Member& m : members)
    lzw::AppendMember(m.name, Text(m.content), lzw::kArchiveCodeBits, m.padding, bytes);
  return {bytes.begin(), bytes.end()};
}

class ExtractTest : public fileops::test_support::FileOpsTest {
 protected:
  ExtractTest() {
    std::filesystem::create_directory(c + "/TIRAX");
    fileops::OpenLog(log, "C:\\INSTALL.LOG");
  }

  // Extracts A:\DOCS.ARC into C:\TIRAX with the keys; the result, or the exit status of a run
  // that ended (as a negative number less 1000, so that it cannot pass for a result).
  int Extract(std::string_view keys = "", std::string_view destination = "C:\\TIRAX",
              size_t heap = kInstallerHeapBytes) {
    int result = 0;
    const std::optional<int> exit = Run(
        keys, [&] { result = ExtractArchive(files, "A:\\DOCS.ARC", destination, status, heap); });
    return exit ? -1000 - *exit : result;
  }
  std::string Log() const { return Read(c, "INSTALL.LOG"); }

  fileops::StatusField status{34, 12, 15, 1};
};

TEST_F(ExtractTest, MembersLandInTheDestinationUnderTheirFileNames) {
  // A directory part is dropped; members follow each other with or without a 00h between them;
  // a member that decodes to nothing is an empty file; one bigger than the buffers.
  Write(a, "DOCS.ARC",
        Archive({{"DOCS\\MANUAL.TXT", "The manual."},
                 {"EMPTY.DAT", ""},
                 {"A:\\BIG.DAT", Bytes(100000), true},
                 {"LAST.TXT", "last", false}}));
  EXPECT_EQ(Extract(), 0);
  EXPECT_EQ(Names(c + "/TIRAX"),
            (std::vector<std::string>{"BIG.DAT", "EMPTY.DAT", "LAST.TXT", "MANUAL.TXT"}));
  EXPECT_EQ(Read(c, "TIRAX/MANUAL.TXT"), "The manual.");
  EXPECT_EQ(Read(c, "TIRAX/EMPTY.DAT"), "");
  EXPECT_EQ(Read(c, "TIRAX/BIG.DAT"), Bytes(100000));
  EXPECT_EQ(Read(c, "TIRAX/LAST.TXT"), "last");
  EXPECT_EQ(Log(),
            "Extracted file: C:\\TIRAX\\MANUAL.TXT\r\n"
            "Extracted file: C:\\TIRAX\\EMPTY.DAT\r\n"
            "Extracted file: C:\\TIRAX\\BIG.DAT\r\n"
            "Extracted file: C:\\TIRAX\\LAST.TXT\r\n");
  EXPECT_EQ(fake.Row(12).substr(33, 12), "LAST.TXT    ");  // the status field names each member
  EXPECT_TRUE(Dialogs().empty());
}

TEST_F(ExtractTest, AnEmptyArchiveExtractsNothing) {
  Write(a, "DOCS.ARC", "");
  EXPECT_EQ(Extract(), 0);
  EXPECT_TRUE(Names(c + "/TIRAX").empty());
  EXPECT_EQ(Log(), "");
}

TEST_F(ExtractTest, TheDestinationIsTheSameWithOrWithoutItsBackslash) {
  Write(a, "DOCS.ARC", Archive({{"MANUAL.TXT", "manual"}}));
  for (std::string_view destination : {"C:\\TIRAX", "C:\\TIRAX\\", "C:\\\\TIRAX\\\\"}) {
    SCOPED_TRACE(destination);
    std::filesystem::remove_all(c + "/TIRAX");
    std::filesystem::create_directory(c + "/TIRAX");
    EXPECT_EQ(Extract("", destination), 0);
    EXPECT_EQ(Read(c, "TIRAX/MANUAL.TXT"), "manual");
  }
  EXPECT_EQ(Log(),
            "Extracted file: C:\\TIRAX\\MANUAL.TXT\r\n"
            "Extracted file: C:\\TIRAX\\MANUAL.TXT\r\n"
            "Extracted file: C:\\TIRAX\\MANUAL.TXT\r\n");
  // An empty destination is the root of the current drive.
  fake.machine.dos.SetCurrentPath("C:\\TIRAX");
  EXPECT_EQ(Extract("", ""), 0);
  EXPECT_EQ(Read(c, "MANUAL.TXT"), "manual");
}

TEST_F(ExtractTest, AnExistingMemberFileIsAskedAbout) {
  Write(a, "DOCS.ARC", Archive({{"MANUAL.TXT", "new manual"}, {"README.TXT", "new readme"}}));
  Write(c, "TIRAX/MANUAL.TXT", "old manual");
  Write(c, "TIRAX/README.TXT", "old readme");
  // No keeps the first and discards its data (the second still decodes right); yes replaces.
  EXPECT_EQ(Extract("ny"), 0);
  EXPECT_EQ(Read(c, "TIRAX/MANUAL.TXT"), "old manual");
  EXPECT_EQ(Read(c, "TIRAX/README.TXT"), "new readme");
  EXPECT_EQ(Log(), "Extracted file: C:\\TIRAX\\README.TXT\r\n");
  EXPECT_EQ(Dialogs(), (std::vector<Dialog>{{"File already exists: MANUAL.TXT", 226},
                                            {"File already exists: README.TXT", 226}}));
  EXPECT_EQ(Names(c + "/TIRAX"), (std::vector<std::string>{"MANUAL.TXT", "README.TXT"}));
  // ESC quits the installation.
  EXPECT_EQ(Extract("<Esc>"), -1000 - 226);
  EXPECT_EQ(Read(c, "TIRAX/MANUAL.TXT"), "old manual");
}

TEST_F(ExtractTest, ADamagedMemberStopsTheExtractionAndIsACompressedFileError) {
  const std::string good = Archive({{"MANUAL.TXT", "manual"}});
  const std::string second = Archive({{"README.TXT", Bytes(5000)}, {"LAST.TXT", "last"}});
  struct Case {
    const char* name;
    std::string archive;
  };
  std::string badCode = second;
  badCode[12] = static_cast<char>(0xFF);  // a code far past the entry being defined
  badCode[13] = static_cast<char>(0xFF);
  const Case cases[] = {
      {"cut short", good + second.substr(0, second.size() / 2)},
      {"a code the dictionary does not hold", good + badCode},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::filesystem::remove_all(c + "/TIRAX");
    std::filesystem::create_directory(c + "/TIRAX");
    Write(c, "TIRAX/README.TXT", "the good readme");
    Write(a, "DOCS.ARC", k.archive);
    EXPECT_EQ(Extract("y"), console::ErrorCompressedFile);
    // The member before is in place; the damaged one leaves the file that was there; nothing
    // after it is read as names.
    EXPECT_EQ(Read(c, "TIRAX/MANUAL.TXT"), "manual");
    EXPECT_EQ(Read(c, "TIRAX/README.TXT"), "the good readme");
    EXPECT_EQ(Names(c + "/TIRAX"), (std::vector<std::string>{"MANUAL.TXT", "README.TXT"}));
  }
  EXPECT_EQ(Log().find("README"), std::string::npos);
}

TEST_F(ExtractTest, AnArchiveThatEndsInsideANameEndsNormally) {
  Write(a, "DOCS.ARC", Archive({{"MANUAL.TXT", "manual"}}) + "READ");
  EXPECT_EQ(Extract(), 0);
  EXPECT_EQ(Names(c + "/TIRAX"), std::vector<std::string>{"MANUAL.TXT"});
}

TEST_F(ExtractTest, AMemberWithoutAFileNameIsACompressedFileError) {
  Write(a, "DOCS.ARC", Archive({{"DOCS\\", "no name"}}));
  EXPECT_EQ(Extract(), console::ErrorCompressedFile);
  EXPECT_TRUE(Names(c + "/TIRAX").empty());
}

TEST_F(ExtractTest, AnArchiveThatCannotBeOpenedGivesItsDosCode) {
  EXPECT_EQ(Extract(), platform::kDosFileNotFound);
  Write(a, "DOCS.ARC", Archive({{"MANUAL.TXT", "manual"}}));
  platform::DriveFaults notReady;
  notReady.notReady = true;
  fake.machine.dos.InjectFaults('A', notReady);
  EXPECT_EQ(Extract(), platform::kDosDriveNotReady);
  EXPECT_TRUE(Dialogs().empty());  // the caller reports it
}

TEST_F(ExtractTest, ADictionaryTheHeapCannotHoldGivesTheDecodersResult) {
  Write(a, "DOCS.ARC", Archive({{"MANUAL.TXT", "manual"}}));
  // The 14-bit tables take 3 bytes a slot.
  EXPECT_EQ(Extract("", "C:\\TIRAX", 3 * lzw::DictionarySize(14) - 1), lzw::kNoDictionary);
  EXPECT_EQ(Extract("", "C:\\TIRAX", 3 * lzw::DictionarySize(14)), 0);
}

TEST_F(ExtractTest, AMemberThatCannotBeWrittenLeavesTheFileThereAndSaysWhy) {
  Write(a, "DOCS.ARC", Archive({{"MANUAL.TXT", "manual"}, {"README.TXT", Bytes(10000)}}));
  Write(c, "TIRAX/README.TXT", "the good readme");
  platform::DriveFaults full;
  full.fullAfterBytes = 5000;
  fake.machine.dos.InjectFaults('C', full);
  EXPECT_EQ(Extract("y"), platform::kDosDiskWrite);
  fake.machine.dos.InjectFaults('C', {});
  EXPECT_EQ(Read(c, "TIRAX/README.TXT"), "the good readme");
  EXPECT_EQ(Names(c + "/TIRAX"), (std::vector<std::string>{"MANUAL.TXT", "README.TXT"}));
}

TEST_F(ExtractTest, AMemberFileThatCannotBeMadeIsReportedAndRetried) {
  Write(a, "DOCS.ARC", Archive({{"MANUAL.TXT", "manual"}}));
  platform::DriveFaults writeProtected;
  writeProtected.writeProtected = true;
  fake.machine.dos.InjectFaults('C', writeProtected);
  // Retry, then quit.
  EXPECT_EQ(Extract("<Enter><Esc>"), -1000 - 150);
  const Dialog protectedDisk{"This disk is write-protected", 150};
  EXPECT_EQ(Dialogs(), (std::vector<Dialog>{protectedDisk, protectedDisk}));
  // A read-only file of the member's name, once the user said to replace it.
  fake.machine.dos.InjectFaults('C', {});
  std::filesystem::remove(dump);
  Write(c, "TIRAX/MANUAL.TXT", "locked");
  std::filesystem::permissions(c + "/TIRAX/MANUAL.TXT", std::filesystem::perms::owner_read);
  EXPECT_EQ(Extract("y<Esc>"), -1000 - 5);
  EXPECT_EQ(Dialogs(),
            (std::vector<Dialog>{{"File already exists: MANUAL.TXT", 226}, {"Access denied", 5}}));
  EXPECT_EQ(Read(c, "TIRAX/MANUAL.TXT"), "locked");
}

TEST_F(ExtractTest, AMemberThatWouldTakeTheArchivesOwnPlaceIsRefused) {
  const std::string archive = Archive({{"DOCS.ARC", "a member, not the archive"}});
  Write(a, "DOCS.ARC", archive);
  // Asked about as any existing file; replacing it is refused, and quit ends the installation.
  EXPECT_EQ(Extract("y<Esc>", "A:\\"), -1000 - 5);
  EXPECT_EQ(Dialogs(),
            (std::vector<Dialog>{{"File already exists: DOCS.ARC", 226}, {"Access denied", 5}}));
  EXPECT_EQ(Read(a, "DOCS.ARC"), archive);
  EXPECT_EQ(Names(a), std::vector<std::string>{"DOCS.ARC"});
}

}  // namespace
}  // namespace archive
