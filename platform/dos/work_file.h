// A file written beside the file it is to become, and put in that file's place only once it is
// whole: the way every program here writes a file the user may already have. A file that does not
// exist yet is written with no name at all (DosFs::CreateUnnamed) and named when whole, so nothing
// of it is ever left behind. Otherwise the work name is one that did not exist yet
// (DosFs::CreateWorkFile), so the work file never replaces or removes a file it did not make; one
// that is not committed is removed, also when a signal ends the program meanwhile
// (ending_signals.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos/dosfs.h"

namespace platform {

class WorkFile {
 public:
  explicit WorkFile(DosFs& dos) : dos_(dos) {}
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  ~WorkFile() { Discard(); }

  // Creates the work file for destination (in its directory, with its extension unless stem
  // brings one; stem gives the first name tried). 0 or the code of the failure.
  [[nodiscard]] DosCode Create(std::string_view destination, std::string_view stem);
  bool IsOpen() const { return handle_ >= 0; }
  int Handle() const { return handle_; }
  // The work file's DOS path; the destination's while the work file has no name of its own.
  const std::string& Path() const { return unnamed_ ? destination_ : path_; }
  const std::string& Destination() const { return destination_; }

  // Writes all of the bytes; a short write is a full disk (101).
  [[nodiscard]] DosCode Write(const void* data, size_t count);
  // Closes the work file and puts it in the destination's place (DosFs::ReplaceFile). On any
  // failure the work file is removed and the destination is as it was; 0 or the failing code.
  [[nodiscard]] DosCode Commit();
  // As Commit, but only where no file has the destination's name (DosFs::Rename): one that took
  // the name meanwhile is kept, and the code is that of the refused rename.
  [[nodiscard]] DosCode CommitAsNew();
  // Closes and removes an uncommitted work file (errors ignored).
  void Discard();

 private:
  [[nodiscard]] DosCode PutInPlace(bool replace);
  [[nodiscard]] DosCode NameInPlace(bool replace);
  [[nodiscard]] DosCode ReplaceThroughNamedCopy();

  DosFs& dos_;
  std::string destination_;
  std::string stem_;
  std::string path_;  // empty while the file has no name of its own (unnamed_)
  int handle_ = -1;
  int remembered_ = -1;  // its token with the ending signals' handler
  bool unnamed_ = false;  // made by DosFs::CreateUnnamed: named only when put in place
};

// Gives the file open as `to` the date and time of the one open as `from`, where both allow it. A
// copy that cannot take its source's date is still the whole copy: nothing is told.
void CopyDateTime(DosFs& dos, int from, int to);

}  // namespace platform
