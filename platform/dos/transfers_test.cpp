// Reads and writes by handle as the programs see them, while the layer reads ahead and holds
// writes back: what any other look at the file sees, positions and results against a model of
// the file, a full disk told at the Write that fills it, and a write that fails on its way to the
// host told at Close.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "platform/dos/dosfs.h"
#include "platform/fake/temp_drive.h"

namespace platform {
namespace {

using fake::TempDir;

std::string Pattern(size_t size, int seed) {
  std::string s(size, ' ');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
  return s;
}

std::string ReadThrough(DosFs& dos, int handle, size_t count) {
  std::string got(count, '\0');
  size_t done = 0;
  EXPECT_EQ(dos.Read(handle, got.data(), count, &done), kDosOk);
  got.resize(done);
  return got;
}

// Writes content in 2,048-byte pieces, as the installer does; each piece must go in whole.
void WritePieces(DosFs& dos, int handle, const std::string& content) {
  for (size_t at = 0; at < content.size(); at += 2048) {
    const size_t n = std::min<size_t>(2048, content.size() - at);
    size_t done = 0;
    ASSERT_EQ(dos.Write(handle, content.data() + at, n, &done), kDosOk) << at;
    ASSERT_EQ(done, n);
  }
}

std::string HostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Transfers : public ::testing::Test {
 protected:
  Transfers() {
    dos.MapDrive('C', c.path());
    EXPECT_EQ(dos.SelectDrive(3), kDosOk);
  }
  TempDir c{"c"};
  DosFs dos;
};

// Every other look at a file that one handle is writing in pieces sees all that was written, with
// the writing handle still open: another handle's reads (one that had read ahead of the old
// content too), the end of the file, a directory search, the host, and the date set at the end.
TEST_F(Transfers, WhatAHandleWroteIsSeenByEveryOtherLook) {
  // The file grows: the old content is written over and more is added.
  const std::string old = Pattern(200000, 1), now = Pattern(300001, 2);
  struct Look {
    const char* name;
    std::function<void(DosFs&, int writer)> look;
  };
  const std::vector<Look> looks = {
      {"a handle opened meanwhile reads it",
       [&](DosFs& d, int) {
         int r;
         ASSERT_EQ(d.Open("C:\\F.DAT", DosAccess::kRead, &r), kDosOk);
         EXPECT_TRUE(ReadThrough(d, r, now.size() + 10) == now);
         EXPECT_EQ(d.Close(r), kDosOk);
       }},
      {"the writer's own end",
       [&](DosFs& d, int w) {
         int64_t at = -1, end = -1;
         ASSERT_EQ(d.Seek(w, 0, DosSeekFrom::kCurrent, &at), kDosOk);
         ASSERT_EQ(d.Seek(w, 0, DosSeekFrom::kEnd, &end), kDosOk);
         EXPECT_EQ(at, static_cast<int64_t>(now.size()));
         EXPECT_EQ(end, static_cast<int64_t>(now.size()));
       }},
      {"a directory search",
       [&](DosFs& d, int) {
         DosDirEntry e;
         ASSERT_EQ(d.FindFirst("C:\\F.DAT", 0, &e), kDosOk);
         EXPECT_EQ(e.size, now.size());
       }},
      {"the host, as a host program would",
       [&](DosFs& d, int) {
         std::string host;
         ASSERT_EQ(d.HostPathOf("C:\\F.DAT", &host), kDosOk);
         d.NoteHostProgram(host);
         EXPECT_TRUE(HostFile(host) == now);
       }},
  };
  for (const Look& l : looks) {
    SCOPED_TRACE(l.name);
    c.Write("F.DAT", old);
    // A reader that has read ahead of the old content before the writing began.
    int early, w;
    ASSERT_EQ(dos.Open("C:\\F.DAT", DosAccess::kRead, &early), kDosOk);
    EXPECT_TRUE(ReadThrough(dos, early, 2048) == old.substr(0, 2048));
    EXPECT_TRUE(ReadThrough(dos, early, 2048) == old.substr(2048, 2048));
    ASSERT_EQ(dos.Open("C:\\F.DAT", DosAccess::kWrite, &w), kDosOk);
    WritePieces(dos, w, now);
    l.look(dos, w);
    EXPECT_TRUE(ReadThrough(dos, early, 100000) == now.substr(4096, 100000));
    // The date set last stays: nothing held back is written after it.
    const uint32_t date = PackDosDateTime({1994, 6, 1, 12, 30, 0});
    ASSERT_EQ(dos.SetDateTime(w, date), kDosOk);
    EXPECT_EQ(dos.Close(w), kDosOk);
    EXPECT_EQ(dos.Close(early), kDosOk);
    EXPECT_TRUE(c.Read("F.DAT") == now);
    ASSERT_EQ(dos.Open("C:\\F.DAT", DosAccess::kRead, &early), kDosOk);
    uint32_t packed = 0;
    EXPECT_EQ(dos.GetDateTime(early, &packed), kDosOk);
    EXPECT_EQ(packed, date);
    EXPECT_EQ(dos.Close(early), kDosOk);
  }
}

// A host program may change a file that a handle has read ahead of: after it, the handle reads
// the file as the program left it, from where the handle stood.
TEST_F(Transfers, AHandleReadsWhatAHostProgramChanged) {
  const std::string old = Pattern(400000, 8), changed = Pattern(400000, 9);
  c.Write("H.DAT", old);
  int r;
  ASSERT_EQ(dos.Open("C:\\H.DAT", DosAccess::kRead, &r), kDosOk);
  for (int k = 0; k < 5; ++k)
    ASSERT_TRUE(ReadThrough(dos, r, 2048) == old.substr(k * 2048, 2048)) << k;
  dos.NoteHostProgram("/bin/true");
  c.Write("H.DAT", changed);  // in place, as the program would: the same host file
  EXPECT_TRUE(ReadThrough(dos, r, 100000) == changed.substr(5 * 2048, 100000));
  EXPECT_EQ(dos.Close(r), kDosOk);
}

// Random reads, writes, seeks and truncations through a reading and a writing handle on one
// file, checked call by call against a model of the file and of each handle's position. Runs
// of 2,048-byte pieces in a row are frequent, so that reads ahead and held writes are met at
// every point: across their pieces' edges, seeks into and out of them, the other handle's turn.
TEST_F(Transfers, TwoHandlesOnOneFileAgreeWithAModelOfIt) {
  std::string model = Pattern(700000, 3);
  c.Write("M.DAT", model);
  int handles[2];
  ASSERT_EQ(dos.Open("C:\\M.DAT", DosAccess::kRead, &handles[0]), kDosOk);
  ASSERT_EQ(dos.Open("C:\\M.DAT", DosAccess::kReadWrite, &handles[1]), kDosOk);
  size_t position[2] = {0, 0};
  std::mt19937 random(21);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  const size_t sizes[] = {1, 7, 2048, 2048, 2048, 2048, 4096, 65536, 300000};
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int which = static_cast<int>(pick(2));
    const int h = handles[which];
    size_t& at = position[which];
    const size_t op = pick(10);
    const size_t count = sizes[pick(std::size(sizes))];
    if (op < 4) {
      // A run of reads or writes in a row.
      for (size_t run = pick(30) + 1; run > 0; --run) {
        if (which == 0 || op < 2) {
          const std::string expect = at < model.size() ? model.substr(at, count) : "";
          ASSERT_TRUE(ReadThrough(dos, h, count) == expect) << "read of " << count << " at " << at;
          at += expect.size();
        } else {
          const std::string piece = Pattern(count, step);
          size_t done = 0;
          ASSERT_EQ(dos.Write(h, piece.data(), count, &done), kDosOk);
          ASSERT_EQ(done, count);
          if (model.size() < at) model.resize(at, '\0');
          model.replace(at, std::min(count, model.size() - at), piece);
          at += count;
        }
      }
    } else if (op < 9) {
      const DosSeekFrom from[] = {DosSeekFrom::kStart, DosSeekFrom::kCurrent, DosSeekFrom::kEnd};
      const int k = static_cast<int>(pick(3));
      const int64_t base = k == 0 ? 0 : k == 1 ? static_cast<int64_t>(at) : model.size();
      const int64_t offset = static_cast<int64_t>(pick(model.size() + 5000)) - base;
      int64_t now = -1;
      ASSERT_EQ(dos.Seek(h, offset, from[k], &now), kDosOk);
      ASSERT_EQ(now, base + offset);
      at = static_cast<size_t>(now);
    } else if (which == 1) {
      // Writing nothing sets the end of the file here.
      size_t done = 1;
      ASSERT_EQ(dos.Write(h, "", 0, &done), kDosOk);
      model.resize(at, '\0');
    }
  }
  EXPECT_EQ(dos.Close(handles[0]), kDosOk);
  EXPECT_EQ(dos.Close(handles[1]), kDosOk);
  EXPECT_TRUE(c.Read("M.DAT") == model);
}

// A write the layer does not hold (larger than what it holds at most, or a small one) follows a
// run of held ones: it must land after them, and the file be what the writes made, read through
// the same handle and after the close.
TEST_F(Transfers, AWriteThatIsNotHeldLandsAfterTheHeldOnes) {
  struct Case {
    const char* name;
    std::vector<size_t> writes;  // counts, in order, each of fresh bytes
  };
  const std::vector<Case> cases = {
      {"one larger than a held piece", {2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048,
                                        2048, 300000, 2048, 2048}},
      {"a short line among blocks", {2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048,
                                     2048, 40, 2048, 2048, 2048}},
      {"the last piece of a file", {4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096,
                                    4096, 4096, 517}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    int w;
    ASSERT_EQ(dos.Create("C:\\ORDER.DAT", &w), kDosOk);
    std::string model;
    for (size_t i = 0; i < k.writes.size(); ++i) {
      const std::string piece = Pattern(k.writes[i], static_cast<int>(i) + 11);
      size_t done = 0;
      ASSERT_EQ(dos.Write(w, piece.data(), piece.size(), &done), kDosOk);
      ASSERT_EQ(done, piece.size());
      model += piece;
    }
    int64_t at = -1;
    ASSERT_EQ(dos.Seek(w, 0, DosSeekFrom::kStart, &at), kDosOk);
    EXPECT_TRUE(ReadThrough(dos, w, model.size() + 1) == model);
    EXPECT_EQ(dos.Close(w), kDosOk);
    EXPECT_TRUE(c.Read("ORDER.DAT") == model);
  }
}

// Bytes a plain host write loop gets onto the disk at path, 2,048 at a time.
int64_t HostTakes(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -1;
  const std::string piece(2048, 'h');
  int64_t total = 0;
  setvbuf(f, nullptr, _IONBF, 0);
  for (size_t n; (n = std::fwrite(piece.data(), 1, piece.size(), f)) > 0;) total += n;
  std::fclose(f);
  std::remove(path.c_str());
  return total;
}

// On a small real disk: the Write that the disk cannot take whole is the one told (101, with the
// bytes that went in), not an earlier one and not the close; every byte told as written is in
// the file; and the room reserved ahead is given back when the file is closed.
TEST(TransfersOnASmallDisk, AFullDiskIsToldAtTheWriteThatFillsIt) {
  fake::SmallDisk disk("2m");
  if (disk.path().empty())
    GTEST_SKIP() << "this machine refuses to mount a small tmpfs (" << disk.refused() << ")";
  // The user's file leaves room for a part of the copy, not on a piece's edge.
  std::ofstream(disk.path() + "/FILLER", std::ios::binary) << std::string(1200000 + 777, 'f');
  const int64_t room = HostTakes(disk.path() + "/PROBE");
  ASSERT_GT(room, 100000);
  DosFs dos;
  dos.MapDrive('C', disk.path());
  int w;
  ASSERT_EQ(dos.Create("C:\\COPY.DAT", &w), kDosOk);
  const std::string piece = Pattern(2048, 5);
  int64_t told = 0;
  int result = kDosOk;
  size_t done = 0;
  while (result == kDosOk && told <= room) {
    result = dos.Write(w, piece.data(), piece.size(), &done);
    told += static_cast<int64_t>(done);
    if (result == kDosOk) {
      ASSERT_EQ(done, piece.size());
    }
  }
  EXPECT_EQ(result, kDosDiskWrite);
  EXPECT_EQ(told, room) << "the disk took " << room << " bytes of plain writes";
  // No success after the failure: the writes after it take nothing either.
  for (int k = 0; k < 12; ++k) {
    done = 1;
    EXPECT_EQ(dos.Write(w, piece.data(), piece.size(), &done), kDosDiskWrite) << k;
    EXPECT_EQ(done, 0u) << k;
  }
  EXPECT_EQ(dos.Close(w), kDosOk) << "a failure that came late";
  struct stat st;
  ASSERT_EQ(stat((disk.path() + "/COPY.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, told);

  // A file written whole keeps no more room than its own.
  ASSERT_EQ(dos.Delete("C:\\COPY.DAT"), kDosOk);
  ASSERT_EQ(dos.Create("C:\\COPY.DAT", &w), kDosOk);
  WritePieces(dos, w, Pattern(60000, 6));
  EXPECT_EQ(dos.Close(w), kDosOk);
  ASSERT_EQ(stat((disk.path() + "/COPY.DAT").c_str(), &st), 0);
  EXPECT_LE(st.st_blocks * 512, 64 * 1024);
}

// A write the program was told went in, that then fails on its way to the host (here the
// process's file size limit, lowered meanwhile), is told at Close.
TEST_F(Transfers, AWriteThatFailsOnItsWayIsToldAtClose) {
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &before);
  struct rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  int w;
  ASSERT_EQ(dos.Create("C:\\LATE.DAT", &w), kDosOk);
  WritePieces(dos, w, Pattern(100000, 7));
  struct rlimit lower = limit;
  lower.rlim_cur = 8192;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lower), 0);
  const int closed = dos.Close(w);
  setrlimit(RLIMIT_FSIZE, &limit);
  sigaction(SIGXFSZ, &before, nullptr);
  EXPECT_EQ(closed, kDosDiskWrite);
}

}  // namespace
}  // namespace platform
