// Reads and writes by handle. Programs move files in small pieces (the installer 2,048 bytes at a
// time); each piece a host call of its own made a large copy cost three times the host's. A
// handle that reads on reads ahead in pieces growing to 256 KB, and one that writes on holds its
// writes back and passes them on 256 KB at a time. What the program sees stays as it was: every
// call, its count and result, the file positions, and a full disk told at the Write that filled
// it, since a write is held only once the disk has reserved the file's room for it. What a
// handle holds reaches the host before anything else looks at the file (another handle's read,
// a seek, a close, a search, anything by name, a host program), and one handle at a time holds
// writes, so the host's files always stand as some moment of the program's own order of writes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/dosfs.h"
#include "platform/dos/dosfs_internal.h"

namespace platform {
using namespace dosfs_internal;

namespace {

using Mode = TransferBuffer::Mode;

// The first read ahead; it doubles with each one after it, up to kTransferBytes, so that a file
// read a few pieces at a time from here and there is not read far ahead of its use.
constexpr size_t kFirstReadAhead = 16 * 1024;
// Writes in a row that go straight to the host before a handle's writes are held: a small file
// costs no reservation.
constexpr int kDirectWrites = 8;
// Writes shorter than this go straight to the host: lines of text (a log, a report) are on the
// disk as soon as they are written, as before, and a block copy's pieces are far larger.
constexpr size_t kSmallestHeldWrite = 512;

// Writes all of data where the descriptor stands; 0 or the errno value, *done what went in.
int WriteAll(int fd, const char* data, size_t count, size_t* done) {
  *done = 0;
  while (*done < count) {
    const ssize_t n = write(fd, data + *done, count - *done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    *done += static_cast<size_t>(n);
  }
  return 0;
}

// The largest file this process may write (its size limit), -1 for no limit.
off_t SizeLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
  return static_cast<off_t>(limit.rlim_cur);
}

// Has the disk reserve the file's room up to `needed` at least, a whole buffer's span where it
// can. False when it cannot: the disk is full, a size limit is in the way, or the file system
// reserves nothing (then the handle's writes go straight through from now on).
bool Reserve(TransferBuffer& b, int fd, off_t needed) {
  const off_t from = std::max<off_t>(b.reserved, b.start + static_cast<off_t>(b.end));
  off_t to = std::max<off_t>(needed, b.start + static_cast<off_t>(kTransferBytes));
  const off_t limit = SizeLimit();
  if (limit >= 0) {
    if (needed > limit) return false;
    to = std::min(to, limit);
  }
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, from, to - from) == 0) {
    b.reserved = to;
    return true;
  }
  if (errno == EOPNOTSUPP || errno == ENOSYS) {
    b.unreservable = true;
    return false;
  }
  if (to > needed && fallocate(fd, FALLOC_FL_KEEP_SIZE, from, needed - from) == 0) {
    b.reserved = needed;
    return true;
  }
  return false;
}

// Passes the held bytes on; 0 or the errno value. The held bytes are gone either way.
int Flush(TransferBuffer& b, int fd) {
  size_t done = 0;
  const int e = WriteAll(fd, b.data.get(), b.end, &done);
  b.start += static_cast<off_t>(done);
  b.end = 0;
  return e;
}

// Gives back the room reserved past the file's end (truncating to its own size frees it).
void Release(TransferBuffer& b, int fd) {
  struct stat st;
  const bool pastEnd = b.reserved > 0 && fstat(fd, &st) == 0 && b.reserved > st.st_size;
  if (pastEnd && ftruncate(fd, st.st_size) != 0) {
    // Room that cannot be given back stays reserved past the end, which loses nothing.
  }
  b.reserved = -1;
}

// Ends what the handle holds or read ahead: writes reach the host, the descriptor is set back to
// where the program reads. A failed write is kept as the handle's late error.
void SettleBuffer(OpenFile& f) {
  TransferBuffer& b = f.buffer;
  if (b.mode == Mode::kReading && b.end > b.begin)
    lseek(f.fd, -static_cast<off_t>(b.end - b.begin), SEEK_CUR);
  if (b.mode == Mode::kWriting) {
    if (const int e = Flush(b, f.fd); e && !f.lateError) f.lateError = DosCodeFromErrno(e);
    Release(b, f.fd);
  }
  b.mode = Mode::kNone;
  b.begin = b.end = 0;
}

// One host read for a handle's Read that wants `want` more bytes: ahead into the handle's buffer
// once the handle reads on (and only for reading: a handle that also writes would have to drop
// it at each of its writes), else straight into out. What read() gives.
ssize_t ReadPiece(OpenFile& f, char* out, size_t want) {
  TransferBuffer& b = f.buffer;
  if (f.access != DosAccess::kRead || b.runs == 0 || want >= kTransferBytes) {
    b.mode = Mode::kNone;
    return read(f.fd, out, want);
  }
  if (!b.data) b.data.reset(new char[kTransferBytes]);
  if (b.nextRead == 0) b.nextRead = kFirstReadAhead;
  const ssize_t n = read(f.fd, b.data.get(), b.nextRead);
  b.mode = Mode::kReading;
  b.begin = 0;
  b.end = n > 0 ? static_cast<size_t>(n) : 0;
  if (n > 0) b.nextRead = std::min(b.nextRead * 2, kTransferBytes);
  return n;
}

