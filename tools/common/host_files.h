// Host files for the host tools (the archive packer and unpacker, the script assembler, the demo
// data and screen writers): whole-file reads, block reads and writes that retry after signals and
// short writes, and new files that replace their target only once complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hostfiles {

// The whole file; false with `error` set (the path and the system's reason) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Up to `size` bytes from `fd`: the number read, 0 at the end, -1 on an error (errno set).
int ReadBlock(int fd, uint8_t* buffer, int size);

// All `size` bytes to `fd`; false on an error (errno set).
bool WriteAll(int fd, const uint8_t* bytes, std::size_t size);

// A file being written under a temporary name in the directory of its target. Commit gives it the
// usual permissions, flushes it to the disk and renames it over the target, then flushes the
// directory, so that a power loss leaves the old file or the new one, never an empty one.
// Otherwise it is removed when destroyed: a failed write never leaves a half-written file in place
// of a good one.
class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() { Discard(); }

  // Creates the temporary file in `directory`; false with `error` set on failure.
  bool Create(const std::string& directory, std::string& error);
  int Fd() const { return fd_; }
  // The finished file is a program: executable where it may be read.
  void MakeExecutable() { executable_ = true; }
  // Closes the file and renames it to `target`; false with `error` set (the file is removed).
  // With `replace` false an existing `target` (also a link) is left alone and the commit fails
  // with EEXIST.
  bool Commit(const std::string& target, std::string& error, bool replace = true);
  void Discard();

 private:
  int fd_ = -1;
  bool executable_ = false;
  std::string path_;
};

// `bytes` as the whole of `path`, through a PendingFile beside it: the old file stays as it was
// unless the new one is complete. False with `error` set (the path and the system's reason).
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error,
                    bool executable = false);

// Flushes a directory's entries to the disk; false on an error (errno set).
bool SyncDirectory(const std::string& directory);

// The directory part of a host path ("." when there is none).
std::string DirectoryOf(const std::string& path);
// The last component of a host path, trailing slashes ignored.
std::string BareName(const std::string& path);

}  // namespace hostfiles
