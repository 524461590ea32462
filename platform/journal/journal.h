// The journal of one installer run: every change the run makes through the DOS file layer, each
// written to the journal before the change is made, and the old content of every file it
// replaces, empties, edits or removes kept beside the journal. Enough to take the run back
// (undo.h) whenever it ended, killed included.
//
// Journals live in the user's state directory, one a run, named by the time the run started:
// $XDG_STATE_HOME/tirax-companion/RUN.journal (~/.local/state/... when XDG_STATE_HOME is unset),
// with the kept contents in RUN.kept/ beside it. The journal is made at the run's first change;
// a run that changes nothing leaves none.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/dos/dosfs.h"
#include "platform/dos/environment.h"

namespace platform::journal {

// The directory the journals are kept in, from XDG_STATE_HOME or HOME; empty when neither names
// an absolute directory.
std::string JournalDirectory(const platform::Environment& env);

// A run's name: the time it started (UTC, to the microsecond), so that names sort by time.
std::string RunName(int64_t epochMicroseconds);

class Journal : public platform::DosChangeObserver {
 public:
  // directory: where the journals are (JournalDirectory); installer: the program that runs.
  Journal(std::string directory, std::string installer);
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  ~Journal() override;

  // Told when the journal cannot be written, with the DOS code of the failure and the host path
  // that failed; the change it was to record is refused with that code when this returns.
  std::function<void(int code, const std::string& what)> onFailure;

  platform::DosCode BeforeChange(Change change, const std::string& hostPath,
                                 std::string_view dosPath) override;
  platform::DosCode BeforeDirectoryMove(const std::string& fromHost, const std::string& toHost,
                                        std::string_view fromDos) override;
  void AfterChange(const std::string& hostPath) override;
  void HostProgramStarting(const std::string& hostPath) override;

  // A host program the run starts: what it does is not in the journal, and undo says so.
  void NoteProgram(std::string_view program);
  // The run is over: complete, or stopped part-way (a quit at an error). A journal that was never
  // made stays unmade.
  void Finish(bool complete);

  bool Made() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  const std::string& Directory() const { return directory_; }
  const std::string& KeptDirectory() const { return keptDir_; }

 private:
  [[nodiscard]] platform::DosCode Open();
  void ForgetSignals();
  [[nodiscard]] platform::DosCode Append(const std::string& line, bool sync);
  [[nodiscard]] platform::DosCode Fail(platform::DosCode code, const std::string& what);
  // Records the time of the directory holding hostPath before its first change in this run.
  [[nodiscard]] platform::DosCode NoteDirectory(const std::string& hostPath);
  // Keeps what hostPath holds now under the next kept name; inPlace: it is about to be written
  // where it stands, so it is copied rather than linked.
  [[nodiscard]] platform::DosCode Keep(const std::string& hostPath, const struct stat& st,
                                       bool inPlace, std::string* kept);
  // A name recorded in this run is changed again: what it holds is not known until AfterChange.
  [[nodiscard]] platform::DosCode NoteChangingAgain(const std::string& hostPath);
  // Appends a step's record and notes its name as recorded.
  [[nodiscard]] platform::DosCode AppendStep(const std::string& hostPath, const std::string& line,
                                             bool sync);
  [[nodiscard]] platform::DosCode RecordMadeDirectory(const std::string& hostPath,
                                                      const std::string& dos);
  [[nodiscard]] platform::DosCode RecordRemovedDirectory(const std::string& hostPath,
                                                         const std::string& dos,
                                                         const struct stat& st);
  // A file to be made (st null), or one that is there to be written, moved or dropped; written:
  // its content changes where it stands or under the name it moves to.
  [[nodiscard]] platform::DosCode RecordFileChange(const std::string& hostPath,
                                                   const std::string& dos, const struct stat* st,
                                                   bool written);

  std::string directory_, installer_, run_, path_, keptDir_;
  int fd_ = -1;
  int hook_ = -1;  // marks the run stopped when a signal ends it
  platform::DosCode failed_ = platform::kDosOk;
  bool keptDirMade_ = false;
  int64_t step_ = 0;
  std::unordered_set<std::string> touched_;          // host names recorded in this run
  std::unordered_map<std::string, bool> leftKnown_;  // the journal says what each name holds
  std::unordered_set<std::string> dirs_;             // host directories timed, or made, in this run
};

}  // namespace platform::journal
