/*
 * Checks a DOS file layer against real host directories, comparing what a program sees through DOS
 * calls with what lies on disk. The tests work from both sides: they plant files, links, pipes and
 * permissions directly on the host, call the layer by DOS path, then read the host back to see
 * what changed. Most share a fixture that maps a fresh temporary directory as drive C: and selects
 * it, so names without a drive or directory resolve in its root. Faults such as a full disk, write
 * protection or a failing call are injected per drive and stay until the next injection. Small
 * helpers turn searches and whole-file reads into plain values that can be compared.
 */
#include "platform/dos/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dosfs_internal.h"
#include "platform/dos/out_of_reach.h"
#include "platform/fake/link_swapper.h"
#include "platform/fake/temp_drive.h"

namespace platform {
namespace {

using fake::TempDir;

// What a directory search returns, as bare names in order.
std::vector<std::string> Find(DosFs& dos, std::string_view pattern, uint8_t mask = 0) {
  // Any code other than kDosOk ends the loop, so a failed search and one that finds nothing both
  // give an empty list. Tests that care which it was call FindFirst themselves.
  std::vector<std::string> names;
  DosDirEntry e;
  for (int r = dos.FindFirst(pattern, mask, &e); r == kDosOk; r = dos.FindNext(&e))
    names.push_back(e.name);
  return names;
}

std::string ReadAll(DosFs& dos, std::string_view path) {
  // Every failure to open gives the same marker, not just a missing file, so a mismatch against it
  // does not tell which error occurred.
  int h;
  if (dos.Open(path, DosAccess::kRead, &h) != kDosOk) return "<missing>";
  std::string out;
  // Reading goes on in pieces of up to 256 bytes until a read succeeds with zero bytes, which is
  // the end of the file. A read error ends the loop too and leaves a shortened result.
  char buf[256];
  size_t n;
  while (dos.Read(h, buf, sizeof buf, &n) == kDosOk && n > 0) out.append(buf, n);
  EXPECT_EQ(dos.Close(h), kDosOk);
  return out;
}

int WriteFile(DosFs& dos, std::string_view path, std::string_view content) {
  // Returns the first error met. The handle is closed even when the write failed, so a failing
  // write does not use up one of the few handles, and an error from closing is reported only if
  // the write went well.
  int h;
  if (int e = dos.Create(path, &h)) return e;
  size_t done;
  int e = dos.Write(h, content.data(), content.size(), &done);
  int c = dos.Close(h);
  return e ? e : c;
}

class DosFsTest : public ::testing::Test {
 protected:
  // Runs after both members exist. Drives are named by letter when mapped but by number when
  // selected, counting from A: as 1, so 3 is C:.
  DosFsTest() {
    dos.MapDrive('C', c.path());
    EXPECT_EQ(dos.SelectDrive(3), kDosOk);
  }
  // Declared before dos, so the directory is made first and outlives the DosFs that works in it.
  TempDir c{"c"};
  DosFs dos;
};

TEST(DosPattern, WildcardsFollowTheFieldRules) {
  // Name and extension are matched as separate fields. A star accepts the rest of its field, so
  // the B in A*B.TXT is not looked at and AXYZ.TXT matches. A question mark also accepts the end
  // of a field: FILE?.DAT matches FILE.DAT but not FILE12.DAT. A pattern without an extension asks
  // for an empty one, so * finds README and not TIRAX.EXE, while *.* finds both.
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.R*", "TABLE.R07", true},
      {"*.R*", "TABLE.R", true},
      {"*.R*", "LETTER.RTF", true},
      {"*.R*", "TABLE", false},
      {"*.R*", "TABLE.XR", false},
      {"*.CT*", "CGA_SAV1.CT1", true},
      {"*.CT*", "CGA_SAV1.ET1", false},
      {"*.CT*", "CGA_SAV1.C", false},
      {"FILE?.DAT", "FILE1.DAT", true},
      {"FILE?.DAT", "FILE.DAT", true},
      {"FILE?.DAT", "FILE12.DAT", false},
      {"FILE?.DAT", "FILE1.DAX", false},
      {"*.*", "README", true},
      {"*.*", "TIRAX.EXE", true},
      {"*", "README", true},
      {"*", "TIRAX.EXE", false},
      {"A*B.TXT", "AXYZ.TXT", true},
      {"TIRAX.EXE", "tirax.exe", true},
      {"TIRAX.EXE", "TIRAX.EX", false},
      {"?????.???", "TIRAX.EXE", true},
      {"*.", "README", true},
      {"*.", "README.TXT", false},
  };
  for (const Case& k : cases)
    EXPECT_EQ(MatchesDosPattern(k.name, k.pattern), k.match) << k.pattern << " vs " << k.name;
}

TEST(DosNames, HostNamesDosCannotShowAreInvisible) {
  // A host name is shown only if its upper-case form is a valid 8.3 name: LongFileName has twelve
  // characters before the dot, and html is four after it. Device names such as prn.txt are hidden
  // too, since DOS would reach the device by that name. The accented letter, two bytes in UTF-8,
  // becomes the single byte 0x82 of the DOS code page, and a character with no such byte hides the
  // whole file.
  struct Case {
    const char* host;
    const char* dos;  // nullptr: invisible
  } cases[] = {
      {"readme.txt", "README.TXT"},
      {"ReadMe", "README"},
      {"TIRAX.EXE", "TIRAX.EXE"},
      {"LongFileName.txt", nullptr},
      {"file.html", nullptr},
      {"a.b.c", nullptr},
      {".profile", nullptr},
      {"my file", nullptr},
      {"a+b.txt", nullptr},
      {"trailing.", nullptr},
      {"prn.txt", nullptr},
      {"NUL", nullptr},
      {"caf\xc3\xa9.txt", "CAF\x82.TXT"},
      {"\xe2\x82\xac.txt", nullptr},
  };
  for (const Case& k : cases) {
    auto shown = DosNameFromHost(k.host);
    // The failure message dereferences the result, which is evaluated only when the expectation
    // fails, that is, when there is a name to print.
    if (k.dos)
      EXPECT_EQ(shown.value_or("<invisible>"), k.dos) << k.host;
    else
      EXPECT_FALSE(shown) << k.host << " shows as " << *shown;
  }
}

TEST(DosDateTime, PacksAndUnpacks) {
  DateTime t;
  t.year = 2026, t.month = 12, t.day = 20, t.hour = 14, t.minute = 30, t.second = 58;
  uint32_t p = PackDosDateTime(t);
  // The high word is the date: years since 1980 in the top seven bits, then four bits of month and
  // five of day. 2026 is stored as 46.
  EXPECT_EQ(p >> 16, (46u << 9) | (12u << 5) | 20u);
  // The low word is the time, with seconds kept in units of two: 58 is stored as 29. An even value
  // therefore survives the round trip, while an odd one could not.
  EXPECT_EQ(p & 0xFFFF, (14u << 11) | (30u << 5) | 29u);
  DateTime back = UnpackDosDateTime(p);
  EXPECT_EQ(back.year, 2026);
  EXPECT_EQ(back.second, 58);
  // The format has no year before 1980, so an earlier one comes back as 1980.
  t.year = 1975;
  EXPECT_EQ(UnpackDosDateTime(PackDosDateTime(t)).year, 1980);
}

// The files DOS cannot show are counted from the search's own reading of the directory while
// it is unchanged, and from a reading of their own once it has changed.
TEST_F(DosFsTest, FilesOutOfReachCountedFromTheLastSearchWhileTheDirectoryIsUnchanged) {
  c.Write("OK.CT1", "x");
  c.Write("my hunt.ct1", "x");
  c.Write("longfilename.ct2", "x");
  c.Write("other name.txt", "x");
  // An empty optional means there is no usable reading of the directory, which differs from a list
  // with no names in it.
  EXPECT_FALSE(dos.UnreachableNamesHere()) << "no search yet";
  EXPECT_EQ(Find(dos, "*.CT*"), std::vector<std::string>{"OK.CT1"});
  auto names = dos.UnreachableNamesHere();
  ASSERT_TRUE(names);
  // The names come in no promised order, so they are sorted before comparing. The list holds all
  // hidden names whatever the search pattern was, which is why other name.txt is in it.
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"longfilename.ct2", "my hunt.ct1", "other name.txt"}));
  // The count does follow the pattern: of the three hidden files, only my hunt.ct1 and
  // longfilename.ct2 have an extension starting with CT.
  EXPECT_EQ(CountFilesOutOfReach(dos, "*.CT*"), 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the file system's clock tick
  c.Write("another one.ct3", "x");
  EXPECT_FALSE(dos.UnreachableNamesHere()) << "the directory changed since the search";
  // The earlier reading no longer serves, so the directory is read again and another one.ct3 makes
  // it three.
  EXPECT_EQ(CountFilesOutOfReach(dos, "*.CT*"), 3);
}

