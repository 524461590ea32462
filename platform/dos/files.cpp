// Files by handle (open, create, read, write, seek, close, dates) and by name (delete, rename,
// replace, attributes).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>

#include "platform/bios/cp437.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/dosfs_internal.h"

namespace platform {
using namespace dosfs_internal;

namespace {

// A stream for reading a device: nothing comes in.
class EmptyStream : public DeviceStream {
 public:
  DosCode Write(const char*, size_t count, size_t* done) override {
    *done = count;
    return kDosOk;
  }
  DosCode Close() override { return kDosOk; }
};

}  // namespace

namespace dosfs_internal {

uint32_t PackedFromTime(time_t t) {
  return PackDosDateTime(LocalDateTime(t));
}

}  // namespace dosfs_internal

uint32_t PackDosDateTime(const DateTime& t) {
  if (t.year < 1980) return (1u << 5 | 1u) << 16;
  uint32_t date = static_cast<uint32_t>(std::min(t.year - 1980, 127)) << 9 |
                  static_cast<uint32_t>(t.month) << 5 | static_cast<uint32_t>(t.day);
  uint32_t time = static_cast<uint32_t>(t.hour) << 11 | static_cast<uint32_t>(t.minute) << 5 |
                  static_cast<uint32_t>(t.second / 2);
  return date << 16 | time;
}

DateTime UnpackDosDateTime(uint32_t packed) {
  DateTime d;
  uint32_t date = packed >> 16, time = packed & 0xFFFF;
  d.year = 1980 + static_cast<int>(date >> 9);
  d.month = static_cast<int>(date >> 5 & 15);
  d.day = static_cast<int>(date & 31);
  d.hour = static_cast<int>(time >> 11);
  d.minute = static_cast<int>(time >> 5 & 63);
  d.second = static_cast<int>(time & 31) * 2;
  return d;
}

int DosFs::Impl::FreeHandle() const {
  for (int h = kFirstHandle; h < kMaxHandles; ++h)
    if (!handles[h]) return h;
  return -1;
}

OpenFile* DosFs::Impl::At(int handle) {
  if (handle < kFirstHandle || handle >= kMaxHandles || !handles[handle]) return nullptr;
  return &*handles[handle];
}

namespace {

std::string DosPathOf(const ParsedPath& p) {
  std::string dos = std::string(1, static_cast<char>('A' + p.drive)) + ":";
  for (const std::string& part : p.parts) dos += "\\" + part;
  if (p.parts.empty()) dos += "\\";
  return dos;
}

}  // namespace

namespace {

// The host path of the file an open descriptor stands for (links resolved).
std::string DescriptorPath(int fd) {
  char path[4096];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(proc.c_str(), path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace

std::string DosFs::Impl::HostPath(int drive, const Resolved& r) const {
  const std::string below = r.BelowRoot();
  const std::string& root = drives[drive]->root;
  return below.empty() ? root : root + "/" + below;
}

DosCode DosFs::Impl::Announce(DosChangeObserver::Change change, const ParsedPath& p,
                              const Resolved& r) {
  return observer ? observer->BeforeChange(change, HostPath(p.drive, r), DosPathOf(p)) : kDosOk;
}

void DosFs::SetChangeObserver(DosChangeObserver* observer) {
  impl_->observer = observer;
}

void DosFs::NoteHostProgram(const std::string& hostPath) {
  // The program sees the files as written, and may change what the handles read ahead.
  impl_->Settle();
  for (int h = kFirstHandle; h < kMaxHandles; ++h)
    if (impl_->handles[h]) impl_->SettleHandle(*impl_->handles[h]);
  if (impl_->observer) impl_->observer->HostProgramStarting(hostPath);
}

DosCode DosFs::Impl::Tick(int drive) {
  Drive* d = DriveAt(drive);
  if (!d) return kDosOk;
  ++d->fileCalls;
  return d->fileCalls == d->faults.failCall ? d->faults.failCode : kDosOk;
}

namespace {

// Whether a host name is the exact upper-case form of its DOS name, the form the name cache does
// not hold.
bool ExactHostName(const std::string& hostName, const std::string& dosName) {
  return hostName == Cp437TextToUtf8(dosName);
}

// Flushes a directory's entries (a rename in it) to the disk.
DosCode SyncDirectory(int dirFd) {
  HostFd dir(openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return DosCodeFromErrno(errno);
  return fsync(dir.get()) == 0 ? kDosOk : DosCodeFromErrno(errno);
}

// Files are opened without waiting: a FIFO with no writer, or a device, must not hold the
// program. O_NONBLOCK does nothing to what a regular file reads or writes.
constexpr int kNoWait = O_NONBLOCK | O_NOCTTY;

}  // namespace

// Fault checks for a change on a drive.
DosCode DosFs::Impl::CanChange(int drive) {
  Drive* d = DriveAt(drive);
  if (!d) return kDosInvalidDrive;
  if (d->faults.notReady) return kDosDriveNotReady;
  if (d->faults.writeProtected) return kDosWriteProtected;
  return kDosOk;
}

DosCode DosFs::Impl::Install(OpenFile file, int* handle) {
  int h = FreeHandle();
  if (h < 0) {
    if (file.fd >= 0) close(file.fd);
    return kDosTooManyOpenFiles;
  }
  handles[h] = std::move(file);
  *handle = h;
  return kDosOk;
}

DosCode DosFs::Impl::OpenDevice(const Devices& devices, DosDevice dev, bool forWrite, int drive,
                                int* handle) {
  if (FreeHandle() < 0) return kDosTooManyOpenFiles;
  OpenFile file;
  file.drive = drive;
  file.access = forWrite ? DosAccess::kReadWrite : DosAccess::kRead;
  if (forWrite) {
    if (DosCode e = devices.Open(dev, &file.device)) return e;
  } else {
    file.device = std::make_unique<EmptyStream>();
  }
  return Install(std::move(file), handle);
}

// --- files by handle ---

// A failed opening of the last name (e: its errno) as DOS tells it.
static DosCode OpenFailure(int e, const Resolved& r) {
  if (r.outside) return kDosAccessDenied;
  // A FIFO or socket that cannot be opened for writing without a reader is no file either.
  if (e == ENXIO || e == EISDIR) return kDosAccessDenied;
  return DosCodeFromErrno(e);
}

// Opening for writing changes nothing yet: the drive's faults and the read-only attribute are
// looked at once the file is known to be there, and the observer hears of it before.
static DosCode MayOpenForWriting(DosFs::Impl& impl, const ParsedPath& p, const struct stat& st,
                                 const std::string& observed) {
  if (DosCode e = impl.CanChange(p.drive)) return e;
  if (!(st.st_mode & S_IWUSR)) return kDosAccessDenied;  // the read-only attribute
  if (impl.FreeHandle() < 0) return kDosTooManyOpenFiles;
  if (!impl.observer) return kDosOk;
  return impl.observer->BeforeChange(DosChangeObserver::Change::kWriteFile, observed,
                                     DosPathOf(p));
}

DosCode DosFs::Open(std::string_view path, DosAccess access, int* handle) {
  impl_->Settle();
  ParsedPath p;
  if (DosCode e = impl_->Parse(path, currentDrive_, false, &p)) return e;
  if (DosCode e = impl_->Tick(p.drive)) return e;
  Resolved r;
  if (DosCode e = impl_->Resolve(p, &r, false)) return e;
  bool writing = access != DosAccess::kRead;
  if (r.device) return impl_->OpenDevice(devices_, *r.device, writing, p.drive, handle);
  if (r.isRoot) return kDosAccessDenied;
  const int flags = access == DosAccess::kRead    ? O_RDONLY
                    : access == DosAccess::kWrite ? O_WRONLY
                                                  : O_RDWR;
  HostFd fd;
  if (int e = impl_->OpenLast(p.drive, p.parts.back(), flags | kNoWait, &r, &fd))
    return OpenFailure(e, r);
  // Only a regular file is a file: a directory, FIFO, socket or device node is refused.
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return DosCodeFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return kDosAccessDenied;
  // The observer keeps its records by the file that is written: through a link, where it leads.
  std::string observed;
  if (impl_->observer) {
    if (r.isLink) observed = DescriptorPath(fd.get());
    if (observed.empty()) observed = impl_->HostPath(p.drive, r);
  }
  if (writing) {
    if (DosCode e = MayOpenForWriting(*impl_, p, st, observed)) return e;
  }
  OpenFile file;
  file.fd = fd.Release();
  file.drive = p.drive;
  file.access = access;
  file.id = HostFileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  if (impl_->observer) {
    // A handle opened for reading may still be dated: the observer hears of that when it is.
    file.hostPath = observed;
    file.dosPath = DosPathOf(p);
  }
  return impl_->Install(std::move(file), handle);
}

// Whether the name may be made, or the file there emptied: not out of the drive, no directory,
// FIFO, socket or device, the drive free to change, the file not read-only, a handle free.
static DosCode MayCreateOver(DosFs::Impl& impl, int drive, const Resolved& r) {
  if (r.outside || r.isDir) return kDosAccessDenied;
  if (r.exists && !S_ISREG(r.st.st_mode)) return kDosAccessDenied;  // a FIFO, socket, device
  if (DosCode e = impl.CanChange(drive)) return e;
  if (r.exists && !(r.st.st_mode & S_IWUSR)) return kDosAccessDenied;  // the read-only attribute
  if (impl.FreeHandle() < 0) return kDosTooManyOpenFiles;
  return kDosOk;
}

// The file opened under the name: made (*fresh) where there was none or a host link, else the one
// there emptied. A new name is made here and nowhere else: never through a host link, dangling
// or put there meanwhile.
static DosCode OpenCreated(DosFs::Impl& impl, const ParsedPath& p, const Resolved& r, bool* fresh,
                           HostFd* fd) {
  const bool wasCurrent = r.cacheCurrent || impl.CacheCurrentBefore(r.dir);
  *fresh = !r.exists;
  if (r.isLink) {
    // The name is replaced by a file of its own; what the link leads to is not written.
    if (unlinkat(r.dir, r.name.c_str(), 0) != 0) return DosCodeFromErrno(errno);
    *fresh = true;
  }
  fd->Reset(openat(
      r.dir, r.name.c_str(),
      O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | kNoWait | (*fresh ? O_EXCL : 0), 0666));
  const int openError = errno;
  if (*fresh) impl.CacheAfter(r.dir, wasCurrent, ExactHostName(r.name, p.parts.back()));
  if (fd->get() < 0) return DosCodeFromErrno(openError == ELOOP ? EACCES : openError);
  return kDosOk;
}

// An executable's extension makes the file runnable by whoever may read it.
static void MakeRunnable(int fd, mode_t mode) { fchmod(fd, mode | ((mode & 0444) >> 2)); }

// The opened file looked at: still a file (an existing name may have become something else since
// it was looked up), made runnable for an executable's extension, and known by its host identity,
// which a work file keeps as well.
static DosCode CheckCreated(int fd, bool executable, WorkRecord* work,
                            std::optional<HostFileId>* id) {
  struct stat st;
  if (fstat(fd, &st) != 0) return DosCodeFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return kDosAccessDenied;
  if (executable) MakeRunnable(fd, st.st_mode);
  if (work) {
    work->device = st.st_dev;
    work->inode = st.st_ino;
  }
  *id = HostFileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return kDosOk;
}

// Create and CreateNew: a new file under the name, or (unless onlyNew) the existing file emptied.
// A work file's directory and name are kept in *work when it is given.
static DosCode CreateFile(DosFs::Impl& impl, const Devices& devices, int currentDrive,
                          std::string_view path, bool onlyNew, int* handle,
                          WorkRecord* work = nullptr) {
  impl.Settle();
  ParsedPath p;
  if (DosCode e = impl.Parse(path, currentDrive, false, &p))
    return e == kDosFileNotFound ? kDosPathNotFound : e;
  if (DosCode e = impl.Tick(p.drive)) return e;
  Resolved r;
  if (DosCode e = impl.Resolve(p, &r)) return e;
  if (onlyNew && r.found) return kDosFileExists;
  if (r.device) return impl.OpenDevice(devices, *r.device, true, p.drive, handle);
  if (DosCode e = MayCreateOver(impl, p.drive, r)) return e;
  if (DosCode e = impl.Announce(DosChangeObserver::Change::kWriteFile, p, r)) return e;
  const std::string hostPath = impl.observer ? impl.HostPath(p.drive, r) : std::string();
  // The observer hears what the change left, made or failed, when this returns.
  struct Told {
    DosFs::Impl& impl;
    const std::string& path;
    bool done = false;
    ~Told() {
      if (!done) impl.Announced(path);
    }
  } told{impl, hostPath};
  bool fresh = false;
  HostFd fd;
  if (DosCode e = OpenCreated(impl, p, r, &fresh, &fd)) return e;
  const bool executable = IsExecutableExtension(p.parts.back());
  std::optional<HostFileId> id;
  if (!fresh || executable || work) {
    if (DosCode e = CheckCreated(fd.get(), executable, work, &id)) return e;
  }
  if (work) {
    work->dir.Reset(r.ownDir.get() >= 0 ? r.ownDir.Release() : fcntl(r.dir, F_DUPFD_CLOEXEC, 0));
    work->below = r.below;
    work->name = r.name;
  }
  OpenFile file;
  file.fd = fd.Release();
  file.drive = p.drive;
  file.access = DosAccess::kReadWrite;
  file.written = true;
  file.id = id;
  if (impl.observer) {
    // Open: the observer hears of it when the handle is closed.
    told.done = true;
    file.hostPath = hostPath;
    file.dosPath = DosPathOf(p);
  }
  if (DosCode e = impl.Install(std::move(file), handle)) return e;
  // An existing file was emptied: what other handles read ahead of it is gone.
  if (!fresh) impl.ChangedThrough(*handle, *impl.handles[*handle]);
  return kDosOk;
}

DosCode DosFs::Create(std::string_view path, int* handle) {
  return CreateFile(*impl_, devices_, currentDrive_, path, false, handle);
}

DosCode DosFs::CreateNew(std::string_view path, int* handle) {
  return CreateFile(*impl_, devices_, currentDrive_, path, true, handle);
}

// Work files a run keeps track of at most (each holds its directory open); past that the oldest
// are only reached by their paths.
constexpr size_t kKeptWorkFiles = 64;

DosCode DosFs::CreateWorkFile(std::string_view beside, std::string_view stem, std::string* workPath,
                              int* handle) {
  const size_t cut = beside.find_last_of("\\:");
  const std::string directory(cut == std::string_view::npos ? "" : beside.substr(0, cut + 1));
  const std::string_view name = beside.substr(directory.size());
  // A stem with an extension of its own keeps it; otherwise the work file has beside's.
  const size_t stemDot = stem.find('.');
  const size_t dot = name.find('.');
  const std::string extension(stemDot != std::string_view::npos ? stem.substr(stemDot)
                              : dot == std::string_view::npos   ? std::string_view()
                                                                : name.substr(dot));
  const std::string first(stem.substr(0, std::min<size_t>(stemDot, 8)));
  for (int n = 0; n <= 999; ++n) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", n);
    *workPath = directory + (n == 0 ? first : first.substr(0, 5) + digits) + extension;
    WorkRecord work;
    const DosCode e = CreateFile(*impl_, devices_, currentDrive_, *workPath, true, handle, &work);
    if (e == kDosOk && work.dir.get() >= 0) {
      // Put in place or removed later by its directory's descriptor, not by the path again.
      ParsedPath p;
      if (impl_->Parse(*workPath, currentDrive_, false, &p) == kDosOk) {
        if (impl_->workFiles.size() >= kKeptWorkFiles) impl_->workFiles.clear();
        impl_->workFiles[WorkKey(p)] = std::move(work);
      }
    }
    if (e != kDosFileExists) return e;
  }
  return kDosFileExists;
}

DosCode DosFs::WorkFileEntry(std::string_view path, int* directory, std::string* hostName) {
  impl_->Settle();
  ParsedPath p;
  if (DosCode e = impl_->Parse(path, currentDrive_, false, &p)) return e;
  const WorkRecord* work = impl_->WorkAt(p);
  if (!work) return kDosFileNotFound;
  *directory = work->dir.get();
  *hostName = work->name;
  return kDosOk;
}

namespace {

// An unnamed file is named through its descriptor's entry in /proc (linking it by the descriptor
// alone takes a privilege users lack); without /proc, work files have names from the start.
bool UnnamedFilesUsable() {
  static const bool usable = access("/proc/self/fd", X_OK) == 0;
  return usable;
}

std::string DescriptorLink(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

DosCode DosFs::CreateUnnamed(std::string_view beside, int* handle) {
  if (!UnnamedFilesUsable()) return kDosFileExists;
  impl_->Settle();
  ParsedPath p;
  Resolved r;
  // Whatever stands in the way, the named way finds it again and says what it is.
  if (impl_->Parse(beside, currentDrive_, false, &p) != kDosOk || impl_->Resolve(p, &r) != kDosOk ||
      r.found || r.isRoot)
    return kDosFileExists;
  if (DosCode e = impl_->Tick(p.drive)) return e;
  if (DosCode e = impl_->CanChange(p.drive)) return e;
  if (impl_->FreeHandle() < 0) return kDosTooManyOpenFiles;
  HostFd fd(openat(r.dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
  if (fd.get() < 0) return kDosFileExists;
  if (IsExecutableExtension(p.parts.back())) {
    struct stat st;
    if (fstat(fd.get(), &st) == 0) MakeRunnable(fd.get(), st.st_mode);
  }
  OpenFile file;
  file.fd = fd.Release();
  file.drive = p.drive;
  file.access = DosAccess::kReadWrite;
  file.written = true;
  file.unnamed = true;
  return impl_->Install(std::move(file), handle);
}

// The checks a rename into a new name makes, and its announcement: 0, 80 when `to` exists, or
// the code of the refusal.
DosCode DosFs::Impl::NamingChecks(const ParsedPath& p, const Resolved& r) {
  if (r.found || r.isRoot) return kDosFileExists;
  if (r.outside) return kDosAccessDenied;
  if (DosCode e = CanChange(p.drive)) return e;
  if (drives[p.drive]->faults.failRename) return kDosAccessDenied;
  return Announce(DosChangeObserver::Change::kWriteFile, p, r);
}

// The unnamed file given its name in the resolved directory, then closed; the name goes again
// when the close fails. kDosFileExists, with the file still open, when the name was taken since.
static DosCode LinkUnnamed(DosFs::Impl& impl, OpenFile& f, const ParsedPath& p,
                           const Resolved& r) {
  const bool wasCurrent = r.cacheCurrent || impl.CacheCurrentBefore(r.dir);
  const bool linked = linkat(AT_FDCWD, DescriptorLink(f.fd).c_str(), r.dir, r.name.c_str(),
                             AT_SYMLINK_FOLLOW) == 0;
  DosCode e = linked ? kDosOk : errno == EEXIST ? kDosFileExists : DosCodeFromErrno(errno);
  impl.CacheAfter(r.dir, wasCurrent, ExactHostName(r.name, p.parts.back()));
  if (e == kDosOk && close(std::exchange(f.fd, -1)) != 0) {
    // What the last writes held may be lost: the name goes again, and was new.
    e = DosCodeFromErrno(errno);
    unlinkat(r.dir, r.name.c_str(), 0);
  }
  if (impl.observer) impl.Announced(impl.HostPath(p.drive, r));
  return e;
}

DosCode DosFs::NameUnnamed(int handle, std::string_view to) {
  OpenFile* f = impl_->At(handle);
  if (!f || !f->unnamed) return kDosInvalidHandle;
  // The close's turn comes first, as a named work file is closed before it is put in place: what
  // the handle holds reaches the file, and a write that failed on the way names nothing.
  impl_->Settle();
  impl_->SettleHandle(*f);
  const Drive* d = impl_->DriveAt(f->drive);
  DosCode e = impl_->Tick(f->drive);
  if (e == kDosOk && d && d->faults.failClose) e = kDosDiskWrite;
  if (e == kDosOk) e = std::exchange(f->lateError, kDosOk);
  ParsedPath p;
  Resolved r;
  if (e == kDosOk) e = impl_->Parse(to, currentDrive_, false, &p);
  if (e == kDosOk && p.drive != f->drive) e = kDosNotSameDevice;
  if (e == kDosOk) e = impl_->Tick(p.drive);
  if (e == kDosOk) e = impl_->Resolve(p, &r);
  if (e == kDosOk) e = impl_->NamingChecks(p, r);
  if (e == kDosFileExists) return e;  // still open
  if (e == kDosOk) {
    e = LinkUnnamed(*impl_, *f, p, r);
    if (e == kDosFileExists) return e;  // still open
  }
  if (f->fd >= 0) close(f->fd);
  impl_->handles[handle].reset();
  return e;
}

DosCode DosFs::Read(int handle, void* buffer, size_t count, size_t* done) {
  *done = 0;
  OpenFile* f = impl_->At(handle);
  if (!f) return kDosFileNotOpen;
  if (f->access == DosAccess::kWrite) return kDosAccessDenied;
  if (f->device) return f->device->Read(static_cast<char*>(buffer), count, done);
  if (DosCode e = impl_->Tick(f->drive)) return e;
  if (Drive* d = impl_->DriveAt(f->drive); d && d->faults.notReady) return kDosDriveNotReady;
  return impl_->ReadThrough(handle, *f, static_cast<char*>(buffer), count, done);
}

DosCode DosFs::Write(int handle, const void* data, size_t count, size_t* done) {
  *done = 0;
  OpenFile* f = impl_->At(handle);
  if (!f) return kDosFileNotOpen;
  if (f->access == DosAccess::kRead) return kDosAccessDenied;
  if (f->device) return f->device->Write(static_cast<const char*>(data), count, done);
  if (DosCode e = impl_->Tick(f->drive)) return e;
  if (DosCode e = impl_->CanChange(f->drive)) return e;
  f->written = true;
  if (count == 0) {
    // As on DOS, writing nothing sets the end of the file at the current position.
    impl_->Settle();
    impl_->SettleHandle(*f);
    if (f->lateError) return std::exchange(f->lateError, kDosOk);
    impl_->ChangedThrough(handle, *f);
    off_t at = lseek(f->fd, 0, SEEK_CUR);
    if (at < 0 || ftruncate(f->fd, at) != 0) return DosCodeFromErrno(errno);
    return kDosOk;
  }
  Drive* d = impl_->DriveAt(f->drive);
  size_t allowed = count;
  if (d && d->faults.fullAfterBytes >= 0) {
    int64_t room = std::max<int64_t>(0, d->faults.fullAfterBytes - d->writtenUnderFault);
    allowed = static_cast<size_t>(std::min<int64_t>(room, static_cast<int64_t>(count)));
  }
  if (allowed > 0) {
    const DosCode e =
        impl_->WriteThrough(handle, *f, static_cast<const char*>(data), allowed, done);
    if (d) d->writtenUnderFault += static_cast<int64_t>(*done);
    if (e) return e;
  }
  return *done < count ? kDosDiskWrite : kDosOk;
}

DosCode DosFs::Seek(int handle, int64_t offset, DosSeekFrom from, int64_t* position) {
  OpenFile* f = impl_->At(handle);
  if (!f) return kDosFileNotOpen;
  if (f->device) {
    if (position) *position = 0;
    return kDosOk;
  }
  // From where the program stands, with what any handle wrote in place (the end may be sought).
  impl_->Settle();
  impl_->SettleHandle(*f);
  int whence = from == DosSeekFrom::kStart     ? SEEK_SET
               : from == DosSeekFrom::kCurrent ? SEEK_CUR
                                               : SEEK_END;
  off_t at = lseek(f->fd, static_cast<off_t>(offset), whence);
  if (at < 0) return DosCodeFromErrno(errno);
  if (position) *position = at;
  return kDosOk;
}

DosCode DosFs::Close(int handle) {
  OpenFile* f = impl_->At(handle);
  if (!f) return kDosFileNotOpen;
  OpenFile file = std::move(*f);
  impl_->handles[handle].reset();
  if (file.device) return file.device->Close();
  impl_->SettleHandle(file);
  const DosCode late = file.lateError;
  const DosCode injected = impl_->Tick(file.drive);
  DosCode result = close(file.fd) == 0 ? late : DosCodeFromErrno(errno);
  if (!file.hostPath.empty() && file.access != DosAccess::kRead) impl_->Announced(file.hostPath);
  if (injected) return injected;
  if (Drive* d = impl_->DriveAt(file.drive); d && d->faults.failClose && file.written)
    return kDosDiskWrite;
  return result;
}

DosCode DosFs::GetDateTime(int handle, uint32_t* packed) {
  OpenFile* f = impl_->At(handle);
  if (!f) return kDosFileNotOpen;
  if (f->device) {
    *packed = PackedFromTime(time(nullptr));
    return kDosOk;
  }
  impl_->Settle();  // the time of the last write
  struct stat st;
  if (fstat(f->fd, &st) != 0) return DosCodeFromErrno(errno);
  *packed = PackedFromTime(st.st_mtime);
  return kDosOk;
}

DosCode DosFs::SetDateTime(int handle, uint32_t packed) {
  OpenFile* f = impl_->At(handle);
  if (!f) return kDosFileNotOpen;
  if (f->device) return kDosOk;
  if (DosCode e = impl_->CanChange(f->drive)) return e;
  impl_->Settle();  // no held write may date the file after this
  DateTime d = UnpackDosDateTime(packed);
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  tm.tm_hour = d.hour;
  tm.tm_min = d.minute;
  tm.tm_sec = d.second;
  tm.tm_isdst = -1;
  time_t t = mktime(&tm);
  if (t == static_cast<time_t>(-1)) return kDosInvalidFunction;
  // A handle open for writing was announced when it was opened; one for reading is announced now.
  const bool announce = impl_->observer && f->access == DosAccess::kRead && !f->hostPath.empty();
  if (announce) {
    if (DosCode e = impl_->observer->BeforeChange(DosChangeObserver::Change::kWriteFile,
                                                  f->hostPath, f->dosPath))
      return e;
  }
  struct timespec times[2] = {{t, 0}, {t, 0}};
  const DosCode set = futimens(f->fd, times) == 0 ? kDosOk : DosCodeFromErrno(errno);
  if (announce) impl_->Announced(f->hostPath);
  return set;
}

DosCode DosFs::GetHostFileId(int handle, HostFileId* id) {
  OpenFile* f = impl_->At(handle);
  if (!f) return kDosFileNotOpen;
  if (f->device) return kDosInvalidHandle;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return DosCodeFromErrno(errno);
  *id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return kDosOk;
}

bool DosFs::IsDevice(int handle) const {
  OpenFile* f = impl_->At(handle);
  return f && f->device != nullptr;
}

// --- files by name ---

DosCode DosFs::Delete(std::string_view path) {
  impl_->Settle();
  ParsedPath p;
  if (DosCode e = impl_->Parse(path, currentDrive_, false, &p)) return e;
  if (DosCode e = impl_->Tick(p.drive)) return e;
  Resolved r;
  WorkRecord* work = impl_->WorkAt(p);
  if (work) {
    if (DosCode e = impl_->Ready(p.drive)) return e;
    if (impl_->ResolveWork(*work, &r) != kDosOk) {
      impl_->workFiles.erase(WorkKey(p));
      work = nullptr;
      r = Resolved();
    }
  }
  if (!work) {
    if (DosCode e = impl_->Resolve(p, &r)) return e;
  }
  if (r.device || r.isDir || r.outside) return kDosAccessDenied;
  if (!r.exists) return kDosFileNotFound;
  if (DosCode e = impl_->CanChange(p.drive)) return e;
  if (!(r.st.st_mode & S_IWUSR)) return kDosAccessDenied;  // the read-only attribute
  if (DosCode e = impl_->Announce(DosChangeObserver::Change::kDropName, p, r)) return e;
  const bool wasCurrent = impl_->CacheCurrentBefore(r.dir);
  const DosCode removed =
      unlinkat(r.dir, r.name.c_str(), 0) == 0 ? kDosOk : DosCodeFromErrno(errno);
  impl_->CacheAfter(r.dir, wasCurrent, ExactHostName(r.name, p.parts.back()));
  if (work && removed == kDosOk) impl_->workFiles.erase(WorkKey(p));
  if (impl_->observer) impl_->Announced(impl_->HostPath(p.drive, r));
  return removed;
}

// Both names of a rename or a replace: one drive, and a source that exists and is neither a
// device nor a root. A source that is a work file the layer made is taken by its directory's
// descriptor (*work says so).
static DosCode ResolveMove(DosFs::Impl& impl, int currentDrive, std::string_view from,
                           std::string_view to, ParsedPath* pf, ParsedPath* pt, Resolved* rf,
                           Resolved* rt, bool* work) {
  impl.Settle();
  *work = false;
  if (DosCode e = impl.Parse(from, currentDrive, false, pf)) return e;
  if (DosCode e = impl.Parse(to, currentDrive, false, pt))
    return e == kDosFileNotFound ? kDosPathNotFound : e;
  if (pf->drive != pt->drive) return kDosNotSameDevice;
  if (DosCode e = impl.Tick(pf->drive)) return e;
  if (WorkRecord* w = impl.WorkAt(*pf)) {
    if (DosCode e = impl.Ready(pf->drive)) return e;
    *work = impl.ResolveWork(*w, rf) == kDosOk;
    if (!*work) {
      impl.workFiles.erase(WorkKey(*pf));
      *rf = Resolved();
    }
  }
  if (!*work) {
    if (DosCode e = impl.Resolve(*pf, rf)) return e;
  }
  if (rf->device || rf->isRoot || rf->outside) return kDosAccessDenied;
  if (!rf->exists) return kDosFileNotFound;
  if (DosCode e = impl.Resolve(*pt, rt)) return e;
  return rt->outside ? kDosAccessDenied : kDosOk;
}

// The name caches of both directories around a move the layer makes (one directory when both
// names were walked alike).
struct MoveCache {
  MoveCache(DosFs::Impl& i, const Resolved& from, const Resolved& to)
      : impl(i),
        fromDir(from.dir),
        toDir(to.dir),
        same(from.dir == to.dir || from.below == to.below),
        fromCurrent(from.cacheCurrent || i.CacheCurrentBefore(fromDir)),
        toCurrent(same ? fromCurrent : to.cacheCurrent || i.CacheCurrentBefore(toDir)) {}
  void After(bool fromExact, bool toExact) {
    impl.CacheAfter(fromDir, fromCurrent && (!same || toCurrent), fromExact && toExact);
    if (!same) impl.CacheAfter(toDir, toCurrent, toExact);
  }
  DosFs::Impl& impl;
  int fromDir, toDir;
  bool same, fromCurrent, toCurrent;
};

DosCode DosFs::Rename(std::string_view from, std::string_view to) {
  ParsedPath pf, pt;
  Resolved rf, rt;
  bool work;
  if (DosCode e = ResolveMove(*impl_, currentDrive_, from, to, &pf, &pt, &rf, &rt, &work)) return e;
  if (rt.found || rt.isRoot) return kDosAccessDenied;  // never replace, never a device
  if (DosCode e = impl_->CanChange(pf.drive)) return e;
  if (impl_->drives[pf.drive]->faults.failRename) return kDosAccessDenied;
  if (impl_->observer) {
    const DosCode e =
        rf.isDir ? impl_->observer->BeforeDirectoryMove(
                       impl_->HostPath(pf.drive, rf), impl_->HostPath(pt.drive, rt), DosPathOf(pf))
                 : impl_->Announce(DosChangeObserver::Change::kMoveName, pf, rf);
    if (e != kDosOk) return e;
    if (!rf.isDir) {
      if (DosCode e2 = impl_->Announce(DosChangeObserver::Change::kWriteFile, pt, rt)) return e2;
    }
  }
  MoveCache cache(*impl_, rf, rt);
  const DosCode moved = impl_->MoveNoReplace(rf, rt);
  cache.After(ExactHostName(rf.name, pf.parts.back()), ExactHostName(rt.name, pt.parts.back()));
  if (work && moved == kDosOk) impl_->workFiles.erase(WorkKey(pf));
  if (impl_->observer && !rf.isDir) {
    impl_->Announced(impl_->HostPath(pf.drive, rf));
    impl_->Announced(impl_->HostPath(pt.drive, rt));
  }
  return moved;
}

DosCode DosFs::Impl::MoveNoReplace(const Resolved& rf, const Resolved& rt) {
  const char* fromName = rf.name.c_str();
  const char* toName = rt.name.c_str();
  if (renameat2(rf.dir, fromName, rt.dir, toName, RENAME_NOREPLACE) == 0) return kDosOk;
  if (errno != EINVAL && errno != ENOSYS) return DosCodeFromErrno(errno);
  // A file system without the no-replace rename: a hard link cannot replace either.
  if (!rf.isDir) {
    if (linkat(rf.dir, fromName, rt.dir, toName, 0) != 0) return DosCodeFromErrno(errno);
    if (unlinkat(rf.dir, fromName, 0) != 0) {
      int e = errno;
      unlinkat(rt.dir, toName, 0);
      return DosCodeFromErrno(e);
    }
    return kDosOk;
  }
  struct stat st;
  if (fstatat(rt.dir, toName, &st, AT_SYMLINK_NOFOLLOW) == 0) return kDosAccessDenied;
  if (renameat(rf.dir, fromName, rt.dir, toName) != 0) return DosCodeFromErrno(errno);
  return kDosOk;
}

// Whether a file may take the place of another: the source no directory, the target no device,
// root, directory, FIFO or read-only file, the drive free to change and to rename.
static DosCode MayReplace(DosFs::Impl& impl, int drive, const Resolved& rf, const Resolved& rt) {
  if (rf.isDir) return kDosAccessDenied;
  if (rt.device || rt.isRoot || rt.isDir) return kDosAccessDenied;
  if (rt.exists && !S_ISREG(rt.st.st_mode)) return kDosAccessDenied;     // a FIFO, socket, device
  if (rt.exists && !(rt.st.st_mode & S_IWUSR)) return kDosAccessDenied;  // the read-only attribute
  if (DosCode e = impl.CanChange(drive)) return e;
  if (impl.drives[drive]->faults.failRename) return kDosAccessDenied;
  return kDosOk;
}

// Old content is at stake: the new one is on the disk before the name moves to it, and the
// directory after, so a power loss leaves one or the other whole; the permissions go on it
// first, so that the name never stands for a file without them (a batch file stays executable).
static DosCode SecureReplacement(DosFs::Impl& impl, const ParsedPath& pf, const Resolved& rf,
                                 const Resolved& rt) {
  HostFd source(openat(rf.dir, rf.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | kNoWait));
  if (source.get() < 0) return DosCodeFromErrno(errno);
  if (rt.exists) fchmod(source.get(), rt.st.st_mode & 07777);
  if (fsync(source.get()) != 0) return DosCodeFromErrno(errno);
  // Its permissions changed: what the source now is, should the run end before the rename.
  if (rt.exists && impl.observer) impl.Announced(impl.HostPath(pf.drive, rf));
  return kDosOk;
}

DosCode DosFs::ReplaceFile(std::string_view from, std::string_view to) {
  ParsedPath pf, pt;
  Resolved rf, rt;
  bool work;
  if (DosCode e = ResolveMove(*impl_, currentDrive_, from, to, &pf, &pt, &rf, &rt, &work)) return e;
  if (DosCode e = MayReplace(*impl_, pf.drive, rf, rt)) return e;
  if (DosCode e = impl_->Announce(DosChangeObserver::Change::kMoveName, pf, rf)) return e;
  if (DosCode e = impl_->Announce(DosChangeObserver::Change::kDropName, pt, rt)) return e;
  // A name that is new loses nothing, and is spared the flushes. A source that is itself a link
  // is moved as it is.
  if (rt.found && !rf.isLink) {
    if (DosCode e = SecureReplacement(*impl_, pf, rf, rt)) return e;
  }
  MoveCache cache(*impl_, rf, rt);
  const DosCode moved = renameat(rf.dir, rf.name.c_str(), rt.dir, rt.name.c_str()) == 0
                            ? kDosOk
                            : DosCodeFromErrno(errno);
  cache.After(ExactHostName(rf.name, pf.parts.back()), ExactHostName(rt.name, pt.parts.back()));
  if (work && moved == kDosOk) impl_->workFiles.erase(WorkKey(pf));
  if (impl_->observer) {
    impl_->Announced(impl_->HostPath(pf.drive, rf));
    impl_->Announced(impl_->HostPath(pt.drive, rt));
  }
  if (moved != kDosOk || !rt.found) return moved;
  return SyncDirectory(rt.dir);
}

DosCode DosFs::GetHostFileId(std::string_view path, HostFileId* id) {
  impl_->Settle();
  ParsedPath p;
  if (DosCode e = impl_->Parse(path, currentDrive_, false, &p)) return e;
  Resolved r;
  if (DosCode e = impl_->Resolve(p, &r)) return e;
  if (r.device || r.outside) return kDosAccessDenied;
  if (!r.exists) return kDosFileNotFound;
  *id = {static_cast<uint64_t>(r.st.st_dev), static_cast<uint64_t>(r.st.st_ino)};
  return kDosOk;
}

bool DosFs::SameHostFile(std::string_view a, std::string_view b) {
  HostFileId first, second;
  return GetHostFileId(a, &first) == kDosOk && GetHostFileId(b, &second) == kDosOk &&
         first == second;
}

DosCode DosFs::GetAttributes(std::string_view path, uint8_t* attributes) {
  impl_->Settle();
  ParsedPath p;
  if (DosCode e = impl_->Parse(path, currentDrive_, false, &p)) return e;
  Resolved r;
  if (DosCode e = impl_->Resolve(p, &r)) return e;
  if (r.device) {
    *attributes = 0;
    return kDosOk;
  }
  if (r.outside) return kDosAccessDenied;
  if (!r.exists) return kDosFileNotFound;
  *attributes = r.isDir ? kAttrDirectory : kAttrArchive;
  if (!(r.st.st_mode & S_IWUSR)) *attributes |= kAttrReadOnly;
  return kDosOk;
}

}  // namespace platform
