// The host file work the journal and its undo share. Each returns 0, or -1 with errno set.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace platform::journal {

// The directory a host path is in ("/" for a name at the root, "." for one without a slash).
std::string ParentOf(const std::string& path);
// Makes the directory and every missing one above it (mode 0700 for those it makes).
int MakeDirectories(const std::string& path);
// Writes all of the bytes, through interruptions and short writes.
int WriteAll(int fd, const void* data, size_t count);
// Flushes a directory's entries to the disk.
int SyncDirectory(const std::string& path);
// Copies the file or link at from (whose lstat is st) to the new name to: its bytes, or the
// link's target, with its permissions and times; flushed to the disk before it returns.
int CopyEntry(const std::string& from, const struct stat& st, const std::string& to);

}  // namespace platform::journal