TEST_F(DosFsTest, SearchShowsDosNamesInOrderAndMatchesTheMask) {
  for (const char* name :
       {"b.r07", "A.R01", "letter.rtf", "c.r", "table", "LongNames.R01", "x.ct1", "prn.r02"})
    c.Write(name, "x");
  // A directory with a matching name is listed only when the mask asks for directories, as the two
  // searches below show.
  mkdir(c.At("REPORTS.R99").c_str(), 0777);
  // The order is that of the upper-case DOS names, whatever the case on the host. LongNames.R01 is
  // missing because its base has nine characters, and prn.r02 because it names a device.
  EXPECT_EQ(Find(dos, "*.R*"), (std::vector<std::string>{"A.R01", "B.R07", "C.R", "LETTER.RTF"}));
  EXPECT_EQ(Find(dos, "*.r*"), Find(dos, "*.R*"));
  EXPECT_EQ(Find(dos, "*.R*", kAttrDirectory),
            (std::vector<std::string>{"A.R01", "B.R07", "C.R", "LETTER.RTF", "REPORTS.R99"}));
  EXPECT_EQ(Find(dos, "*"), (std::vector<std::string>{"TABLE"}));
  EXPECT_EQ(Find(dos, "C:\\*.CT*"), (std::vector<std::string>{"X.CT1"}));
  DosDirEntry e;
  // No match in a directory that exists and a directory that does not exist give different codes.
  EXPECT_EQ(dos.FindFirst("*.ZZZ", 0, &e), kDosNoMoreFiles);
  EXPECT_EQ(dos.FindFirst("NODIR\\*.*", 0, &e), kDosPathNotFound);
}

TEST_F(DosFsTest, SearchReportsSizeAttributesAndDate) {
  c.Write("data.txt", "12345");
  c.Write("locked.txt", "");
  // Taking away the host's write permission is what makes the file read-only to DOS.
  chmod(c.At("locked.txt").c_str(), 0444);
  DosDirEntry e;
  ASSERT_EQ(dos.FindFirst("DATA.TXT", 0, &e), kDosOk);
  EXPECT_EQ(e.size, 5u);
  EXPECT_EQ(e.attributes, kAttrArchive);
  EXPECT_GE(UnpackDosDateTime(e.dateTime).year, 2020);
  ASSERT_EQ(dos.FindFirst("LOCKED.TXT", 0, &e), kDosOk);  // read-only files are ordinary files
  EXPECT_EQ(e.attributes, kAttrArchive | kAttrReadOnly);
}

TEST_F(DosFsTest, DotEntriesInSubdirectoriesOnly) {
  mkdir(c.At("SUB").c_str(), 0777);
  c.Write("SUB/A.DAT", "");
  // The dot entries count as directories, so a mask of 0 leaves them out, and a drive's root has
  // none under any mask.
  EXPECT_EQ(Find(dos, "C:\\SUB\\*.*", kAttrAll), (std::vector<std::string>{".", "..", "A.DAT"}));
  EXPECT_EQ(Find(dos, "C:\\SUB\\*.*", 0), (std::vector<std::string>{"A.DAT"}));
  EXPECT_EQ(Find(dos, "C:\\*.*", kAttrAll), (std::vector<std::string>{"SUB"}));
}

TEST_F(DosFsTest, VolumeLabelComesBackSplitAsAName) {
  c.Write("a.dat", "");
  // A search for the volume attribute alone gives the label and no files. Without a label it is
  // empty, although A.DAT is there.
  EXPECT_EQ(Find(dos, "C:\\*.*", kAttrVolume), std::vector<std::string>{});
  dos.SetLabel('C', "zipped_docs");
  // The label is put in upper case and cut as if it were a file name: the eleven characters of
  // zipped_docs become eight, a dot and three. TIRAX fits in the first eight and gets no dot.
  EXPECT_EQ(Find(dos, "C:\\*.*", kAttrVolume), (std::vector<std::string>{"ZIPPED_D.OCS"}));
  // With every attribute asked for, the label comes before the files rather than in its sorted
  // place.
  EXPECT_EQ(Find(dos, "C:\\*.*", kAttrAll), (std::vector<std::string>{"ZIPPED_D.OCS", "A.DAT"}));
  EXPECT_EQ(Find(dos, "*.*", 0), (std::vector<std::string>{"A.DAT"}));
  dos.SetLabel('C', "TIRAX");
  EXPECT_EQ(Find(dos, "C:\\*.*", kAttrVolume), (std::vector<std::string>{"TIRAX"}));
  mkdir(c.At("SUB").c_str(), 0777);
  // The label belongs to the root, so a search in a subdirectory does not find it even though the
  // drive has one.
  EXPECT_EQ(Find(dos, "C:\\SUB\\*.*", kAttrVolume), std::vector<std::string>{});
}

// A drive keeps its serial number from run to run (another DosFs over the same directory), a
// drive on another directory has another, and one set stands.
TEST_F(DosFsTest, SerialNumberStaysWithTheDirectory) {
  TempDir other("serial-other");
  // A second DosFs shares no state with the fixture's, so equal numbers must come from the
  // directory itself.
  DosFs again;
  again.MapDrive('C', c.path());
  again.MapDrive('D', other.path());
  EXPECT_EQ(again.SerialNumber('C'), dos.SerialNumber('C'));
  EXPECT_NE(again.SerialNumber('D'), again.SerialNumber('C'));
  again.SetSerialNumber('D', 0x12345678);
  EXPECT_EQ(again.SerialNumber('D'), 0x12345678u);
  // A letter with no drive behind it gives 0 rather than an error.
  EXPECT_EQ(again.SerialNumber('Q'), 0u);
}

TEST_F(DosFsTest, LookupIgnoresCaseAndNewNamesAreUpperCase) {
  mkdir(c.At("Tirax").c_str(), 0777);
  c.Write("Tirax/ReadMe.Txt", "hello");
  EXPECT_EQ(ReadAll(dos, "c:\\tirax\\readme.txt"), "hello");
  EXPECT_EQ(ReadAll(dos, "C:\\TIRAX\\README.TXT"), "hello");
  // The existing directory keeps its host spelling, Tirax, while the new file in it gets an
  // upper-case name.
  ASSERT_EQ(WriteFile(dos, "c:\\tirax\\new.dat", "n"), kDosOk);
  EXPECT_TRUE(c.Exists("Tirax/NEW.DAT"));
  // Creating over a name that matches in another case must reuse that host file. Otherwise two
  // host files would stand for one DOS name.
  ASSERT_EQ(WriteFile(dos, "C:\\TIRAX\\README.TXT", "again"), kDosOk);  // the existing file
  EXPECT_EQ(c.Read("Tirax/ReadMe.Txt"), "again");
  EXPECT_FALSE(c.Exists("Tirax/README.TXT"));
  ASSERT_EQ(dos.ChangeDirectory("tirax"), kDosOk);
  EXPECT_EQ(dos.CurrentPath(), "C:\\TIRAX");
  std::string dir;
  // Drive 0 means the current drive. The result carries neither the drive letter nor the leading
  // backslash, unlike CurrentPath.
  ASSERT_EQ(dos.GetCurrentDirectory(0, &dir), kDosOk);
  EXPECT_EQ(dir, "TIRAX");
  EXPECT_EQ(ReadAll(dos, "readme.txt"), "again");
}

TEST_F(DosFsTest, LongNamesCannotBeOpenedOrSeen) {
  c.Write("LongFileName.txt", "secret");
  EXPECT_EQ(Find(dos, "*.*"), std::vector<std::string>{});
  // DOS cuts a long name to 8.3: the name it opens is LONGFILE.TXT, which does not exist.
  int h;
  EXPECT_EQ(dos.Open("LongFileName.txt", DosAccess::kRead, &h), kDosFileNotFound);
}

