// Taking a run back: what it made is removed, what it replaced, edited or removed is put back
// byte for byte with its dates and permissions, the directories it made are removed when empty,
// in the reverse order of the run. A file changed since the run is left as it is and named.
// Either every step is done or, when one fails, those done are reversed and the files are as
// they were before; a killed undo is finished by the next one.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/journal/runs.h"

namespace platform::journal {

// The host calls undo makes, one place for all of them, so that a test can make the n-th fail.
class UndoHost {
 public:
  int64_t failCall = -1;        // counted from 1; -1: none fails
  bool exitAtFailCall = false;  // the process ends there at once, as if killed
  int64_t calls = 0;

  int Lstat(const std::string& path, struct stat* st);  // ENOENT is an answer, not a failure
  int Rename(const std::string& from, const std::string& to);
  int Unlink(const std::string& path);
  int Rmdir(const std::string& path);
  int Mkdir(const std::string& path, mode_t mode);
  int SetTime(const std::string& path, int64_t mtimeNs);
  int Copy(const std::string& from, const struct stat& st, const std::string& to);
  int Append(const std::string& journalPath, const std::string& line);

 private:
  bool Fails();
};

enum class UndoResult {
  kUndone,         // every step done (files changed since the run left alone and named)
  kAlreadyUndone,  // nothing to do
  kRunning,        // the run still goes on
  kFailed,         // a step failed: the files are as they were before (or, said so, part-way)
};

// Takes run back, saying on out what it did and left alone, and on err why it failed.
UndoResult UndoRun(const Run& run, UndoHost& host, std::FILE* out, std::FILE* err);

}  // namespace platform::journal
