// The journal of a run's changes through the DOS file layer, and taking the run back.
#include "platform/journal/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/dos/dosfs.h"
#include "platform/dos/ending_signals.h"
#include "platform/dos/work_file.h"
#include "platform/fake/temp_drive.h"
#include "platform/journal/journal_test_support.h"
#include "platform/journal/runs.h"
#include "platform/journal/undo.h"

namespace platform::journal {
namespace {

using platform::DosAccess;
using platform::DosFs;
using platform::fake::TempDir;
using test_support::Tree;
using test_support::TreeOf;

// Gives a host file a time of its own, far from now, so that a changed time shows.
void Age(const std::string& path, int64_t seconds) {
  // The modification time gets an odd nanosecond part on top of whole seconds, so an undo that
  // puts back only the seconds shows as a difference. AT_SYMLINK_NOFOLLOW dates a link itself;
  // without it LINK.TXT would pass its time on to OLD.TXT.
  const struct timespec times[2] = {{seconds, 0}, {seconds, 123456789}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A failed ASSERT returns from this helper only, and the test that called it runs on with the
// failure recorded.
void WriteDos(DosFs& dos, const std::string& path, const std::string& text) {
  int h = -1;
  ASSERT_EQ(dos.Create(path, &h), 0) << path;
  size_t done = 0;
  ASSERT_EQ(dos.Write(h, text.data(), text.size(), &done), 0);
  ASSERT_EQ(dos.Close(h), 0);
}

// A copy as the installer makes one: written under a work name, then put in place.
void CopyInDos(DosFs& dos, const std::string& path, const std::string& text) {
  // The drive's observer thereby sees a second name, INSTCOP$, come and go beside the wanted one,
  // which is why the file counts in the listing tests have to leave work files out.
  platform::WorkFile work(dos);
  ASSERT_EQ(work.Create(path, "INSTCOP$"), 0);
  ASSERT_EQ(work.Write(text.data(), text.size()), 0);
  ASSERT_EQ(work.Commit(), 0);
}

// The buffer and its length are sure to be set only once the stream is flushed or closed, so the
// text is taken after fclose. The buffer comes from malloc and is freed here.
std::string Capture(const std::function<void(std::FILE*)>& write) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  write(out);
  std::fclose(out);
  std::string result(text, size);
  free(text);
  return result;
}

// TMPDIR set to another directory while it lives.
class TmpDirSetTo {
 public:
  explicit TmpDirSetTo(const char* dir) {
    // The old value is copied because the setenv that follows may overwrite what getenv points to.
    // An empty was_ means the variable was not set at all, so the destructor removes it instead of
    // setting it to an empty text.
    if (const char* was = std::getenv("TMPDIR")) was_ = was;
    setenv("TMPDIR", dir, 1);
  }
  ~TmpDirSetTo() {
    if (was_)
      setenv("TMPDIR", was_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  TmpDirSetTo(const TmpDirSetTo&) = delete;

 private:
  std::optional<std::string> was_;
};

// The journals' directory: under TMPDIR, or under another directory when one is given.
TempDir JournalsUnder(const char* dir) {
  if (dir == nullptr) return TempDir("state");
  // The scope lives until the returned directory has been made, then TMPDIR goes back. Only the
  // journals move elsewhere; the user's files made before or after still go under the usual
  // TMPDIR.
  const TmpDirSetTo scope(dir);
  return TempDir("state");
}

// Where the journals are kept, for the sweeps that run with both: on the file system of the
// user's files, or on another one, where kept contents come back by a copy and the names the
// undo moves aside stay beside the user's files.
struct Placement {
  const char* name;
  const char* under;  // nullptr: TMPDIR, as the user's files
};
constexpr Placement kPlacements[] = {{"journals beside the files", nullptr},
                                     {"journals on another file system", "/dev/shm"}};

// Whether the journals would be on a file system apart from the user's files.
bool Apart(const Placement& placement) {
  if (placement.under == nullptr) return false;
  const TempDir files("c");
  const TempDir journals = JournalsUnder(placement.under);
  struct stat a, b;
  // Two directories are on different file systems when their device numbers differ. If either stat
  // fails the answer is no, and the placement is then reported as not tried rather than tested
  // wrongly.
  return stat(files.path().c_str(), &a) == 0 && stat(journals.path().c_str(), &b) == 0 &&
         a.st_dev != b.st_dev;
}

// The placements this machine has; the one it lacks is said.
std::vector<Placement> Placements() {
  std::vector<Placement> usable;
  for (const Placement& p : kPlacements) {
    if (p.under == nullptr || Apart(p))
      usable.push_back(p);
    else
      std::printf("not tried: %s (%s is not on a file system of its own)\n", p.name, p.under);
  }
  return usable;
}

// The user's disk as C:, the journals apart, and a run over them.
struct Fixture {
  TempDir c{"c"}, state;
  DosFs dos;
  // Members are built in the order they are declared, c, state, dos, so the user's directory
  // exists by the time drive C is mapped to it.
  explicit Fixture(const char* journalsUnder = nullptr) : state(JournalsUnder(journalsUnder)) {
    dos.MapDrive('C', c.path());
    c.Write("OLD.TXT", "the user's own words\r\n");
    c.Write("KEEP\\NOTE.TXT", "");  // a name DOS does not see: left as it is
    c.Write("DOCS/README.TXT", "read me\r\n");
    mkdir(c.At("EMPTY").c_str(), 0750);
    mkdir(c.At("TREE").c_str(), 0755);
    c.Write("TREE/LEAF.DAT", "leaf");
    c.Write("RO.TXT", "read only");
    chmod(c.At("RO.TXT").c_str(), 0444);
    // The target is relative, so it leads to the OLD.TXT beside the link. ADD_FAILURE is used
    // because an ASSERT returns from the function, which a constructor does not allow.
    if (symlink("OLD.TXT", c.At("LINK.TXT").c_str()) != 0) ADD_FAILURE() << "no link made";
    // Times are set after everything is made, since making an entry changes the time of the
    // directory that holds it. Each name gets its own: OLD.TXT 500001000, DOCS/README.TXT
    // 500002000, and so on to 500009000 for the drive's own directory, the empty name.
    int64_t t = 500000000;
    for (const char* name : {"OLD.TXT", "DOCS/README.TXT", "TREE/LEAF.DAT", "RO.TXT", "LINK.TXT",
                             "DOCS", "EMPTY", "TREE", ""})
      Age(c.At(name), t += 1000);
  }
  // Runs the change with a journal of its own; the journal's path.
  std::string Run(const std::function<void(DosFs&)>& change) {
    // The journal lives only for this call, so the observer is taken off before it goes; the drive
    // outlives it and would otherwise call into a dead object. Finish(true) marks the run
    // complete, and the path returned is all a test needs to read it back.
    Journal journal(state.path(), "test-installer");
    dos.SetChangeObserver(&journal);
    change(dos);
    dos.SetChangeObserver(nullptr);
    journal.Finish(true);
    return journal.Path();
  }
  platform::journal::Run Read(const std::string& path) {
    platform::journal::Run run;
    EXPECT_TRUE(ReadRun(path, &run)) << path;
    return run;
  }
};

struct ChangeCase {
  const char* name;
  std::function<void(DosFs&)> change;
};

// Each change must work on a fresh Fixture by itself. EveryKind also runs most of them one after
// another on a single drive and picks out the ones to skip by their name texts, so renaming a case
// here changes what the sweeps do.
const std::vector<ChangeCase>& ChangeCases() {
  static const std::vector<ChangeCase> cases = {
      {"a new file", [](DosFs& d) { WriteDos(d, "C:\\NEW.TXT", "new"); }},
      {"a file emptied and written again", [](DosFs& d) { WriteDos(d, "C:\\OLD.TXT", "other"); }},
      {"a file appended to",
       [](DosFs& d) {
         int h = -1;
         ASSERT_EQ(d.Open("C:\\OLD.TXT", DosAccess::kWrite, &h), 0);
         // Opening and seeking, unlike Create, keeps the old bytes in the file, so this covers a
         // file altered in place and not one emptied first.
         ASSERT_EQ(d.Seek(h, 0, platform::DosSeekFrom::kEnd, nullptr), 0);
         size_t done = 0;
         ASSERT_EQ(d.Write(h, "more", 4, &done), 0);
         ASSERT_EQ(d.Close(h), 0);
       }},
      {"a file replaced by a copy", [](DosFs& d) { CopyInDos(d, "C:\\DOCS\\README.TXT", "x"); }},
      {"a file deleted", [](DosFs& d) { ASSERT_EQ(d.Delete("C:\\OLD.TXT"), 0); }},
      {"a file renamed",
       [](DosFs& d) { ASSERT_EQ(d.Rename("C:\\OLD.TXT", "C:\\NEWNAME.TXT"), 0); }},
      {"a file renamed, then written to under its new name",
       [](DosFs& d) {
         // The write turns "read me" into "XXXX me" under a name the user never had. The undo has
         // to bring back both the old name and the four overwritten bytes.
         ASSERT_EQ(d.Rename("C:\\DOCS\\README.TXT", "C:\\DOCS\\READ.ME"), 0);
         int h = -1;
         ASSERT_EQ(d.Open("C:\\DOCS\\READ.ME", DosAccess::kWrite, &h), 0);
         size_t done = 0;
         ASSERT_EQ(d.Write(h, "XXXX", 4, &done), 0);
         ASSERT_EQ(d.Close(h), 0);
       }},
      {"a file dated through a handle open for reading",
       [](DosFs& d) {
         int h = -1;
         // No byte is written and the handle is not even open for writing, yet the file's time
         // changes. A journal that watched only writes would miss this.
         ASSERT_EQ(d.Open("C:\\TREE\\LEAF.DAT", DosAccess::kRead, &h), 0);
         ASSERT_EQ(d.SetDateTime(h, 0x5A210000), 0);
         ASSERT_EQ(d.Close(h), 0);
       }},
      {"a link replaced by a file", [](DosFs& d) { WriteDos(d, "C:\\LINK.TXT", "no link"); }},
      {"a file written through a link",
       [](DosFs& d) {
         int h = -1;
         // The name opened is the link, but the bytes that change are those of OLD.TXT, whose
         // first four become XXXX. The undo must restore the target and leave the link a link.
         ASSERT_EQ(d.Open("C:\\LINK.TXT", DosAccess::kReadWrite, &h), 0);
         size_t done = 0;
         ASSERT_EQ(d.Write(h, "XXXX", 4, &done), 0);
         ASSERT_EQ(d.Close(h), 0);
       }},
      {"directories made at several levels, with files",
       [](DosFs& d) {
         // A has to exist before B, and both before the files. The undo must go the other way,
         // since a directory can be removed only once it is empty.
         ASSERT_EQ(d.MakeDirectory("C:\\A"), 0);
         ASSERT_EQ(d.MakeDirectory("C:\\A\\B"), 0);
         CopyInDos(d, "C:\\A\\B\\F.EXE", "program");
         WriteDos(d, "C:\\A\\G.TXT", "g");
       }},
      {"an empty directory removed",
       [](DosFs& d) { ASSERT_EQ(d.RemoveDirectory("C:\\EMPTY"), 0); }},
      {"a directory emptied and removed",
       [](DosFs& d) {
         // The file goes first because only an empty directory can be removed. Taking this back
         // needs the directory again before the file can return to it.
         ASSERT_EQ(d.Delete("C:\\TREE\\LEAF.DAT"), 0);
         ASSERT_EQ(d.RemoveDirectory("C:\\TREE"), 0);
       }},
      {"a directory renamed", [](DosFs& d) { ASSERT_EQ(d.Rename("C:\\TREE", "C:\\BRANCH"), 0); }},
      {"one file changed many times",
       [](DosFs& d) {
         // OLD.TXT holds "one", then "two", then moves to MID.TXT; a new OLD.TXT holds "three" and
         // MID.TXT is deleted. The undo has to get through all of that to the user's own words,
         // with no MID.TXT left over.
         WriteDos(d, "C:\\OLD.TXT", "one");
         CopyInDos(d, "C:\\OLD.TXT", "two");
         ASSERT_EQ(d.Rename("C:\\OLD.TXT", "C:\\MID.TXT"), 0);
         WriteDos(d, "C:\\OLD.TXT", "three");
         ASSERT_EQ(d.Delete("C:\\MID.TXT"), 0);
       }},
  };
  return cases;
}

TEST(Undo, TakesEachKindOfChangeBackByteForByte) {
  for (const Placement& placement : Placements())
    for (const ChangeCase& k : ChangeCases()) {
      SCOPED_TRACE(std::string(k.name) + ", " + placement.name);
      Fixture f(placement.under);
      const Tree before = TreeOf(f.c.path());
      const std::string path = f.Run(k.change);
      // Without this check a change that did nothing would let the comparison after the undo pass
      // for no reason.
      ASSERT_FALSE(TreeOf(f.c.path()) == before) << "the change changed nothing";
      UndoHost host;
      std::string out = Capture(
          [&](std::FILE* o) { EXPECT_EQ(UndoRun(f.Read(path), host, o, o), UndoResult::kUndone); });
      // A "left alone" here would mean the undo took the run's own result for a later change by
      // the user.
      EXPECT_EQ(out.find("left alone"), std::string::npos) << out;
      const Tree after = TreeOf(f.c.path());
      EXPECT_TRUE(after == before) << test_support::Differences(before, after);
      // Undone once: a second undo finds nothing to do and changes nothing.
      EXPECT_EQ(UndoRun(f.Read(path), host, stderr, stderr), UndoResult::kAlreadyUndone);
      EXPECT_TRUE(TreeOf(f.c.path()) == before);
    }
}

TEST(Undo, LeavesWhatTheUserChangedSinceAndNamesIt) {
  Fixture f;
  const std::string path = f.Run([](DosFs& d) {
    WriteDos(d, "C:\\NEW.TXT", "made by the run");
    CopyInDos(d, "C:\\OLD.TXT", "replaced by the run");
    CopyInDos(d, "C:\\DOCS\\README.TXT", "replaced too");
  });
  // These writes go straight to the host files after the run has ended, so the journal knows
  // nothing of them. The undo can notice them only by comparing each file with the state the run
  // left.
  f.c.Write("NEW.TXT", "the user's work on it");
  f.c.Write("OLD.TXT", "the user's later words");
  UndoHost host;
  const std::string out = Capture(
      [&](std::FILE* o) { EXPECT_EQ(UndoRun(f.Read(path), host, o, o), UndoResult::kUndone); });
  EXPECT_EQ(f.c.Read("NEW.TXT"), "the user's work on it");
  EXPECT_EQ(f.c.Read("OLD.TXT"), "the user's later words");
  EXPECT_EQ(f.c.Read("DOCS/README.TXT"), "read me\r\n") << "the file nobody touched comes back";
  EXPECT_NE(out.find("left alone, changed since the run: " + f.c.At("NEW.TXT")), std::string::npos)
      << out;
  EXPECT_NE(out.find("left alone, changed since the run: " + f.c.At("OLD.TXT")), std::string::npos)
      << out;
  // The old content of a file left alone is not thrown away: the message says where it is.
  const size_t in = out.find("its old content is in ");
  ASSERT_NE(in, std::string::npos) << out;
  // The 22 characters of the phrase are skipped and the rest of that line is taken as the path.
  // The ASSERT above has to come first, because a missing phrase would make this arithmetic
  // meaningless.
  std::ifstream kept(out.substr(in + 22, out.find('\n', in) - in - 22), std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "the user's own words\r\n");
}

TEST(Undo, PutsBackTheOldContentOfAFileThatHasAnotherNameWrittenSince) {
  Fixture f;
  // A second host name for the user's file, one DOS does not show.
  ASSERT_EQ(link(f.c.At("OLD.TXT").c_str(), f.c.At("old.txt.other").c_str()), 0);
  const std::string path = f.Run([](DosFs& d) { CopyInDos(d, "C:\\OLD.TXT", "replaced"); });
  // The copy gave OLD.TXT a new file, while the old one lives on under its other name. Had the
  // journal kept the old content as one more link to that same file, this append would have
  // changed the kept content too.
  std::ofstream(f.c.At("old.txt.other"), std::ios::app) << "written since under the other name";
  UndoHost host;
  ASSERT_EQ(UndoRun(f.Read(path), host, stderr, stderr), UndoResult::kUndone);
  EXPECT_EQ(f.c.Read("OLD.TXT"), "the user's own words\r\n");
}

TEST(Undo, TwoRunsUndoneInTurnGiveTheFirstOneBack) {
  Fixture f;
  const Tree before = TreeOf(f.c.path());
  // Each run keeps a backup of the file under one name, then edits it.
  auto edit = [](const std::string& text) {
    return [text](DosFs& d) {
      int h = -1;
      ASSERT_EQ(d.Open("C:\\OLD.TXT", DosAccess::kRead, &h), 0);
      char buffer[256];
      size_t got = 0;
      EXPECT_EQ(d.Read(h, buffer, sizeof buffer, &got), 0);
      EXPECT_EQ(d.Close(h), 0);
      // After the first run OLD.BAK holds the user's words and OLD.TXT "first edit"; after the
      // second they hold "first edit" and "second edit". Both names are thus changed by both runs,
      // which makes the order of the undos matter.
      CopyInDos(d, "C:\\OLD.BAK", std::string(buffer, got));
      CopyInDos(d, "C:\\OLD.TXT", text);
    };
  };
  const std::string first = f.Run(edit("first edit"));
  const Tree afterFirst = TreeOf(f.c.path());
  const std::string second = f.Run(edit("second edit"));
  EXPECT_EQ(f.c.Read("OLD.BAK"), "first edit") << "the second backup holds the first edit";
  UndoHost host;
  // The later run is undone first. That puts back exactly what the first run left under both
  // names, which is what the first run's undo compares with before it touches them.
  ASSERT_EQ(UndoRun(f.Read(second), host, stderr, stderr), UndoResult::kUndone);
  EXPECT_TRUE(TreeOf(f.c.path()) == afterFirst);
  ASSERT_EQ(UndoRun(f.Read(first), host, stderr, stderr), UndoResult::kUndone);
  EXPECT_TRUE(TreeOf(f.c.path()) == before);
}

TEST(Journal, EachStepIsInTheJournalBeforeItsChangeIsMade) {
  // Between the journal and the file layer: at each change, the journal on the disk already
  // names it.
  struct Witness : platform::DosChangeObserver {
    Journal& journal;
    int checked = 0;
    explicit Witness(Journal& j) : journal(j) {}
    platform::DosCode BeforeChange(Change change, const std::string& host,
                                   std::string_view dos) override {
      // The file layer makes its change only after this call returns, so reading the journal file
      // at this point proves that the line was written first. Looking for the path between a tab
      // and a tab or line feed matches a whole field, not the start of a longer path.
      const platform::DosCode e = journal.BeforeChange(change, host, dos);
      std::ifstream in(journal.Path(), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_TRUE(text.find("\t" + host + "\n") != std::string::npos ||
                  text.find("\t" + host + "\t") != std::string::npos)
          << host;
      ++checked;
      return e;
    }
    platform::DosCode BeforeDirectoryMove(const std::string& a, const std::string& b,
                                          std::string_view dos) override {
      // Passed on unchecked; this test renames no directory.
      return journal.BeforeDirectoryMove(a, b, dos);
    }
    void AfterChange(const std::string& host) override { journal.AfterChange(host); }
    void HostProgramStarting(const std::string& host) override {
      journal.HostProgramStarting(host);
    }
  };
  Fixture f;
  Journal journal(f.state.path(), "test-installer");
  Witness witness(journal);
  f.dos.SetChangeObserver(&witness);
  WriteDos(f.dos, "C:\\NEW.TXT", "x");
  CopyInDos(f.dos, "C:\\OLD.TXT", "y");
  ASSERT_EQ(f.dos.MakeDirectory("C:\\SUB"), 0);
  ASSERT_EQ(f.dos.Delete("C:\\DOCS\\README.TXT"), 0);
  f.dos.SetChangeObserver(nullptr);
  // A lower bound, so that the test cannot pass with an observer that was hardly called: creating
  // NEW.TXT, the copy to OLD.TXT with its work name, the new directory and the deletion.
  EXPECT_GE(witness.checked, 5);
}

TEST(Journal, ThatCannotBeWrittenRefusesTheChangeAndSaysSo) {
  Fixture f;
  // A plain file stands where a directory would have to be, so making the journal's directory
  // fails for any user. Permission bits would not stop root.
  f.state.Write("file", "not a directory");
  Journal journal(f.state.At("file/journals"), "test-installer");
  int told = 0, toldCode = 0;
  // The handler is set after the journal is constructed and is expected to be told exactly once,
  // so the failure has to be reported at the first change and not before. The code it gets must be
  // the same one the DOS call returns.
  journal.onFailure = [&](int code, const std::string&) {
    ++told;
    toldCode = code;
  };
  f.dos.SetChangeObserver(&journal);
  int h = -1;
  const int created = f.dos.Create("C:\\NEW.TXT", &h);
  EXPECT_NE(created, 0);
  EXPECT_EQ(created, toldCode);
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(f.c.Exists("NEW.TXT"));
  EXPECT_NE(f.dos.MakeDirectory("C:\\SUB"), 0) << "and every change after it";
  EXPECT_FALSE(f.c.Exists("SUB"));
  f.dos.SetChangeObserver(nullptr);
}

TEST(Journal, NamedByTimeAndListedWithWhatTheRunDid) {
  Fixture f;
  const std::string first = f.Run([](DosFs& d) {
    ASSERT_EQ(d.MakeDirectory("C:\\TIRAX"), 0);
    CopyInDos(d, "C:\\TIRAX\\A.EXE", "a");
    CopyInDos(d, "C:\\TIRAX\\B.DAT", "b");
  });
  const std::string second = f.Run([](DosFs& d) { CopyInDos(d, "C:\\DOCS\\README.TXT", "c"); });
  // Names are compared as plain text. Both runs start within moments of each other, so the name
  // must tell apart runs of the same second and still sort by age.
  EXPECT_LT(first, second);
  const std::vector<platform::journal::Run> runs = ReadRuns(f.state.path());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].destination, "C:\\TIRAX");
  EXPECT_EQ(runs[0].files, 2) << "work files are no files of the installation";
  EXPECT_EQ(runs[1].destination, "C:\\DOCS");
  EXPECT_EQ(runs[0].state, platform::journal::Run::State::kComplete);
  const std::string list = Capture([&](std::FILE* o) { ListRuns(runs, o); });
  EXPECT_NE(list.find(runs[0].name), std::string::npos) << list;
  EXPECT_NE(list.find("C:\\TIRAX"), std::string::npos) << list;
}

// A journal written line by line as given, read back.
struct WrittenJournal {
  TempDir state{"state"};
  std::string path = state.At("20261221-070808.000001.journal");
  // The lines are joined just as given, each bringing its own line feed, so a test can leave one
  // off to imitate a cut line. The file name is fixed because the run's name and its kept
  // directory are derived from it.
  explicit WrittenJournal(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line;
    std::ofstream(path, std::ios::binary) << text;
  }
};

std::string Header() {
  return FormatRecord(kHeader, {kFormatVersion, "20261221-070808.000001", "inst", "1000", "42"});
}

TEST(Journal, ReadsBackEachKindOfRecord) {
  // INSTCOP$ is made and then gone, and A.EXE has its state recorded and then taken back by a W
  // line. The modes are st_mode in decimal: 33188 is a plain file with 0644, 33152 one with 0600,
  // 16877 a directory with 0755.
  const WrittenJournal j({
      Header(),
      FormatRecord(kDirTime, {"1", "/c", "5"}),
      FormatRecord(kMadeDir, {"2", "C:\\TIRAX", "/c/TIRAX"}),
      FormatRecord(kNewFile, {"3", "C:\\TIRAX\\A.EXE", "/c/TIRAX/A.EXE"}),
      FormatRecord(kNewFile, {"4", "C:\\TIRAX\\INSTCOP$", "/c/TIRAX/INSTCOP$"}),
      FormatRecord(kGone, {"/c/TIRAX/INSTCOP$"}),
      FormatRecord(kKeptFile, {"5", "C:\\OLD.TXT", "/c/OLD.TXT", "000005", "10", "20", "33188"}),
      FormatRecord(kLeft, {"/c/OLD.TXT", "11", "21", "33152"}),
      FormatRecord(kLeft, {"/c/TIRAX/A.EXE", "1", "2", "33188"}),
      FormatRecord(kChanging, {"/c/TIRAX/A.EXE"}),
      FormatRecord(kRemovedDir, {"6", "C:\\EMPTY", "/c/EMPTY", "16877", "30"}),
      FormatRecord(kMovedDir, {"7", "C:\\TREE", "/c/TREE", "/c/BRANCH"}),
      FormatRecord(kProgram, {"/usr/bin/setup"}),
      FormatRecord(kEnd, {"complete", "2000"}),
      FormatRecord(kUndone, {"3000"}),
      FormatRecord(kNoticed, {"4000"}),
  });
  platform::journal::Run run;
  ASSERT_TRUE(ReadRun(j.path, &run));
  EXPECT_EQ(run.name, "20261221-070808.000001");
  EXPECT_EQ(run.keptDir, j.state.At("20261221-070808.000001.kept"));
  EXPECT_EQ(run.installer, "inst");
  EXPECT_EQ(run.started, 1000);
  EXPECT_EQ(run.state, platform::journal::Run::State::kComplete);
  EXPECT_TRUE(run.undone);
  EXPECT_TRUE(run.noticed);
  EXPECT_EQ(run.destination, "C:\\TIRAX") << "the first directory made";
  // A.EXE counts although its state is unknown, and OLD.TXT counts as a kept file. INSTCOP$ is
  // left out because its last state says it is gone.
  EXPECT_EQ(run.files, 2) << "a work file that went is no file of the installation";
  EXPECT_EQ(run.programs, std::vector<std::string>{"/usr/bin/setup"});
  std::string kinds;
  for (const Step& s : run.steps) kinds += s.kind;
  // Only records that stand for a step end up here; states, programs and marks go to other members
  // of the run. This is an ASSERT because the checks below index the steps by these positions.
  ASSERT_EQ(kinds, "TDNNKRM");
  EXPECT_EQ(run.steps[0].host, "/c");
  EXPECT_EQ(run.steps[0].was.mtimeNs, 5);
  EXPECT_EQ(run.steps[2].number, 3);
  EXPECT_EQ(run.steps[2].dos, "C:\\TIRAX\\A.EXE");
  EXPECT_EQ(run.steps[4].kept, "000005");
  EXPECT_EQ(run.steps[4].was, (FileState{true, 33188, 10, 20}));
  EXPECT_EQ(run.steps[5].was, (FileState{true, 16877, 0, 30}));
  EXPECT_EQ(run.steps[6].to, "/c/BRANCH");
  // The two are OLD.TXT and INSTCOP$. A name that is gone keeps an entry with exists false, while
  // W erases the entry of A.EXE altogether.
  EXPECT_EQ(run.left.size(), 2u) << "a name changed again is not known";
  EXPECT_EQ(run.left.at("/c/OLD.TXT"), (FileState{true, 33152, 11, 21}));
  EXPECT_FALSE(run.left.at("/c/TIRAX/INSTCOP$").exists);
}

TEST(Journal, ReadsWhatADamagedJournalStillHolds) {
  const std::string file = FormatRecord(kNewFile, {"1", "C:\\A.TXT", "/c/A.TXT"});
  struct Case {
    const char* name;
    // Most cases put a good record after the damage, so reading must go on past it. The cut line
    // lacks only its line feed and would otherwise parse, so a second N among the steps would show
    // that it was accepted.
    std::vector<std::string> lines;
    bool readable;
    const char* kinds;  // the steps read
    const char* destination;
  } cases[] = {
      {"whole", {Header(), file}, true, "N", "C:\\"},
      {"its last line cut short",
       {Header(), file, file.substr(0, file.size() - 1)},
       true,
       "N",
       "C:\\"},
      {"a record short of fields",
       {Header(), FormatRecord(kKeptFile, {"1", "C:\\B.TXT", "/c/B.TXT", "000001", "1", "2"}),
        FormatRecord(kMovedDir, {"2", "C:\\T", "/c/T"}), file},
       true,
       "N",
       "C:\\"},
      {"a line that is no record", {Header(), "N1\t2\n", "\n", "?\tx\n", file}, true, "N", "C:\\"},
      {"no header", {file}, false, "", ""},
      {"a header short of fields",
       {FormatRecord(kHeader, {kFormatVersion, "r", "i"}), file},
       false,
       "",
       ""},
      {"nothing", {}, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WrittenJournal j(c.lines);
    platform::journal::Run run;
    ASSERT_EQ(ReadRun(j.path, &run), c.readable);
    if (!c.readable) continue;
    std::string kinds;
    for (const Step& s : run.steps) kinds += s.kind;
    EXPECT_EQ(kinds, c.kinds);
    // With no directory made, the destination comes from the first file: C:\A.TXT gives C:\, with
    // the backslash kept for a root.
    EXPECT_EQ(run.destination, c.destination);
    EXPECT_EQ(run.state, platform::journal::Run::State::kStopped) << "no end line";
  }
}

TEST(Journal, StoppedRunIsNoticedOnce) {
  Fixture f;
  std::string path;
  {
    Journal journal(f.state.path(), "test-installer");
    f.dos.SetChangeObserver(&journal);
    ASSERT_EQ(f.dos.MakeDirectory("C:\\TIRAX"), 0);
    // The observer must go before the block ends, since the drive outlives the journal. Ending the
    // block without Finish leaves no end line and nobody holding the journal, which is how the run
    // reads as stopped and not as running.
    f.dos.SetChangeObserver(nullptr);
    path = journal.Path();
  }  // never finished: as a killed run leaves it
  Journal finished(f.state.path(), "test-installer");
  finished.Finish(false);  // one that changed nothing leaves no journal
  const std::vector<std::string> notices = StoppedRunNotices(f.state.path(), "tirax-install");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("a run to C:\\TIRAX stopped part-way"), std::string::npos);
  EXPECT_NE(notices[0].find("tirax-install --undo"), std::string::npos);
  // The first call added a noticed record to the journal, so the second has nothing to say. The
  // journal itself stays and is still listed.
  EXPECT_TRUE(StoppedRunNotices(f.state.path(), "tirax-install").empty());
  EXPECT_EQ(ReadRuns(f.state.path()).size(), 1u);
}

TEST(Undo, RefusesARunStillGoingOnAndNamesTheProgramsItStarted) {
  Fixture f;
  Journal journal(f.state.path(), "test-installer");
  f.dos.SetChangeObserver(&journal);
  WriteDos(f.dos, "C:\\NEW.TXT", "x");
  f.dos.NoteHostProgram("/usr/bin/some-setup");
  f.dos.SetChangeObserver(nullptr);
  {
    // The journal object is still alive and holds its file. A flock lock belongs to the open file
    // and not to the process, so the trial lock in ReadRun is refused even though the same process
    // asks for it.
    platform::journal::Run running = f.Read(journal.Path());
    EXPECT_EQ(running.state, platform::journal::Run::State::kRunning);
    UndoHost host;
    const std::string err = Capture(
        [&](std::FILE* o) { EXPECT_EQ(UndoRun(running, host, o, o), UndoResult::kRunning); });
    EXPECT_NE(err.find("still going on"), std::string::npos) << err;
    EXPECT_TRUE(f.c.Exists("NEW.TXT")) << "nothing is undone under a run that goes on";
  }
  journal.Finish(true);
  UndoHost host;
  const std::string out = Capture([&](std::FILE* o) {
    EXPECT_EQ(UndoRun(f.Read(journal.Path()), host, o, o), UndoResult::kUndone);
  });
  EXPECT_FALSE(f.c.Exists("NEW.TXT"));
  EXPECT_NE(out.find("the run started /usr/bin/some-setup: what it changed is not in the journal"),
            std::string::npos)
      << out;
}

TEST(Journal, ASignalThatEndsTheRunMarksItStopped) {
  Fixture f;
  Journal journal(f.state.path(), "test-installer");
  f.dos.SetChangeObserver(&journal);
  // A change has to come first, as a run that changed nothing leaves no journal to look at.
  ASSERT_EQ(f.dos.MakeDirectory("C:\\TIRAX"), 0);
  f.dos.SetChangeObserver(nullptr);
  platform::ending::UndoRunNow(SIGTERM);  // what the handler does before the program dies
  std::ifstream in(journal.Path(), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\nE\tstopped\t"), std::string::npos) << text;
}

// A run with every kind of step, for the sweeps below.
void EveryKind(DosFs& d) {
  // The cases share one drive here, so one that uses up a name another needs is skipped. Emptying
  // and removing TREE, for example, would leave nothing for the later rename to BRANCH.
  for (const ChangeCase& k : ChangeCases()) {
    if (std::string(k.name) == "a file renamed" || std::string(k.name) == "a file deleted" ||
        std::string(k.name) == "a file renamed, then written to under its new name" ||
        std::string(k.name) == "a file written through a link" ||
        std::string(k.name) == "a directory emptied and removed")
      continue;  // their names are taken by the other cases
    k.change(d);
  }
}

TEST(Undo, AFailureAtAnyCallLeavesTheFilesAsBeforeTheUndoOrUndone) {
  for (const Placement& placement : Placements()) {
    SCOPED_TRACE(placement.name);
    int failed = 0;
    // Each round starts from a fresh drive and lets only the n-th host call of the undo fail. The
    // loop ends when an undo makes fewer than n calls, so every call it makes has had its turn.
    for (int64_t n = 1;; ++n) {
      Fixture f(placement.under);
      // Directory times are left out of these comparisons: an undo that fails and moves things
      // back restores the entries, but each move changes the time of the directory around it.
      const Tree before = TreeOf(f.c.path(), false);
      const std::string path = f.Run(EveryKind);
      const Tree ran = TreeOf(f.c.path(), false);
      UndoHost host;
      host.failCall = n;
      std::string err;
      const UndoResult result = [&] {
        UndoResult r{};
        err = Capture([&](std::FILE* o) { r = UndoRun(f.Read(path), host, o, o); });
        return r;
      }();
      const Tree now = TreeOf(f.c.path(), false);
      // A failed undo must have reversed itself, leaving the tree as the run left it and not half
      // restored. The journal must also still be good enough for a second undo to succeed.
      if (result == UndoResult::kFailed) {
        ++failed;
        EXPECT_NE(err.find("cannot undo"), std::string::npos) << n << ": " << err;
        EXPECT_TRUE(now == ran) << "call " << n << ":" << test_support::Differences(ran, now);
        UndoHost again;  // the fault gone, the undo goes through
        ASSERT_EQ(UndoRun(f.Read(path), again, stderr, stderr), UndoResult::kUndone);
        EXPECT_TRUE(TreeOf(f.c.path(), false) == before) << "call " << n;
        continue;
      }
      ASSERT_EQ(result, UndoResult::kUndone) << n;
      const size_t named = err.find("could not remove ");
      // Some failures come too late to matter to the user's files, when only a leftover remains to
      // be removed. The path is what stands between the 17 characters of this phrase and the next
      // colon.
      if (named == std::string::npos) {
        EXPECT_TRUE(now == before) << "call " << n << ":" << test_support::Differences(before, now);
      } else {
        // Undone, but a name it moved aside is still there: it is named, and the next undo
        // clears it away.
        const std::string left = err.substr(named + 17, err.find(':', named + 17) - named - 17);
        // symlink_status does not follow links, so a leftover that is itself a link counts as
        // present even when its target is gone.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(left))) << left;
        UndoHost again;
        EXPECT_EQ(UndoRun(f.Read(path), again, stderr, stderr), UndoResult::kAlreadyUndone);
        EXPECT_TRUE(TreeOf(f.c.path(), false) == before) << "call " << n;
      }
      if (host.calls < n) break;  // no call was left to fail
    }
    std::printf("%s: undo failed at each of %d calls, every time reported and reversed\n",
                placement.name, failed);
    // Guards against a sweep that ended early and so tested next to nothing.
    EXPECT_GT(failed, 20);
  }
}

TEST(Undo, KilledAtAnyCallIsFinishedByTheNextUndo) {
  for (const Placement& placement : Placements()) {
    SCOPED_TRACE(placement.name);
    for (int64_t n = 1;; ++n) {
      Fixture f(placement.under);
      const Tree before = TreeOf(f.c.path());
      const std::string path = f.Run(EveryKind);
      // The child ends abruptly at its n-th call, with no chance to reverse anything, and the
      // parent then sees what is really on the disk.
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        UndoHost host;
        host.failCall = n;
        host.exitAtFailCall = true;
        std::FILE* null = std::fopen("/dev/null", "w");
        UndoRun(f.Read(path), host, null, null);
        // _exit skips the destructors and exit handlers, so the child does not delete the
        // temporary directories that the parent is about to check.
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      UndoHost host;
      const UndoResult result = UndoRun(f.Read(path), host, stderr, stderr);
      // Directory times are compared this time, since an undo that was taken up again and finished
      // has to restore them as well.
      const Tree now = TreeOf(f.c.path());
      EXPECT_TRUE(now == before) << "killed at call " << n << ":"
                                 << test_support::Differences(before, now);
      // Killed after it noted the run undone, it had only its own leftovers to clear.
      EXPECT_TRUE(result == UndoResult::kUndone || result == UndoResult::kAlreadyUndone) << n;
      const platform::journal::Run run = f.Read(path);
      EXPECT_TRUE(run.undone);
      // Exists takes a name relative to the state directory, so that directory's path and the
      // slash after it are cut off the front of keptDir.
      EXPECT_FALSE(f.state.Exists(run.keptDir.substr(f.state.path().size() + 1)))
          << "killed at call " << n << ": the undo's leftovers stay";
      // Status 0 comes only from the _exit(0) above, meaning the undo finished before its n-th
      // call and there is no later call to be killed at.
      if (WEXITSTATUS(status) == 0) break;  // the child got through every call
    }
  }
}

}  // namespace
}  // namespace platform::journal