TEST_F(DosFsTest, PathsNeverLeaveTheirDrive) {
  TempDir outside("outside");
  outside.Write("PASSWD", "root");
  // Only the last part of the path is needed, because both temporary directories have the same
  // parent.
  std::string up = outside.path().substr(outside.path().rfind('/') + 1);
  // The drive's root sits in a sibling directory of outside; climbing up stays at C:\.
  std::string climb = "C:\\..\\..\\..\\..\\" + up + "\\PASSWD";
  int h;
  EXPECT_NE(dos.Open(climb, DosAccess::kRead, &h), kDosOk);
  EXPECT_NE(dos.Open("C:\\..\\..\\ETC\\PASSWD", DosAccess::kRead, &h), kDosOk);
  // Going up from the root is not an error: the extra steps are dropped and the directory stays
  // C:\.
  EXPECT_EQ(dos.ChangeDirectory("C:\\..\\.."), kDosOk);
  EXPECT_EQ(dos.CurrentPath(), "C:\\");
  std::string full;
  // FullPath works on the text alone, so it succeeds although neither ETC nor PASSWD exists on the
  // drive.
  ASSERT_EQ(dos.FullPath("C:\\..\\..\\ETC\\PASSWD", &full), kDosOk);
  EXPECT_EQ(full, "C:\\ETC\\PASSWD");

  // Characters DOS does not allow in names are refused as a bad path, and so is the forward slash,
  // which is not taken as a separator here. The last row is the exception that succeeds.
  struct Case {
    const char* path;
    int create;  // what Create gives
  } refused[] = {
      {"../X.TXT", kDosPathNotFound},   {"SUB/X.TXT", kDosPathNotFound},
      {"/tmp/X.TXT", kDosPathNotFound}, {"A<B.TXT", kDosPathNotFound},
      {"A|B", kDosPathNotFound},        {"A\"B", kDosPathNotFound},
      {"A B", kDosPathNotFound},        {"AB:C", kDosPathNotFound},
      {"X?.TXT", kDosPathNotFound},     {"*.TXT", kDosPathNotFound},
      {"..\\..\\..\\X.TXT", kDosOk},  // lands in C:\ itself
  };
  for (const Case& k : refused) EXPECT_EQ(dos.Create(k.path, &h), k.create) << k.path;
  // The last row is the one that opened a file, so h is the handle of C:\X.TXT.
  EXPECT_EQ(dos.Close(h), kDosOk);
  // The explicit length of 7 keeps the characters after the embedded zero. Built from the literal
  // alone, the string would be just A and the name would be valid.
  std::string nul("A\0B.TXT", 7);
  EXPECT_EQ(dos.Create(nul, &h), kDosPathNotFound);
  EXPECT_EQ(dos.MakeDirectory("..\\..\\ESCAPE"), kDosOk);
  EXPECT_TRUE(c.Exists("ESCAPE"));
  // Nothing was made outside the drive or in its parent.
  EXPECT_FALSE(outside.Exists("X.TXT"));
  std::string parent = c.path().substr(0, c.path().rfind('/'));
  // access is asked directly because no TempDir stands for the parent. The fixture's own root
  // holds both names, as the search below confirms.
  EXPECT_NE(access((parent + "/X.TXT").c_str(), F_OK), 0);
  EXPECT_NE(access((parent + "/ESCAPE").c_str(), F_OK), 0);
  EXPECT_EQ(Find(dos, "*.*", kAttrAll), (std::vector<std::string>{"ESCAPE", "X.TXT"}));
  // A dangling host link in the drive does not lead a new file outside.
  ASSERT_EQ(symlink(outside.At("MADE.TXT").c_str(), c.At("LINK.TXT").c_str()), 0);
  // The name is taken by the link, and following it would make MADE.TXT outside, so the call fails
  // instead of doing either.
  EXPECT_EQ(dos.Create("LINK.TXT", &h), kDosAccessDenied);
  EXPECT_FALSE(outside.Exists("MADE.TXT"));
}

TEST_F(DosFsTest, DeviceNamesAreDevicesEverywhereWithAnyExtension) {
  TempDir out("printer");
  dos.devices().SetTarget(DosDevice::kLpt1, out.At("lpt1"));
  mkdir(c.At("SUB").c_str(), 0777);
  // The four spellings cover a bare name, an extension, a directory in front and a trailing colon.
  // PRN and LPT1 are the same device.
  for (const char* path : {"PRN", "prn.txt", "C:\\SUB\\LPT1.DOC", "lpt1:"}) {
    int h;
    ASSERT_EQ(dos.Create(path, &h), kDosOk) << path;
    EXPECT_TRUE(dos.IsDevice(h));
    size_t done;
    EXPECT_EQ(dos.Write(h, "x", 1, &done), kDosOk);
    EXPECT_EQ(dos.Close(h), kDosOk);
  }
  // Each of the four rounds added one x, so opening a device by Create does not empty its target
  // as it would a file.
  EXPECT_EQ(out.Read("lpt1"), "xxxx");
  // NUL swallows, and no host file was made for any device name.
  int h;
  // The write reports all four bytes as done although they are dropped, so a program cannot tell
  // NUL from a file by the count.
  ASSERT_EQ(dos.Open("NUL.DAT", DosAccess::kWrite, &h), kDosOk);
  size_t done;
  EXPECT_EQ(dos.Write(h, "gone", 4, &done), kDosOk);
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(dos.Close(h), kDosOk);
  EXPECT_EQ(Find(dos, "*.*", kAttrAll), (std::vector<std::string>{"SUB"}));
  // A device is no directory, and cannot be renamed onto or made.
  EXPECT_EQ(dos.Open("C:\\NOSUCH\\NUL", DosAccess::kRead, &h), kDosPathNotFound);
  EXPECT_EQ(dos.MakeDirectory("CON"), kDosAccessDenied);
  c.Write("A.TXT", "a");
  EXPECT_EQ(dos.Rename("A.TXT", "AUX.TXT"), kDosAccessDenied);
}

TEST_F(DosFsTest, RenameNeverReplaces) {
  c.Write("A.TXT", "first");
  c.Write("b.txt", "second");
  // B.TXT finds b.txt, so the refusal works by DOS name. A plain host rename to B.TXT would have
  // left both files standing for one name.
  EXPECT_EQ(dos.Rename("A.TXT", "B.TXT"), kDosAccessDenied);
  EXPECT_EQ(c.Read("A.TXT"), "first");
  EXPECT_EQ(c.Read("b.txt"), "second");
  EXPECT_EQ(dos.Rename("MISSING.TXT", "C.TXT"), kDosFileNotFound);
  // A missing source is a missing file, while a missing target directory is a missing path.
  EXPECT_EQ(dos.Rename("A.TXT", "NODIR\\C.TXT"), kDosPathNotFound);
  TempDir d("d");
  dos.MapDrive('D', d.path());
  EXPECT_EQ(dos.Rename("A.TXT", "D:\\C.TXT"), kDosNotSameDevice);
  // The new name goes to the host in upper case, whatever case the program used.
  ASSERT_EQ(dos.Rename("a.txt", "c.r01"), kDosOk);
  EXPECT_EQ(c.Read("C.R01"), "first");
  EXPECT_FALSE(c.Exists("A.TXT"));
}

