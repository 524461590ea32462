// Host files for the host tools (the archive packer and unpacker, the script assembler, the demo
// data and screen writers): whole-file reads, block reads and writes that retry after signals and
// short writes, and new files that replace their target only once complete.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// The whole file; false with `error` set (the path and the system's reason) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// A host file open for reading, closed with its holder.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Opens `path` (closing what was open); false with errno set.
  bool Open(const std::string& path);
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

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
  // Gives the file its usual permissions and closes it, still under its temporary name; false
  // with errno set. Release then hands that name on: the file is no longer this object's.
  bool Close();
  std::string Release();

 private:
  int fd_ = -1;
  bool executable_ = false;
  std::string path_;
};

// Finished work files put in place together: one flush of the file system for all of them, then
// their renames, then one flush of the directory. A crash or a kill at any moment leaves each
// target as it was or new and whole, as a PendingFile's Commit does, at the cost of two flushes a
// batch in place of three a file. Files not yet committed are removed when it is destroyed.
class PendingBatch {
 public:
  PendingBatch() = default;
  PendingBatch(const PendingBatch&) = delete;
  PendingBatch& operator=(const PendingBatch&) = delete;
  ~PendingBatch() { Discard(); }

  // Takes a written file to go to `target` (in one directory with the batch's other targets) at
  // the next Commit; false with errno set when it cannot be closed (the file is removed).
  bool Add(PendingFile& file, const std::string& target, bool replace);
  std::size_t Size() const { return files_.size(); }
  // Flushes the files' data, then renames each over its target. A rename that fails is told to
  // `refused` (target, errno) and its work file removed; the others go ahead. False with `error`
  // set when the flush before the renames or the directory's flush after them failed (nothing
  // is renamed when the first one fails).
  bool Commit(const std::function<void(const std::string& target, int error)>& refused,
              std::string& error);
  void Discard();

 private:
  struct Entry {
    std::string work;
    std::string target;
    bool replace;
  };
  std::vector<Entry> files_;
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

}  // namespace tools
