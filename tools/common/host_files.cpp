/*
 * Reads whole files into memory and puts new files in place so that a reader of the target name
 * sees either the old content or the complete new one. Content is first written to a work file
 * beside its target, then given its final permissions, flushed and renamed. A single file goes
 * through Create, writes to its descriptor and Commit; many files are closed into a batch that
 * shares one flush and one directory sync. Failures come back as false, with errno or an error
 * text giving the cause.
 */
#include "tools/common/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tools {

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

bool InputFile::Open(const std::string& path) {
  // An object can be opened again: the earlier descriptor is closed first, and a failed open
  // leaves a negative one, which the destructor skips.
  if (fd_ >= 0) close(fd_);
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd_ >= 0;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  bytes.clear();
  InputFile file;
  if (!file.Open(path)) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  uint8_t buffer[65536];
  for (;;) {
    const int got = ReadBlock(file.Fd(), buffer, sizeof buffer);
    if (got < 0) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return true;
}

int ReadBlock(int fd, uint8_t* buffer, int size) {
  for (;;) {
    const ssize_t got = read(fd, buffer, static_cast<std::size_t>(size));
    // A read may return fewer bytes than asked for; only 0 means the end, so ReadWholeFile loops
    // until it gets 0.
    if (got >= 0) return static_cast<int>(got);
    if (errno != EINTR) return -1;
  }
}

bool WriteAll(int fd, const uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only part of the buffer: if 4096 of 10000 bytes go out, the next turn offers
    // the remaining 5904.
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool PendingFile::Create(const std::string& directory, std::string& error) {
  Discard();
  std::string pattern = directory + "/.work-XXXXXX";
  // mkostemp replaces the X's in the pattern itself, so the real name can be taken only
  // afterwards. The work file shares the target's directory because rename can't cross file
  // systems.
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error = directory + ": " + std::strerror(errno);
    return false;
  }
  path_ = pattern;
  return true;
}

namespace {

// Renames without replacing: the kernel's no-replace rename, or a hard link where the file system
// lacks it (a link never replaces either).
int RenameNoReplace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors mean that the flag is unsupported. Others, such as EEXIST for a taken
  // name, go straight to the caller.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (link(from, to) != 0) return -1;
  return unlink(from);
}

}  // namespace

bool PendingFile::Close() {
  // mkstemp makes the file private; a finished file gets what any new file would.
  const mode_t mask = umask(0);
  // The mask can be read only by setting it, so this second call puts it back.
  umask(mask);
  // With a mask of 022 this gives 0644, or 0755 for an executable.
  const mode_t mode = executable_ ? 0777 : 0666;
  const bool closed = fchmod(fd_, mode & ~mask) == 0;
  const int saved = errno;
  const bool done = close(fd_) == 0 && closed;
  fd_ = -1;
  // The close may have overwritten errno, so the cause of the failed fchmod is put back.
  if (!closed) errno = saved;
  return done;
}

std::string PendingFile::Release() {
  // With the path emptied, Discard no longer unlinks the work file; removing or renaming it is now
  // up to the caller.
  std::string path = std::move(path_);
  path_.clear();
  return path;
}

bool PendingFile::Commit(const std::string& target, std::string& error, bool replace) {
  // The data must reach the disk before the rename, or a crash could leave the target name on an
  // incomplete file.
  const bool written = fsync(fd_) == 0 && Close();
  const bool renamed = written && (replace ? rename(path_.c_str(), target.c_str())
                                           : RenameNoReplace(path_.c_str(), target.c_str())) == 0;
  if (!renamed) {
    const int saved = errno;
    error = target + ": " + std::strerror(saved);
    Discard();
    errno = saved;
    return false;
  }
  path_.clear();
  // The rename itself lasts through a crash only once the directory is synced. A false from here
  // comes with the new file already in place.
  if (!SyncDirectory(DirectoryOf(target))) {
    error = target + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  const int saved = errno;
  close(fd);
  errno = saved;
  return synced;
}

bool PendingBatch::Add(PendingFile& file, const std::string& target, bool replace) {
  if (!file.Close()) {
    const int saved = errno;
    file.Discard();
    errno = saved;
    return false;
  }
  // Nothing has been flushed yet; the batch's Commit does that for all its files.
  files_.push_back({file.Release(), target, replace});
  return true;
}

bool PendingBatch::Commit(const std::function<void(const std::string&, int)>& refused,
                          std::string& error) {
  if (files_.empty()) return true;
  // Only the first target's directory is opened and synced, so all targets of a batch must lie in
  // the same one.
  const std::string directory = DirectoryOf(files_.front().target);
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = directory + ": " + std::strerror(errno);
    Discard();
    return false;
  }
  // One flush of the whole file system writes every work file's data at once; flushing each file
  // makes the journal commit once a file, which is where the time went.
  if (syncfs(fd) != 0) {
    error = directory + ": " + std::strerror(errno);
    close(fd);
    Discard();
    return false;
  }
  for (const Entry& entry : files_) {
    const int put = entry.replace ? rename(entry.work.c_str(), entry.target.c_str())
                                  : RenameNoReplace(entry.work.c_str(), entry.target.c_str());
    if (put != 0) {
      const int saved = errno;
      unlink(entry.work.c_str());
      // A refused target doesn't stop the others or make the result false; the callback is the
      // only report of it.
      refused(entry.target, saved);
    }
  }
  files_.clear();
  const bool synced = fsync(fd) == 0;
  if (!synced) error = directory + ": " + std::strerror(errno);
  close(fd);
  return synced;
}

void PendingBatch::Discard() {
  for (const Entry& entry : files_) unlink(entry.work.c_str());
  files_.clear();
}

void PendingFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!path_.empty()) unlink(path_.c_str());
  path_.clear();
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error,
                    bool executable) {
  PendingFile file;
  if (!file.Create(DirectoryOf(path), error)) return false;
  if (executable) file.MakeExecutable();
  if (!WriteAll(file.Fd(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
    error = path + ": " + std::strerror(errno);
    return false;  // the work file goes with `file`
  }
  return file.Commit(path, error);
}

std::string DirectoryOf(const std::string& path) {
  // "a/b.txt" gives "a", "b.txt" gives "." and "/b.txt" gives "/".
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BareName(const std::string& path) {
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  // "/usr/lib/" has become "/usr/lib" here and gives "lib"; "/" alone gives an empty name.
  const std::size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace tools
