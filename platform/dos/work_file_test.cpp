/*
 * Runs WorkFile against a host directory mapped as drive C and reads that directory by its host
 * names, so that a stray work file shows up as an extra entry. The fixture puts one file,
 * KEEP.TXT, into SUB, and the listings are compared in full against it. The tables go through the
 * ways a work file can end: put in place, thrown away, met by a rival of the same name, or stopped
 * by an injected fault. The cases of one test share the fixture, so each has to leave SUB as it
 * found it for the next.
 */
#include "platform/dos/work_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/fake/temp_drive.h"

namespace platform {
namespace {

using fake::TempDir;

// The host names in a directory, sorted.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  // A directory that cannot be opened gives a name no test expects, so the comparison fails
  // instead of passing for an empty listing.
  if (!d) return {"<no directory>"};
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

class WorkFileTest : public ::testing::Test {
 protected:
  WorkFileTest() {
    dos.MapDrive('C', c.path());
    // Drives count from 1 in this call, so 3 is C, and the paths without a letter below lead into
    // the mapped directory.
    EXPECT_EQ(dos.SelectDrive(3), kDosOk);
    c.Write("SUB/KEEP.TXT", "kept");
  }
  // Declared before dos and so destroyed after it: the drive is gone before the directory it
  // stands for.
  TempDir c{"work"};
  DosFs dos;
};

constexpr size_t kPiece = 2048;

// The i-th piece a test writes: no two alike.
std::string Piece(int i) {
  // Each step in k moves seven letters on and i shifts the start: piece 0 begins "aho", piece 1
  // begins "bip". A piece that trades places with its neighbour therefore breaks the comparison.
  std::string piece(kPiece, ' ');
  for (size_t k = 0; k < kPiece; ++k) piece[k] = static_cast<char>('a' + (k * 7 + i) % 26);
  return piece;
}

// 14 March 2000, 09:26:10, in the packed DOS form: the year counts from 1980, and the 5 at the end
// stands for ten seconds.
constexpr uint32_t kStamp = (20u << 9 | 3u << 5 | 14u) << 16 | (9u << 11 | 26u << 5 | 5u);

TEST_F(WorkFileTest, AFileForANewNameStandsInTheDirectoryOnlyOnceItIsPutInPlace) {
  struct Case {
    const char* what;
    const char* name;
    std::function<int(WorkFile&)> end;
    bool placed;
    bool open;   // after `end`, until the work file's own end
    int pieces;  // of 2,048 bytes: enough of them are held back on their way to the host,
                 // until the file is put in place when it is not dated (dating lets them go)
  } cases[] = {
      {"commit", "NEW.TXT", [](WorkFile& w) { return w.Commit(); }, true, false, 1},
      {"commit as new", "NEW.TXT", [](WorkFile& w) { return w.CommitAsNew(); }, true, false, 1},
      {"commit of a batch file", "RUN.BAT", [](WorkFile& w) { return w.Commit(); }, true, false,
       1},
      {"commit of many pieces", "NEW.TXT", [](WorkFile& w) { return w.Commit(); }, true, false,
       300},
      {"discard", "NEW.TXT",
       [](WorkFile& w) {
         w.Discard();
         return kDosOk;
       },
       false, false, 1},
      {"left to its end", "NEW.TXT", [](WorkFile&) { return kDosOk; }, false, true, 300},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string dosPath = std::string("SUB\\") + k.name;
    {
      // The inner block ends the work file before the next listing, so the case that neither
      // commits nor discards is judged by what the destructor does.
      WorkFile work(dos);
      ASSERT_EQ(work.Create(dosPath, "INSTCOP$"), kDosOk);
      for (int i = 0; i < k.pieces; ++i) ASSERT_EQ(work.Write(Piece(i).data(), kPiece), kDosOk);
      if (k.pieces == 1) {
        ASSERT_EQ(dos.SetDateTime(work.Handle(), kStamp), kDosOk);
      }
      EXPECT_EQ(Entries(c.At("SUB")), std::vector<std::string>{"KEEP.TXT"}) << "while written";
      EXPECT_EQ(k.end(work), kDosOk);
      EXPECT_EQ(work.IsOpen(), k.open);
    }
    const std::vector<std::string> expected =
        k.placed ? std::vector<std::string>{"KEEP.TXT", k.name}
                 : std::vector<std::string>{"KEEP.TXT"};
    EXPECT_EQ(Entries(c.At("SUB")), expected);
    if (!k.placed) continue;
    std::string written;
    for (int i = 0; i < k.pieces; ++i) written += Piece(i);
    EXPECT_TRUE(c.Read(std::string("SUB/") + k.name) == written) << "not all that was written";
    int h;
    uint32_t stamp = 0;
    ASSERT_EQ(dos.Open(dosPath, DosAccess::kRead, &h), kDosOk);
    EXPECT_EQ(dos.GetDateTime(h, &stamp), kDosOk);
    EXPECT_EQ(dos.Close(h), kDosOk);
    if (k.pieces == 1) {
      EXPECT_EQ(stamp, kStamp) << "the date set while it had no name";
    }
    struct stat st;
    ASSERT_EQ(stat(c.At(std::string("SUB/") + k.name).c_str(), &st), 0);
    EXPECT_EQ((st.st_mode & S_IXUSR) != 0, std::string(k.name) == "RUN.BAT");
    // Several cases use the name NEW.TXT, so a placed file has to go before the next one lists the
    // directory.
    ASSERT_EQ(dos.Delete(dosPath), kDosOk);
  }
}

// Another program makes the destination while the work file is written: a replace takes its
// place with what was written, a commit as new leaves it alone; nothing else is left.
TEST_F(WorkFileTest, ANameTakenMeanwhileIsReplacedOrKeptAsTheCommitSays) {
  struct Case {
    const char* hostName;  // what the other program makes
    bool replace;
    int result;
  } cases[] = {
      {"NEW.TXT", true, kDosOk},
      {"new.txt", true, kDosOk},
      {"NEW.TXT", false, kDosAccessDenied},
      {"new.txt", false, kDosAccessDenied},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.hostName) + (k.replace ? " replaced" : " kept"));
    WorkFile work(dos);
    ASSERT_EQ(work.Create("SUB\\NEW.TXT", "INSTCOP$"), kDosOk);
    ASSERT_EQ(work.Write("ours", 4), kDosOk);
    ASSERT_EQ(dos.SetDateTime(work.Handle(), kStamp), kDosOk);
    // Made only after Create has found the name free; made earlier, it would send Create down its
    // named path from the start.
    c.Write(std::string("SUB/") + k.hostName, "theirs");
    EXPECT_EQ(k.replace ? work.Commit() : work.CommitAsNew(), k.result);
    EXPECT_FALSE(work.IsOpen());
    // The rival's host spelling stays even when its content is replaced: "new.txt" does not turn
    // into "NEW.TXT", nor stand beside it.
    EXPECT_EQ(Entries(c.At("SUB")), (std::vector<std::string>{"KEEP.TXT", k.hostName}));
    EXPECT_EQ(c.Read(std::string("SUB/") + k.hostName), k.replace ? "ours" : "theirs");
    if (k.replace) {
      int h;
      uint32_t stamp = 0;
      ASSERT_EQ(dos.Open("SUB\\NEW.TXT", DosAccess::kRead, &h), kDosOk);
      EXPECT_EQ(dos.GetDateTime(h, &stamp), kDosOk);
      EXPECT_EQ(dos.Close(h), kDosOk);
      EXPECT_EQ(stamp, kStamp);
    }
    ASSERT_EQ(unlink(c.At(std::string("SUB/") + k.hostName).c_str()), 0);
  }
}