TEST_F(DosFsTest, ReplaceFilePutsOneFileInTheOthersPlace) {
  c.Write("NEW.TMP", "edited");
  c.Write("config.sys", "old");
  ASSERT_EQ(dos.ReplaceFile("NEW.TMP", "CONFIG.SYS"), kDosOk);
  EXPECT_EQ(c.Read("config.sys"), "edited");  // the existing host name is kept
  EXPECT_FALSE(c.Exists("NEW.TMP"));
  c.Write("NEW.TMP", "fresh");
  ASSERT_EQ(dos.ReplaceFile("NEW.TMP", "OTHER.SYS"), kDosOk);  // to need not exist
  EXPECT_EQ(c.Read("OTHER.SYS"), "fresh");
  c.Write("NEW.TMP", "x");
  EXPECT_EQ(dos.ReplaceFile("MISSING.TMP", "CONFIG.SYS"), kDosFileNotFound);
  // NEW.TMP has to survive this refusal and the three after it, because the successful call
  // further down moves that same file.
  EXPECT_EQ(dos.ReplaceFile("NEW.TMP", "PRN"), kDosAccessDenied);
  TempDir d("d");
  dos.MapDrive('D', d.path());
  EXPECT_EQ(dos.ReplaceFile("NEW.TMP", "D:\\CONFIG.SYS"), kDosNotSameDevice);
  chmod(c.At("config.sys").c_str(), 0444);
  EXPECT_EQ(dos.ReplaceFile("NEW.TMP", "CONFIG.SYS"), kDosAccessDenied);
  // The mode is set to something distinctive, so that the check at the end shows the permissions
  // came from the file replaced and not from NEW.TMP.
  chmod(c.At("config.sys").c_str(), 0755);
  DriveFaults f;
  f.failRename = true;
  dos.InjectFaults('C', f);
  EXPECT_EQ(dos.ReplaceFile("NEW.TMP", "CONFIG.SYS"), kDosAccessDenied);
  EXPECT_EQ(c.Read("config.sys"), "edited");
  // An empty set of faults puts the drive back to normal.
  dos.InjectFaults('C', {});
  ASSERT_EQ(dos.ReplaceFile("NEW.TMP", "CONFIG.SYS"), kDosOk);
  struct stat st;
  ASSERT_EQ(stat(c.At("config.sys").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);  // the old file's permissions
  EXPECT_EQ(c.Read("config.sys"), "x");
}

TEST_F(DosFsTest, HandlesReadWriteSeekAndDates) {
  int h;
  ASSERT_EQ(dos.Create("FILE.DAT", &h), kDosOk);
  size_t done;
  ASSERT_EQ(dos.Write(h, "0123456789", 10, &done), kDosOk);
  int64_t pos;
  // The handle from Create can be read as well as written, and both share one position: reading 3
  // bytes from 4 gives 456.
  ASSERT_EQ(dos.Seek(h, 4, DosSeekFrom::kStart, &pos), kDosOk);
  EXPECT_EQ(pos, 4);
  char buf[16];
  ASSERT_EQ(dos.Read(h, buf, 3, &done), kDosOk);
  EXPECT_EQ(std::string(buf, done), "456");
  // Two back from the end of ten bytes is position 8, which is where the empty write then cuts the
  // file.
  ASSERT_EQ(dos.Seek(h, -2, DosSeekFrom::kEnd, &pos), kDosOk);
  EXPECT_EQ(pos, 8);
  // Writing nothing ends the file where the position is, as on DOS.
  ASSERT_EQ(dos.Write(h, "", 0, &done), kDosOk);
  DateTime t;
  t.year = 1999, t.month = 7, t.day = 4, t.hour = 12, t.minute = 34, t.second = 56;
  // The date is set after the last write, since a host write stamps the file with the current
  // time. It must also outlast the close, which the second open checks.
  ASSERT_EQ(dos.SetDateTime(h, PackDosDateTime(t)), kDosOk);
  ASSERT_EQ(dos.Close(h), kDosOk);
  EXPECT_EQ(c.Read("FILE.DAT"), "01234567");
  ASSERT_EQ(dos.Open("FILE.DAT", DosAccess::kRead, &h), kDosOk);
  uint32_t packed;
  ASSERT_EQ(dos.GetDateTime(h, &packed), kDosOk);
  EXPECT_EQ(packed, PackDosDateTime(t));
  EXPECT_EQ(dos.Write(h, "x", 1, &done), kDosAccessDenied);  // opened read-only
  EXPECT_EQ(dos.Close(h), kDosOk);
  // A closed handle is refused with its own code rather than accepted a second time.
  EXPECT_EQ(dos.Close(h), kDosFileNotOpen);
}

TEST_F(DosFsTest, ReadOnlyOpenOfAReadOnlyFile) {
  c.Write("LOCKED.DAT", "keep");
  chmod(c.At("LOCKED.DAT").c_str(), 0444);
  int h;
  ASSERT_EQ(dos.Open("LOCKED.DAT", DosAccess::kRead, &h), kDosOk);
  EXPECT_EQ(dos.Close(h), kDosOk);
  // The read-only attribute holds also for a user the host would let write.
  EXPECT_EQ(dos.Open("LOCKED.DAT", DosAccess::kWrite, &h), kDosAccessDenied);
  // Create would otherwise empty the file, so it must refuse before touching the contents, which
  // are checked at the end.
  EXPECT_EQ(dos.Create("LOCKED.DAT", &h), kDosAccessDenied);
  EXPECT_EQ(dos.Delete("LOCKED.DAT"), kDosAccessDenied);
  EXPECT_EQ(c.Read("LOCKED.DAT"), "keep");
}

TEST_F(DosFsTest, OpenHandlesAreLimited) {
  c.Write("A.DAT", "");
  std::vector<int> handles;
  int h, e;
  while ((e = dos.Open("A.DAT", DosAccess::kRead, &h)) == kDosOk) handles.push_back(h);
  EXPECT_EQ(e, kDosTooManyOpenFiles);
  EXPECT_EQ(handles.size(), 15u);  // 20 handles, five of them DOS's own
  // Handles 0 to 4 are taken from the start, so the first one a program gets is 5.
  EXPECT_EQ(handles.front(), 5);
  EXPECT_EQ(dos.Close(handles.back()), kDosOk);
  EXPECT_EQ(dos.Open("A.DAT", DosAccess::kRead, &h), kDosOk);
  // A closed handle's number is free at once, and with all the others in use it is the one handed
  // out again.
  EXPECT_EQ(h, handles.back());
}

TEST_F(DosFsTest, ProgramFilesGetExecutePermission) {
  // Nothing is written to these files: the permission follows from the extension when the file is
  // created.
  for (const char* name : {"SETUP.EXE", "TOOL.COM", "GO.BAT", "DATA.DAT"}) {
    int h;
    ASSERT_EQ(dos.Create(name, &h), kDosOk);
    EXPECT_EQ(dos.Close(h), kDosOk);
  }
  EXPECT_EQ(access(c.At("SETUP.EXE").c_str(), X_OK), 0);
  EXPECT_EQ(access(c.At("TOOL.COM").c_str(), X_OK), 0);
  EXPECT_EQ(access(c.At("GO.BAT").c_str(), X_OK), 0);
  // This holds for the superuser too, to whom Linux grants execute access to a file only if at
  // least one execute bit is set.
  EXPECT_NE(access(c.At("DATA.DAT").c_str(), X_OK), 0);
}

TEST_F(DosFsTest, DirectoriesDrivesAndErrors) {
  EXPECT_EQ(dos.MakeDirectory("TIRAX"), kDosOk);
  // An existing name in any case blocks the new directory, and the code is access denied rather
  // than one that says it exists.
  EXPECT_EQ(dos.MakeDirectory("tirax"), kDosAccessDenied);
  EXPECT_EQ(dos.MakeDirectory("A\\B"), kDosPathNotFound);  // one level only
  EXPECT_EQ(dos.ChangeDirectory("NOWHERE"), kDosPathNotFound);
  int h;
  // A directory cannot be opened as a file, and that differs from a name that is not there and
  // from a missing directory on the way.
  EXPECT_EQ(dos.Open("TIRAX", DosAccess::kRead, &h), kDosAccessDenied);
  EXPECT_EQ(dos.Open("NONE.DAT", DosAccess::kRead, &h), kDosFileNotFound);
  EXPECT_EQ(dos.Open("NODIR\\NONE.DAT", DosAccess::kRead, &h), kDosPathNotFound);
  EXPECT_EQ(dos.Open("Q:\\X", DosAccess::kRead, &h), kDosInvalidDrive);
  // Number 17 is Q:, which has no mapping. FreeSpace has no error code to give and answers -1,
  // while 0 stands for the current drive.
  EXPECT_EQ(dos.SelectDrive(17), kDosInvalidDrive);
  EXPECT_EQ(dos.FreeSpace(17), -1);
  EXPECT_GE(dos.FreeSpace(0), 0);
  // A drive whose host directory is missing (no disk in it) is not ready.
  dos.MapDrive('E', c.At("no-disk"));
  EXPECT_EQ(dos.Open("E:\\X", DosAccess::kRead, &h), kDosDriveNotReady);
  EXPECT_EQ(dos.FreeSpace(5), -1);
  // A disk taken out after use is not ready; one put back (a new directory there) is read.
  mkdir(c.At("disk").c_str(), 0777);
  dos.MapDrive('F', c.At("disk"));
  c.Write("disk/ONE.TXT", "first disk");
  EXPECT_EQ(ReadAll(dos, "F:\\ONE.TXT"), "first disk");
  // The file has to go first, because rmdir removes only an empty directory.
  unlink(c.At("disk/ONE.TXT").c_str());
  rmdir(c.At("disk").c_str());
  EXPECT_EQ(dos.Open("F:\\ONE.TXT", DosAccess::kRead, &h), kDosDriveNotReady);
  EXPECT_EQ(dos.Create("F:\\TWO.TXT", &h), kDosDriveNotReady);
  mkdir(c.At("disk").c_str(), 0777);
  // The directory has the same path as before but is a new one, so anything kept open or
  // remembered from the first would show the wrong contents or none.
  c.Write("disk/ONE.TXT", "second disk");
  EXPECT_EQ(ReadAll(dos, "F:\\ONE.TXT"), "second disk");
  // Doubled backslashes count as one.
  c.Write("TIRAX/A.EXE", "a");
  EXPECT_EQ(ReadAll(dos, "C:\\TIRAX\\\\A.EXE"), "a");
  // Each drive keeps its own current directory.
  TempDir d("d");
  dos.MapDrive('D', d.path());
  mkdir(d.At("WORK").c_str(), 0777);
  // Changing the directory on D: does not select D:, so the current path still names C:.
  ASSERT_EQ(dos.ChangeDirectory("D:\\WORK"), kDosOk);
  EXPECT_EQ(dos.CurrentPath(), "C:\\");
  ASSERT_EQ(dos.SelectDrive(4), kDosOk);
  EXPECT_EQ(dos.CurrentPath(), "D:\\WORK");
  // WORK is empty but is the current directory of D:, which is enough to refuse its removal.
  EXPECT_EQ(dos.RemoveDirectory("D:\\WORK"), kDosCurrentDirectory);
}

TEST_F(DosFsTest, FreeSpaceIsClampedAsDosReportsIt) {
  DriveFaults f;
  // Five gibibytes, 5368709120, is more than the limit of 2147483647, the largest signed 32-bit
  // number, and is cut to it. The smaller figure below passes through unchanged.
  f.hostFreeBytes = int64_t{5} << 30;
  dos.InjectFaults('C', f);
  EXPECT_EQ(dos.FreeSpace(3), 2147483647);
  f.hostFreeBytes = 123456;
  dos.InjectFaults('C', f);
  EXPECT_EQ(dos.FreeSpace(0), 123456);
}

// --- the fault seam ---

TEST_F(DosFsTest, DiskFullAfterNBytes) {
  DriveFaults f;
  // The limit counts bytes over several writes: the first takes 6 of the 10, so the second can
  // place 4 of its 6 and reports both the error and that count. The part that fitted stays in the
  // file.
  f.fullAfterBytes = 10;
  dos.InjectFaults('C', f);
  int h;
  ASSERT_EQ(dos.Create("BIG.DAT", &h), kDosOk);
  size_t done;
  EXPECT_EQ(dos.Write(h, "123456", 6, &done), kDosOk);
  EXPECT_EQ(dos.Write(h, "abcdef", 6, &done), kDosDiskWrite);
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(dos.FreeSpace(3), 0);
  // The error was already given by the write, so closing succeeds.
  EXPECT_EQ(dos.Close(h), kDosOk);
  EXPECT_EQ(c.Read("BIG.DAT"), "123456abcd");
}

TEST_F(DosFsTest, WriteProtectedDriveReadsButNeverChanges) {
  c.Write("A.TXT", "a");
  int w;
  // Opened before the protection is switched on, to show that writing through a handle already
  // held is refused as well.
  ASSERT_EQ(dos.Open("A.TXT", DosAccess::kWrite, &w), kDosOk);
  DriveFaults f;
  f.writeProtected = true;
  dos.InjectFaults('C', f);
  int h;
  size_t done;
  EXPECT_EQ(dos.Create("B.TXT", &h), kDosWriteProtected);
  EXPECT_EQ(dos.Open("A.TXT", DosAccess::kReadWrite, &h), kDosWriteProtected);
  EXPECT_EQ(dos.Write(w, "x", 1, &done), kDosWriteProtected);
  EXPECT_EQ(dos.Delete("A.TXT"), kDosWriteProtected);
  EXPECT_EQ(dos.Rename("A.TXT", "C.TXT"), kDosWriteProtected);
  EXPECT_EQ(dos.MakeDirectory("SUB"), kDosWriteProtected);
  EXPECT_EQ(dos.Close(w), kDosOk);
  EXPECT_EQ(ReadAll(dos, "A.TXT"), "a");
  // One listing checks all the refusals at once: nothing was created, renamed, deleted or made.
  EXPECT_EQ(Find(dos, "*.*", kAttrAll), (std::vector<std::string>{"A.TXT"}));
}

TEST_F(DosFsTest, DriveNotReady) {
  c.Write("A.TXT", "a");
  DriveFaults f;
  f.notReady = true;
  dos.InjectFaults('C', f);
  int h;
  DosDirEntry e;
  EXPECT_EQ(dos.Open("A.TXT", DosAccess::kRead, &h), kDosDriveNotReady);
  EXPECT_EQ(dos.Create("B.TXT", &h), kDosDriveNotReady);
  EXPECT_EQ(dos.FindFirst("*.*", 0, &e), kDosDriveNotReady);
  EXPECT_EQ(dos.MakeDirectory("SUB"), kDosDriveNotReady);
  EXPECT_EQ(dos.FreeSpace(3), -1);
}

TEST_F(DosFsTest, FailingRenameAndClose) {
  c.Write("A.TXT", "a");
  DriveFaults f;
  f.failRename = true;
  f.failClose = true;
  // Both faults are set together, but each shows only in its own call.
  dos.InjectFaults('C', f);
  EXPECT_EQ(dos.Rename("A.TXT", "B.TXT"), kDosAccessDenied);
  EXPECT_TRUE(c.Exists("A.TXT"));
  EXPECT_FALSE(c.Exists("B.TXT"));
  int h;
  ASSERT_EQ(dos.Open("A.TXT", DosAccess::kRead, &h), kDosOk);
  EXPECT_EQ(dos.Close(h), kDosOk);  // nothing was written through it
  // Creating the file counts as a change even though no byte is written, so this close reports the
  // fault while the one after the read-only open did not.
  ASSERT_EQ(dos.Create("B.TXT", &h), kDosOk);
  EXPECT_EQ(dos.Close(h), kDosDiskWrite);
  EXPECT_EQ(dos.Close(h), kDosFileNotOpen);  // released all the same
}

// Links leading out, nowhere and inside, through every operation; run with the kernel's
// resolution beneath the root and with the walk that stands in for it where the kernel has none.
void CheckHostLinks(DosFs& dos, TempDir& c) {
  // An ASSERT that fails here leaves this function only, so the tests that call it do nothing
  // after it that relies on its setup.
  TempDir outside("outside");
  outside.Write("SECRET.TXT", "theirs");
  c.Write("SUB/REAL.TXT", "inside");
  c.Write("SUB/OTHER.TXT", "other");
  c.Write("W.TXT", "work");
  ASSERT_EQ(symlink(outside.path().c_str(), c.At("OUTDIR").c_str()), 0);
  ASSERT_EQ(symlink(outside.At("SECRET.TXT").c_str(), c.At("OUT.TXT").c_str()), 0);
  ASSERT_EQ(symlink("SUB/REAL.TXT", c.At("SUB2").c_str()), 0);  // a file, not a directory
  ASSERT_EQ(symlink("SUB", c.At("INDIR").c_str()), 0);
  ASSERT_EQ(symlink("SUB/REAL.TXT", c.At("IN.TXT").c_str()), 0);
  ASSERT_EQ(symlink("SUB/OTHER.TXT", c.At("IN2.TXT").c_str()), 0);
  // A relative link is resolved from the directory that holds it, so .. in SUB is the drive's root
  // and stays inside.
  ASSERT_EQ(symlink("..", c.At("SUB/UP").c_str()), 0);  // leads to the root: still inside
  ASSERT_EQ(symlink(c.At("SUB").c_str(), c.At("ABS").c_str()), 0);  // absolute, yet inside
  ASSERT_EQ(symlink(c.At("SUB/REAL.TXT").c_str(), c.At("ABS.TXT").c_str()), 0);
  const std::string outsideName = outside.path().substr(outside.path().rfind('/') + 1);
  // From SUB the first .. reaches the root, the second its parent, and the name then enters the
  // sibling directory outside.
  ASSERT_EQ(symlink(("../../" + outsideName).c_str(), c.At("SUB/ESC").c_str()), 0);
  ASSERT_EQ(symlink("..", c.At("ROOTUP").c_str()), 0);  // above the root
  // Every step up to the last is inside: SUB, then UP back to the root, then ROOTUP, which leaves
  // it. Checking just the start or the text of the path would miss this.
  ASSERT_EQ(symlink("SUB/UP/ROOTUP/x", c.At("VIAUP.TXT").c_str()), 0);
  ASSERT_EQ(symlink("LOOP", c.At("LOOP").c_str()), 0);

  // Leading out: every operation is refused with 5, through a directory or as the last name.
  int h = -1;
  uint8_t attributes;
  DosDirEntry entry;
  std::string host;
  // The calls run from top to bottom while the table is being filled, so all of them have been
  // made before the first result is compared. The checks of the outside directory below therefore
  // cover every one.
  struct Case {
    const char* what;
    int result;
  } refused[] = {
      {"open OUTDIR\\SECRET.TXT", dos.Open("OUTDIR\\SECRET.TXT", DosAccess::kRead, &h)},
      {"create OUTDIR\\NEW.TXT", dos.Create("OUTDIR\\NEW.TXT", &h)},
      {"make OUTDIR\\NEW", dos.MakeDirectory("OUTDIR\\NEW")},
      {"change to OUTDIR", dos.ChangeDirectory("OUTDIR")},
      {"search OUTDIR", dos.FindFirst("OUTDIR\\*.*", 0, &entry)},
      {"delete OUTDIR\\SECRET.TXT", dos.Delete("OUTDIR\\SECRET.TXT")},
      {"open OUT.TXT", dos.Open("OUT.TXT", DosAccess::kRead, &h)},
      {"open OUT.TXT to write", dos.Open("OUT.TXT", DosAccess::kWrite, &h)},
      {"create OUT.TXT", dos.Create("OUT.TXT", &h)},
      {"delete OUT.TXT", dos.Delete("OUT.TXT")},
      {"attributes of OUT.TXT", dos.GetAttributes("OUT.TXT", &attributes)},
      {"replace OUT.TXT", dos.ReplaceFile("W.TXT", "OUT.TXT")},
      {"rename OUT.TXT", dos.Rename("OUT.TXT", "MINE.TXT")},
      {"host path of OUT.TXT", dos.HostPathOf("OUT.TXT", &host)},
      {"open SUB\\ESC\\SECRET.TXT", dos.Open("SUB\\ESC\\SECRET.TXT", DosAccess::kRead, &h)},
      {"create SUB\\ESC\\NEW.TXT", dos.Create("SUB\\ESC\\NEW.TXT", &h)},
      {"search ROOTUP", dos.FindFirst("ROOTUP\\*.*", 0, &entry)},
      {"open VIAUP.TXT", dos.Open("VIAUP.TXT", DosAccess::kRead, &h)},
      {"open LOOP", dos.Open("LOOP", DosAccess::kRead, &h)},
      {"search LOOP", dos.FindFirst("LOOP\\*.*", 0, &entry)},
  };
  for (const Case& k : refused) EXPECT_EQ(k.result, kDosAccessDenied) << k.what;
  // The refused calls must have left no trace. W.TXT is also used again further down, so the
  // failed replace must not have moved it.
  EXPECT_EQ(outside.Read("SECRET.TXT"), "theirs");
  EXPECT_FALSE(outside.Exists("NEW.TXT"));
  EXPECT_FALSE(outside.Exists("NEW"));
  EXPECT_EQ(c.Read("W.TXT"), "work");

  // Leading inside: followed for reading and writing.
  EXPECT_EQ(ReadAll(dos, "INDIR\\REAL.TXT"), "inside");
  EXPECT_EQ(ReadAll(dos, "IN.TXT"), "inside");
  EXPECT_EQ(ReadAll(dos, "SUB\\UP\\W.TXT"), "work");
  EXPECT_EQ(ReadAll(dos, "ABS\\REAL.TXT"), "inside");
  EXPECT_EQ(ReadAll(dos, "ABS.TXT"), "inside");
  // A search shows what links lead to inside the drive, and no link that leads elsewhere.
  EXPECT_EQ(Find(dos, "*.*", kAttrAll),
            (std::vector<std::string>{"ABS", "ABS.TXT", "IN.TXT", "IN2.TXT", "INDIR", "SUB", "SUB2",
                                      "W.TXT"}));
  // A link to a directory inside is followed on the way to a new file, which then lands in SUB
  // itself. Only a link as the last name is replaced.
  EXPECT_EQ(WriteFile(dos, "INDIR\\NEW.TXT", "new"), kDosOk);
  EXPECT_EQ(c.Read("SUB/NEW.TXT"), "new");
  EXPECT_EQ(dos.ChangeDirectory("INDIR"), kDosOk);
  // Goes back to the root, where the relative names that follow are meant to resolve.
  EXPECT_EQ(dos.ChangeDirectory("\\"), kDosOk);
  // A name that is a link is replaced, never written through.
  EXPECT_EQ(WriteFile(dos, "IN.TXT", "replaced"), kDosOk);
  EXPECT_EQ(c.Read("IN.TXT"), "replaced");
  EXPECT_EQ(c.Read("SUB/REAL.TXT"), "inside");
  // lstat looks at the name itself and not at what it leads to, so a regular file here proves that
  // the link is gone.
  struct stat st;
  ASSERT_EQ(lstat(c.At("IN.TXT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(dos.ReplaceFile("W.TXT", "IN2.TXT"), kDosOk);
  EXPECT_EQ(c.Read("IN2.TXT"), "work");
  EXPECT_EQ(c.Read("SUB/OTHER.TXT"), "other");
  // A file is no directory, linked or not.
  EXPECT_EQ(dos.Open("SUB2\\X.TXT", DosAccess::kRead, &h), kDosPathNotFound);
}

TEST_F(DosFsTest, HostLinksAreFollowedOnlyInsideTheDrive) {
  CheckHostLinks(dos, c);
}

TEST_F(DosFsTest, HostLinksAreFollowedOnlyInsideTheDriveOneNameAtATime) {
  // The switch takes no DosFs and so would carry over into later tests. The destructor turns it
  // back on however the test ends.
  struct StepWalk {
    StepWalk() { dosfs_internal::UseKernelBeneath(false); }
    ~StepWalk() { dosfs_internal::UseKernelBeneath(true); }
  } stepWalk;
  CheckHostLinks(dos, c);
}

// A FIFO with no writer blocks whoever opens it for reading, and one with no reader blocks a
// writer: none is a file, and none may hold the program. Nor are sockets and directories files.
TEST_F(DosFsTest, OnlyRegularFilesOpenAsFiles) {
  alarm(30);  // a hang ends the test run rather than holding it for ever
  ASSERT_EQ(mkfifo(c.At("TABLE.R01").c_str(), 0666), 0);
  ASSERT_EQ(mkdir(c.At("sub").c_str(), 0777), 0);
  ASSERT_EQ(mkfifo(c.At("sub/pipe.txt").c_str(), 0666), 0);        // found by its case variant
  ASSERT_EQ(symlink("TABLE.R01", c.At("LINKED.R02").c_str()), 0);  // a link to a FIFO inside
  // Binding a local socket makes a socket file in the drive, one more kind of entry that is not a
  // regular file.
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = c.At("SOCKET.DAT");
  // The path must be shorter than the field, so that at least one zero of the cleared structure
  // remains to end it.
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  mkdir(c.At("DIR.DAT").c_str(), 0777);
  int h = -1;
  for (const char* name : {"TABLE.R01", "SUB\\PIPE.TXT", "LINKED.R02", "SOCKET.DAT", "DIR.DAT"}) {
    SCOPED_TRACE(name);
    for (DosAccess access : {DosAccess::kRead, DosAccess::kWrite, DosAccess::kReadWrite})
      EXPECT_EQ(dos.Open(name, access, &h), kDosAccessDenied);
    // Create refuses because it may not replace such an entry, while CreateNew reports that the
    // name is taken without regard to its kind.
    EXPECT_EQ(dos.Create(name, &h), kDosAccessDenied);
    EXPECT_EQ(dos.CreateNew(name, &h), kDosFileExists);
  }
  c.Write("NEW.DAT", "new");
  // The refusal has to come before any rename, which the host would carry out without complaint
  // over a FIFO or a socket.
  EXPECT_EQ(dos.ReplaceFile("NEW.DAT", "TABLE.R01"), kDosAccessDenied);
  EXPECT_EQ(dos.ReplaceFile("NEW.DAT", "SOCKET.DAT"), kDosAccessDenied);
  EXPECT_EQ(c.Read("NEW.DAT"), "new");
  struct stat st;
  ASSERT_EQ(lstat(c.At("TABLE.R01").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
  // The devices are reached by their DOS names still.
  ASSERT_EQ(dos.Open("NUL", DosAccess::kWrite, &h), kDosOk);
  EXPECT_TRUE(dos.IsDevice(h));
  EXPECT_EQ(dos.Close(h), kDosOk);
  close(sock);
  // Cancels the pending alarm, which would otherwise end whichever test is running when the 30
  // seconds are up.
  alarm(0);
}

TEST_F(DosFsTest, ADirectorySwappedForALinkOutMeanwhileLeadsNothingOut) {
  TempDir outside("outside");
  outside.Write("THEIRS.TXT", "theirs");
  c.Write("D/OLD.TXT", "old");
  ASSERT_EQ(symlink(outside.path().c_str(), c.At("L").c_str()), 0);
  // D and L trade places repeatedly while the loop runs, so D is at one moment the real directory
  // and at the next a link to the outside one. A path checked first and used afterwards would
  // sooner or later be used after the swap.
  fake::LinkSwapper swapper(c.At("D"), c.At("L"));
  int h;
  size_t done;
  DosDirEntry entry;
  uint8_t attributes;
  // While the link swaps under them any of these calls may fail: only where they land counts.
  const auto attempt = [](DosCode) {};
  for (int i = 0; i < 500; ++i) {
    // The handle is valid only if the call succeeded, so it is written and closed inside the test
    // of the result.
    if (dos.Create("D\\NEW.TXT", &h) == kDosOk) {
      attempt(dos.Write(h, "new", 3, &done));
      attempt(dos.Close(h));
    }
    std::string work;
    if (dos.CreateWorkFile("D\\OLD.TXT", "WORK", &work, &h) == kDosOk) {
      attempt(dos.Write(h, "replaced", 8, &done));
      attempt(dos.Close(h));
      // If the replace fails, the work file is still there and is deleted, so that a later round
      // does not meet it.
      if (dos.ReplaceFile(work, "D\\OLD.TXT") != kDosOk) attempt(dos.Delete(work));
    }
    // THEIRS.TXT exists only outside, so these calls are the ones that would do harm if the link
    // were followed.
    if (dos.Open("D\\THEIRS.TXT", DosAccess::kWrite, &h) == kDosOk) attempt(dos.Close(h));
    attempt(dos.Delete("D\\THEIRS.TXT"));
    attempt(dos.Rename("D\\NEW.TXT", "D\\NEW2.TXT"));
    attempt(dos.Delete("D\\NEW2.TXT"));
    attempt(dos.GetAttributes("D\\THEIRS.TXT", &attributes));
    // Removed at once, so that the next round can try to make it again.
    if (dos.MakeDirectory("D\\MADE") == kDosOk) attempt(dos.RemoveDirectory("D\\MADE"));
    attempt(dos.FindFirst("D\\*.*", kAttrAll, &entry));
  }
  const long swaps = swapper.Stop();
  // Without enough swaps during the loop the test would pass without having tried anything.
  EXPECT_GT(swaps, 100) << "the swaps did not overlap the work";
  std::vector<std::string> there;
  // There is no step expression: the loop ends through the break after the directory is closed, or
  // does not start if it cannot be opened.
  for (DIR* d = opendir(outside.path().c_str()); d;) {
    dirent* e = readdir(d);
    if (!e) {
      closedir(d);
      break;
    }
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") there.push_back(e->d_name);
  }
  // The list must match exactly, so both a file added outside and one taken away are caught.
  EXPECT_EQ(there, std::vector<std::string>{"THEIRS.TXT"});
  EXPECT_EQ(outside.Read("THEIRS.TXT"), "theirs");
  // No work file stayed behind in the directory either.
  for (DIR* d = opendir(c.At("D").c_str()); d;) {
    dirent* e = readdir(d);
    if (!e) {
      closedir(d);
      break;
    }
    // Searching backwards from position 0 can match at the very start only, so this tests for the
    // prefix given to CreateWorkFile.
    EXPECT_NE(std::string(e->d_name).rfind("WORK", 0), 0u) << e->d_name;
  }
}

TEST_F(DosFsTest, NameLookupsSeeChangesFromOutsideAndTheirOwn) {
  int h;
  // The failed lookup comes first on purpose: if the layer remembers that the name is absent, it
  // must notice the file that is then added behind its back.
  EXPECT_EQ(dos.Open("README.TXT", DosAccess::kRead, &h), kDosFileNotFound);
  c.Write("readme.txt", "added from outside");
  EXPECT_EQ(ReadAll(dos, "README.TXT"), "added from outside");
  ASSERT_EQ(rename(c.At("readme.txt").c_str(), c.At("ReadMe.txt").c_str()), 0);
  EXPECT_EQ(ReadAll(dos, "README.TXT"), "added from outside");
  ASSERT_EQ(unlink(c.At("ReadMe.txt").c_str()), 0);
  EXPECT_EQ(dos.Open("README.TXT", DosAccess::kRead, &h), kDosFileNotFound);

  // Two host names show as one DOS name; deleting the one DOS sees uncovers the other.
  c.Write("a.TXT", "first");
  c.Write("a.txt", "second");
  EXPECT_EQ(ReadAll(dos, "A.TXT"), "first");
  EXPECT_EQ(dos.Delete("A.TXT"), kDosOk);
  EXPECT_EQ(ReadAll(dos, "A.TXT"), "second");
  EXPECT_EQ(dos.Rename("A.TXT", "B.TXT"), kDosOk);
  EXPECT_EQ(dos.Open("A.TXT", DosAccess::kRead, &h), kDosFileNotFound);
  EXPECT_EQ(ReadAll(dos, "B.TXT"), "second");
  // The layer's own new names, among many lookups of names that are not there.
  for (int i = 0; i < 50; ++i) {
    const std::string name = "F" + std::to_string(i) + ".TXT";
    EXPECT_EQ(dos.Open(name, DosAccess::kRead, &h), kDosFileNotFound);
    ASSERT_EQ(WriteFile(dos, name, name), kDosOk);
  }
  for (int i = 0; i < 50; ++i) {
    const std::string name = "F" + std::to_string(i) + ".TXT";
    EXPECT_EQ(ReadAll(dos, name), name);
  }
  c.Write("sub/x.txt", "below");
  EXPECT_EQ(ReadAll(dos, "SUB\\X.TXT"), "below");
  EXPECT_EQ(dos.MakeDirectory("NEWDIR"), kDosOk);
  EXPECT_EQ(WriteFile(dos, "NEWDIR\\Y.TXT", "y"), kDosOk);
  EXPECT_EQ(c.Read("NEWDIR/Y.TXT"), "y");
}

TEST_F(DosFsTest, WorkFilesNeverTakeAnExistingName) {
  c.Write("INSTCOP$.TXT", "the user's own");
  c.Write("instc001.txt", "another of the user's");
  // The link leads nowhere, yet its name is taken. A check that followed it would find nothing and
  // give the name away.
  ASSERT_EQ(symlink("nowhere", c.At("INSTC002.TXT").c_str()), 0);
  int h;
  EXPECT_EQ(dos.CreateNew("INSTCOP$.TXT", &h), kDosFileExists);
  EXPECT_EQ(dos.CreateNew("INSTC002.TXT", &h), kDosFileExists);
  std::string work;
  ASSERT_EQ(dos.CreateWorkFile("C:\\DEST.TXT", "INSTCOP$", &work, &h), kDosOk);
  // The work file takes the extension of the destination. INSTCOP$.TXT is in use, so the base is
  // cut to five characters and numbered with three digits. 001 is taken by the lower-case file and
  // 002 by the link, which leaves 003.
  EXPECT_EQ(work, "C:\\INSTC003.TXT");
  EXPECT_EQ(dos.Close(h), kDosOk);
  EXPECT_EQ(c.Read("INSTCOP$.TXT"), "the user's own");
  EXPECT_EQ(c.Read("instc001.txt"), "another of the user's");
  ASSERT_EQ(dos.CreateWorkFile("NOEXT", "INSTCOP$", &work, &h), kDosOk);
  // Without an extension the wanted name is free as it stands. The result has no drive because the
  // destination was given without one.
  EXPECT_EQ(work, "INSTCOP$");
  EXPECT_EQ(dos.Close(h), kDosOk);
  EXPECT_EQ(dos.CreateWorkFile("MISSING\\A.TXT", "INSTCOP$", &work, &h), kDosPathNotFound);
}

TEST_F(DosFsTest, SameHostFileThroughDrivesAndLinks) {
  c.Write("SUB/A.TXT", "a");
  c.Write("B.TXT", "b");
  ASSERT_EQ(symlink("SUB", c.At("INDIR").c_str()), 0);
  // The same directory under two letters, so equal files have to be recognised by the host file
  // and not by the DOS path.
  dos.MapDrive('D', c.path());
  EXPECT_TRUE(dos.SameHostFile("C:\\B.TXT", "D:\\B.TXT"));
  EXPECT_TRUE(dos.SameHostFile("C:\\SUB\\A.TXT", "C:\\INDIR\\A.TXT"));
  EXPECT_TRUE(dos.SameHostFile("B.TXT", "C:\\SUB\\..\\b.txt"));
  EXPECT_FALSE(dos.SameHostFile("B.TXT", "SUB\\A.TXT"));
  // A name that is not there equals nothing, and a device is no host file, so NUL is not even the
  // same as itself.
  EXPECT_FALSE(dos.SameHostFile("B.TXT", "NONE.TXT"));
  EXPECT_FALSE(dos.SameHostFile("NUL", "NUL"));
  int h;
  ASSERT_EQ(dos.Open("D:\\INDIR\\A.TXT", DosAccess::kRead, &h), kDosOk);
  HostFileId open, named;
  // One form takes an open handle and the other a path. Both must give the same identity, here
  // through another drive and a link.
  ASSERT_EQ(dos.GetHostFileId(h, &open), kDosOk);
  ASSERT_EQ(dos.GetHostFileId("C:\\SUB\\A.TXT", &named), kDosOk);
  EXPECT_EQ(open, named);
  EXPECT_EQ(dos.Close(h), kDosOk);
}

TEST_F(DosFsTest, TheNthFileCallFailsAndChangesNothing) {
  c.Write("OLD.TXT", "old");
  // One call of each kind the seam counts, in order, up to the first that fails.
  auto run = [&](int* failedAt) {
    int h = -1;
    size_t n = 0;
    char buffer[8];
    const std::vector<std::function<int()>> calls = {
        [&] { return dos.Create("NEW.TXT", &h); },
        [&] { return dos.Write(h, "new", 3, &n); },
        [&] { return dos.Close(h); },
        [&] { return dos.Open("OLD.TXT", DosAccess::kRead, &h); },
        [&] { return dos.Read(h, buffer, sizeof buffer, &n); },
        [&] { return dos.Close(h); },
        [&] { return dos.Rename("NEW.TXT", "NEW2.TXT"); },
        [&] { return dos.ReplaceFile("NEW2.TXT", "OLD.TXT"); },
        [&] { return dos.Delete("OLD.TXT"); },
    };
    *failedAt = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
      const int e = calls[i]();
      // Only the injected code stops the run, so an ordinary DOS error would pass here and show up
      // in the checks afterwards.
      if (e == kDosHardwareFailure) {
        *failedAt = static_cast<int>(i + 1);
        break;  // as a program stops at its first failure
      }
    }
    return static_cast<int64_t>(calls.size());
  };
  int failedAt;
  DriveFaults none;
  // Injecting faults also starts the count of file calls anew. That is why the count equals one
  // run here, and why failCall below means a position within the next run.
  dos.InjectFaults('C', none);
  const int64_t total = run(&failedAt);
  EXPECT_EQ(failedAt, 0);
  EXPECT_EQ(dos.FileCalls('C'), total);
  EXPECT_FALSE(c.Exists("OLD.TXT"));

  // A failing rename, replace or delete leaves the names as they were.
  struct After {
    int call;
    std::vector<const char*> present;
  } cases[] = {{7, {"OLD.TXT", "NEW.TXT"}}, {8, {"OLD.TXT", "NEW2.TXT"}}, {9, {"OLD.TXT"}}};
  for (const After& k : cases) {
    SCOPED_TRACE(k.call);
    // Removes what the previous run left, on the host itself, so that this is not counted among
    // the layer's calls.
    for (const char* name : {"OLD.TXT", "NEW.TXT", "NEW2.TXT"}) unlink(c.At(name).c_str());
    c.Write("OLD.TXT", "old");
    DriveFaults f;
    f.failCall = k.call;
    dos.InjectFaults('C', f);
    run(&failedAt);
    EXPECT_EQ(failedAt, k.call);
    for (const char* name : k.present) EXPECT_TRUE(c.Exists(name)) << name;
  }
  // Each call in turn is the one that fails.
  for (int k = 1; k <= total; ++k) {
    for (const char* name : {"OLD.TXT", "NEW.TXT", "NEW2.TXT"}) unlink(c.At(name).c_str());
    c.Write("OLD.TXT", "old");
    DriveFaults f;
    f.failCall = k;
    dos.InjectFaults('C', f);
    run(&failedAt);
    EXPECT_EQ(failedAt, k);
  }
}

TEST(DosFsFloppy, LogicalDriveMapOfASharedDrive) {
  DosFs dos;
  // Zero means that the drive has just one letter. Once it is shared, the answer is the letter in
  // use, starting with 1 for A:, and setting 2 changes what is reported for drive 1. Drive 3 is
  // not part of the sharing.
  EXPECT_EQ(dos.GetLogicalDriveMap(1), 0);
  EXPECT_EQ(dos.SetLogicalDriveMap(2), kDosInvalidFunction);
  dos.ShareFloppy(true);
  EXPECT_EQ(dos.GetLogicalDriveMap(1), 1);
  EXPECT_EQ(dos.SetLogicalDriveMap(2), kDosOk);
  EXPECT_EQ(dos.GetLogicalDriveMap(1), 2);
  EXPECT_EQ(dos.GetLogicalDriveMap(3), 0);
}

TEST(DosFsHost, SettingsAndTheStartDirectory) {
  TempDir home("home"), d("d");
  mkdir(d.At("WORK").c_str(), 0777);
  Environment env;
  env.Set("HOME", home.path());
  env.Set("DOS_DRIVE_D", d.path());
  env.Set("DOS_LABEL_D", "zipped_docs");
  env.Set("DOS_VERSION", "3.30");
  // The second setting argument stands in for the working directory. It lies inside the root of
  // D:, so that drive is selected and the rest of the path becomes its current directory.
  DosFs dos = DosFs::FromHost(HostSettingsOrThrow(env, d.At("WORK")), env);
  EXPECT_EQ(dos.CurrentPath(), "D:\\WORK");
  // Label gives the upper-case text in one piece. The dot after eight characters appears only in a
  // directory search.
  EXPECT_EQ(dos.Label('D'), "ZIPPED_DOCS");
  EXPECT_EQ(dos.VersionMajor(), 3);
  EXPECT_EQ(dos.VersionMinor(), 30);
  // C: is under the home, made only when first used.
  EXPECT_EQ(dos.HostRoot('C'), home.At("dos/c"));
  EXPECT_FALSE(home.Exists("dos/c"));
  // Asking for the free space is the first use of C:, and it is what makes the directory.
  EXPECT_GE(dos.FreeSpace(3), 0);
  EXPECT_TRUE(home.Exists("dos/c"));
  // A working directory outside every drive is mapped as the first free letter.
  TempDir elsewhere("elsewhere");
  DosFs other = DosFs::FromHost(HostSettingsOrThrow(env, elsewhere.path()), env);
  EXPECT_EQ(other.CurrentPath(), "A:\\");
  char real[4096];
  // The root is kept as a resolved path, so the expected value is resolved too, in case the
  // temporary directory is itself reached through a link.
  ASSERT_TRUE(realpath(elsewhere.path().c_str(), real));
  EXPECT_EQ(other.HostRoot('A'), real);
  // A directory DOS cannot name (a long name on the way) is mapped as a drive of its own.
  mkdir(d.At("Long Directory").c_str(), 0777);
  DosFs unnamed = DosFs::FromHost(HostSettingsOrThrow(env, d.At("Long Directory")), env);
  EXPECT_EQ(unnamed.CurrentPath(), "A:\\");
  // The most closely fitting drive wins when roots nest.
  env.Set("DOS_DRIVE_E", d.At("WORK"));
  EXPECT_EQ(DosFs::FromHost(HostSettingsOrThrow(env, d.At("WORK")), env).CurrentPath(), "E:\\");
  // Taken out again so that the cases below start with D: alone.
  env.Unset("DOS_DRIVE_E");
  // Without a setting and without lp on the PATH, the printer is a file beside the C: drive.
  env.Set("PATH", "/nonexistent");
  EXPECT_EQ(
      DosFs::FromHost(HostSettingsOrThrow(env, d.path()), env).devices().Target(DosDevice::kLpt1),
      home.At("dos/lpt1.txt"));
  // Versions as DOS counts them.
  env.Set("DOS_VERSION", "5.0");
  EXPECT_EQ(DosFs::FromHost(HostSettingsOrThrow(env, d.path()), env).VersionMinor(), 0);
  env.Unset("DOS_VERSION");
  EXPECT_EQ(DosFs::FromHost(HostSettingsOrThrow(env, d.path()), env).VersionMajor(), 6);
  EXPECT_EQ(DosFs::FromHost(HostSettingsOrThrow(env, d.path()), env).VersionMinor(), 22);
}

}  // namespace
}  // namespace platform