enum class Held { kTaken, kNoRoom, kFailed };

// Takes a write into the handle's held bytes once the disk has room reserved for all of them.
// kNoRoom: the disk has none to give (what was held before is still held); kFailed: passing on
// a full buffer failed, with *error its errno value.
Held HoldWrite(OpenFile& f, const char* data, size_t count, int* error) {
  TransferBuffer& b = f.buffer;
  if (b.mode == Mode::kWriting && b.end + count > kTransferBytes) {
    if (const int e = Flush(b, f.fd)) {
      *error = e;
      return Held::kFailed;
    }
  }
  if (b.mode != Mode::kWriting) {
    if (!b.data) b.data.reset(new char[kTransferBytes]);
    b.mode = Mode::kWriting;
    b.start = lseek(f.fd, 0, SEEK_CUR);
    b.end = 0;
  }
  const off_t needed = b.start + static_cast<off_t>(b.end + count);
  if (b.start < 0 || (needed > b.reserved && !Reserve(b, f.fd, needed))) return Held::kNoRoom;
  std::memcpy(b.data.get() + b.end, data, count);
  b.end += count;
  return Held::kTaken;
}

}  // namespace

HostFileId DosFs::Impl::IdOf(OpenFile& f) {
  if (!f.id) {
    struct stat st;
    // One that cannot be looked at counts as every file: it is settled before any read.
    f.id = fstat(f.fd, &st) == 0 ? HostFileId{static_cast<uint64_t>(st.st_dev),
                                              static_cast<uint64_t>(st.st_ino)}
                                 : HostFileId{};
  }
  return *f.id;
}

void DosFs::Impl::Settle() {
  if (heldWriter < 0) return;
  if (handles[heldWriter]) SettleBuffer(*handles[heldWriter]);
  heldWriter = -1;
}

void DosFs::Impl::SettleHandle(OpenFile& f) {
  if (f.buffer.mode == Mode::kWriting) heldWriter = -1;
  SettleBuffer(f);
  f.buffer.runs = 0;
}

void DosFs::Impl::ChangedThrough(int handle, OpenFile& f) {
  for (int h = kFirstHandle; h < kMaxHandles; ++h) {
    if (h == handle || !handles[h] || handles[h]->buffer.mode != Mode::kReading) continue;
    if (IdOf(*handles[h]) == IdOf(f)) SettleHandle(*handles[h]);
  }
}

DosCode DosFs::Impl::ReadThrough(int handle, OpenFile& f, char* out, size_t count, size_t* done) {
  // The handle reads what was written before, through itself or another handle.
  if (heldWriter == handle || (heldWriter >= 0 && IdOf(*handles[heldWriter]) == IdOf(f)))
    Settle();
  TransferBuffer& b = f.buffer;
  while (*done < count) {
    if (b.mode == Mode::kReading && b.end > b.begin) {
      const size_t n = std::min(count - *done, b.end - b.begin);
      std::memcpy(out + *done, b.data.get() + b.begin, n);
      b.begin += n;
      *done += n;
      continue;
    }
    const ssize_t n = ReadPiece(f, out + *done, count - *done);
    if (n < 0) {
      if (errno == EINTR) continue;
      b.runs = 0;
      return DosCodeFromErrno(errno);
    }
    if (n == 0) break;
    if (b.mode != Mode::kReading) *done += static_cast<size_t>(n);
  }
  b.runs = *done == count ? b.runs + 1 : 0;
  return kDosOk;
}

DosCode DosFs::Impl::WriteThrough(int handle, OpenFile& f, const char* data, size_t count,
                                  size_t* done) {
  if (heldWriter != handle) Settle();  // what another handle holds came first
  if (f.lateError) return std::exchange(f.lateError, kDosOk);
  ChangedThrough(handle, f);
  TransferBuffer& b = f.buffer;
  if (!b.unreservable && b.runs >= kDirectWrites && count >= kSmallestHeldWrite &&
      count <= kTransferBytes) {
    int e = 0;
    const Held held = HoldWrite(f, data, count, &e);
    if (held == Held::kTaken) {
      heldWriter = handle;
      *done = count;
      ++b.runs;
      return kDosOk;
    }
    if (held == Held::kFailed) {
      SettleHandle(f);
      return DosCodeFromErrno(e);
    }
  }
  // Straight to the host, after what the handle holds: the host itself says how much of it the
  // disk takes.
  if (b.mode == Mode::kWriting) {
    const int runs = b.runs;
    SettleHandle(f);
    if (f.lateError) return std::exchange(f.lateError, kDosOk);
    b.runs = runs;
  }
  const int e = WriteAll(f.fd, data, count, done);
  b.runs = e == 0 ? b.runs + 1 : 0;
  return e == 0 ? kDosOk : DosCodeFromErrno(e);
}

}  // namespace platform