// A failure while a new file is put in place leaves the directory as it was.
TEST_F(WorkFileTest, AFailedPuttingInPlaceLeavesNothing) {
  struct Case {
    const char* what;
    DriveFaults faults;
    int result;
  } cases[] = {
      {"close", [] { DriveFaults f; f.failClose = true; return f; }(), kDosDiskWrite},
      {"rename", [] { DriveFaults f; f.failRename = true; return f; }(), kDosAccessDenied},
      {"write protection", [] { DriveFaults f; f.writeProtected = true; return f; }(),
       kDosWriteProtected},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    WorkFile work(dos);
    ASSERT_EQ(work.Create("SUB\\NEW.TXT", "INSTCOP$"), kDosOk);
    ASSERT_EQ(work.Write("new", 3), kDosOk);
    // Injected only now, so that Create and Write succeed and the failure falls into the commit.
    dos.InjectFaults('C', k.faults);
    EXPECT_EQ(work.Commit(), k.result);
    // Cleared again because the next case has to create and write its own file on the same drive.
    dos.InjectFaults('C', DriveFaults());
    EXPECT_FALSE(work.IsOpen());
    EXPECT_EQ(Entries(c.At("SUB")), std::vector<std::string>{"KEEP.TXT"});
  }
}

}  // namespace
}  // namespace platform
