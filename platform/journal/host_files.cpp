/*
 * Wraps the POSIX calls for making directories, writing, flushing and copying. CopyEntry moves
 * file content through WriteAll and flushes the new file, but not the directory entry that names
 * it; a caller that needs the name to last calls SyncDirectory on the parent afterwards.
 */
#include "platform/journal/host_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform::journal {

// A trailing slash counts as a separator: "/a/b" gives "/a", but "/a/b/" gives "/a/b".
std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == 0 ? "/" : slash == std::string::npos ? "." : path.substr(0, slash);
}

int MakeDirectories(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return 0;
    errno = ENOTDIR;
    return -1;
  }
  const size_t slash = path.find_last_of('/');
  // Parents come first: for "/a/b/c" with only "/a" there, the calls go up to "/a", then make
  // "/a/b" and "/a/b/c" on the way back. slash > 0 ends the climb below the root.
  if (slash != std::string::npos && slash > 0 && MakeDirectories(path.substr(0, slash)) != 0)
    return -1;
  // Another process may make the name after the stat above, so EEXIST is no failure.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  return 0;
}

int WriteAll(int fd, const void* data, size_t count) {
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t n = write(fd, p, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    p += n;
    count -= static_cast<size_t>(n);
  }
  return 0;
}

int SyncDirectory(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int result = fsync(fd);
  // close may overwrite errno, so the value fsync left is put back after it.
  const int error = errno;
  close(fd);
  errno = error;
  return result == 0 ? 0 : -1;
}

int CopyEntry(const std::string& from, const struct stat& st, const std::string& to) {
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> target(static_cast<size_t>(st.st_size) + 1);
    // readlink adds no terminating null; n alone gives the target's length.
    const ssize_t n = readlink(from.c_str(), target.data(), target.size());
    if (n < 0) return -1;
    if (symlink(std::string(target.data(), static_cast<size_t>(n)).c_str(), to.c_str()) != 0)
      return -1;
    utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return 0;
  }
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return -1;
  // O_EXCL refuses a name already there, so the unlink on failure removes only a file made here.
  // The mode stays 0600 until the content is in.
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    const int error = errno;
    close(in);
    errno = error;
    return -1;
  }
  int result = 0;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      result = n < 0 ? -1 : 0;
      break;
    }
    if (WriteAll(out, buffer.data(), static_cast<size_t>(n)) != 0) {
      result = -1;
      break;
    }
  }
  // Times are set after the last write, which would change them, and fsync comes last so that it
  // covers mode and times too.
  if (result == 0 &&
      (fchmod(out, st.st_mode & 07777) != 0 || futimens(out, times) != 0 || fsync(out) != 0))
    result = -1;
  const int error = errno;
  close(in);
  if (close(out) != 0 && result == 0) result = -1;
  if (result != 0) {
    unlink(to.c_str());
    errno = error;
  }
  return result;
}

}  // namespace platform::journal
