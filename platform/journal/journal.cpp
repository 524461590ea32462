#include "platform/journal/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/dos/dos_errors.h"
#include "platform/dos/ending_signals.h"
#include "platform/journal/host_files.h"
#include "platform/journal/journal_format.h"

namespace platform::journal {
namespace {

using platform::DosCode;
using platform::DosCodeFromErrno;
using platform::kDosOk;

int64_t NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string Number(int64_t n) {
  return std::to_string(n);
}

// The journal a signal that ends the run marks stopped: one run a process.
int signalledJournal = -1;

// Async-signal-safe: the end line built by hand and written in one write.
void MarkStopped(int) {
  if (signalledJournal < 0) return;
  char line[40] = "E\tstopped\t";
  size_t at = 10;
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  char digits[24];
  size_t n = 0;
  for (uint64_t s = static_cast<uint64_t>(now.tv_sec); n == 0 || s > 0; s /= 10)
    digits[n++] = static_cast<char>('0' + s % 10);
  while (n > 0) line[at++] = digits[--n];
  line[at++] = '\n';
  ssize_t ignored = write(signalledJournal, line, at);
  (void)ignored;
}

}  // namespace

std::string JournalDirectory(const platform::Environment& env) {
  const auto state = env.GetHost("XDG_STATE_HOME");
  if (state && !state->empty() && state->front() == '/') return *state + "/tirax-companion";
  const auto home = env.GetHost("HOME");
  if (home && !home->empty() && home->front() == '/')
    return *home + "/.local/state/tirax-companion";
  return "";
}

std::string RunName(int64_t epochMicroseconds) {
  const time_t seconds = static_cast<time_t>(epochMicroseconds / 1000000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char name[40];
  std::snprintf(name, sizeof name, "%04d%02d%02d-%02d%02d%02d.%06lld", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<long long>(epochMicroseconds % 1000000));
  return name;
}

Journal::Journal(std::string directory, std::string installer)
    : directory_(std::move(directory)), installer_(std::move(installer)) {}

Journal::~Journal() {
  // A journal closed without Finish ends without an end line: the run shows as stopped.
  ForgetSignals();
  if (fd_ >= 0) close(fd_);
}

void Journal::ForgetSignals() {
  if (hook_ < 0) return;
  platform::ending::RemoveHook(hook_);
  hook_ = -1;
  signalledJournal = -1;
}

DosCode Journal::Fail(DosCode code, const std::string& what) {
  failed_ = code;
  if (onFailure) onFailure(code, what);
  return code;
}

DosCode Journal::Open() {
  if (directory_.empty()) return Fail(platform::kDosPathNotFound, "$XDG_STATE_HOME or $HOME");
  if (MakeDirectories(directory_) != 0) return Fail(DosCodeFromErrno(errno), directory_);
  // Two runs started in one microsecond take the next free name.
  const int64_t now = NowMicroseconds();
  for (int attempt = 0;; ++attempt) {
    run_ = RunName(now + attempt);
    path_ = directory_ + "/" + run_ + ".journal";
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ >= 0) break;
    if (errno != EEXIST || attempt == 99) return Fail(DosCodeFromErrno(errno), path_);
  }
  keptDir_ = directory_ + "/" + run_ + ".kept";
  // Held while the run goes on: --list and --undo see that it is running; a killed run lets go.
  flock(fd_, LOCK_EX | LOCK_NB);
  const std::string header =
      FormatRecord(kHeader, {kFormatVersion, run_, installer_, Number(now / 1000000),
                             Number(static_cast<int64_t>(getpid()))});
  if (DosCode e = Append(header, true)) return Fail(e, path_);
  if (SyncDirectory(directory_) != 0) return Fail(DosCodeFromErrno(errno), directory_);
  signalledJournal = fd_;
  hook_ = platform::ending::AddHook(MarkStopped);
  return kDosOk;
}

DosCode Journal::Append(const std::string& line, bool sync) {
  if (WriteAll(fd_, line.data(), line.size()) != 0) return DosCodeFromErrno(errno);
  if (sync && fdatasync(fd_) != 0) return DosCodeFromErrno(errno);
  return kDosOk;
}

DosCode Journal::NoteDirectory(const std::string& hostPath) {
  const std::string dir = ParentOf(hostPath);
  if (!dirs_.insert(dir).second) return kDosOk;
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kDosOk;
  const std::string line =
      FormatRecord(kDirTime, {Number(++step_), dir, Number(StateOf(st).mtimeNs)});
  if (DosCode e = Append(line, false)) return Fail(e, path_);
  return kDosOk;
}

DosCode Journal::Keep(const std::string& hostPath, const struct stat& st, bool inPlace,
                      std::string* kept) {
  if (!keptDirMade_) {
    if (mkdir(keptDir_.c_str(), 0700) != 0 && errno != EEXIST)
      return Fail(DosCodeFromErrno(errno), keptDir_);
    keptDirMade_ = true;
  }
  char name[24];
  std::snprintf(name, sizeof name, "%06lld", static_cast<long long>(step_));
  *kept = name;
  const std::string target = keptDir_ + "/" + name;
  // A name that goes away leaves its file whole: a second link keeps it at no cost. A file about
  // to be written where it stands, one with other names of its own (written through them, the
  // kept content would change), or a store on another file system needs a copy.
  bool linked = false;
  if (S_ISLNK(st.st_mode) || (!inPlace && st.st_nlink == 1)) {
    if (link(hostPath.c_str(), target.c_str()) == 0) {
      linked = true;
    } else if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != ENOTSUP) {
      return Fail(DosCodeFromErrno(errno), target);
    }
  }
  if (!linked && CopyEntry(hostPath, st, target) != 0) return Fail(DosCodeFromErrno(errno), target);
  if (SyncDirectory(keptDir_) != 0) return Fail(DosCodeFromErrno(errno), keptDir_);
  return kDosOk;
}

DosCode Journal::BeforeChange(Change change, const std::string& hostPath,
                              std::string_view dosPath) {
  if (failed_) return Fail(failed_, path_);
  if (fd_ < 0) {
    if (DosCode e = Open()) return e;
  }
  if (touched_.count(hostPath)) return NoteChangingAgain(hostPath);
  struct stat st;
  const bool exists = lstat(hostPath.c_str(), &st) == 0;
  const std::string dos(dosPath);
  switch (change) {
    case Change::kMakeDirectory:
      if (exists) return kDosOk;  // the layer refuses it: nothing changes
      return RecordMadeDirectory(hostPath, dos);
    case Change::kRemoveDirectory:
      if (!exists || !S_ISDIR(st.st_mode)) return kDosOk;
      return RecordRemovedDirectory(hostPath, dos, st);
    case Change::kWriteFile:
    case Change::kDropName:
    case Change::kMoveName:
      if (exists && S_ISDIR(st.st_mode)) return kDosOk;  // not a file: the layer refuses it
      return RecordFileChange(hostPath, dos, exists ? &st : nullptr, change != Change::kDropName);
  }
  return kDosOk;
}

DosCode Journal::NoteChangingAgain(const std::string& hostPath) {
  // What the last change left is no longer what the name will hold, should the run end now.
  const auto known = leftKnown_.find(hostPath);
  if (known == leftKnown_.end() || !known->second) return kDosOk;
  known->second = false;
  if (DosCode e = Append(FormatRecord(kChanging, {hostPath}), false)) return Fail(e, path_);
  return kDosOk;
}

DosCode Journal::AppendStep(const std::string& hostPath, const std::string& line, bool sync) {
  if (DosCode e = Append(line, sync)) return Fail(e, path_);
  touched_.insert(hostPath);
  return kDosOk;
}

DosCode Journal::RecordMadeDirectory(const std::string& hostPath, const std::string& dos) {
  if (DosCode e = NoteDirectory(hostPath)) return e;
  const std::string line = FormatRecord(kMadeDir, {Number(++step_), dos, hostPath});
  dirs_.insert(hostPath);
  return AppendStep(hostPath, line, false);
}

DosCode Journal::RecordRemovedDirectory(const std::string& hostPath, const std::string& dos,
                                        const struct stat& st) {
  if (DosCode e = NoteDirectory(hostPath)) return e;
  return AppendStep(hostPath,
                    FormatRecord(kRemovedDir, {Number(++step_), dos, hostPath, Number(st.st_mode),
                                               Number(StateOf(st).mtimeNs)}),
                    false);
}

DosCode Journal::RecordFileChange(const std::string& hostPath, const std::string& dos,
                                  const struct stat* st, bool written) {
  if (DosCode e = NoteDirectory(hostPath)) return e;
  ++step_;
  if (st == nullptr)
    return AppendStep(hostPath, FormatRecord(kNewFile, {Number(step_), dos, hostPath}), false);
  std::string kept;
  // A file written where it stands, or one that moves on to be written under another name, is
  // copied; one whose name merely goes keeps its file whole, and a link does.
  if (DosCode e = Keep(hostPath, *st, written, &kept)) return e;
  const FileState was = StateOf(*st);
  const std::string line =
      FormatRecord(kKeptFile, {Number(step_), dos, hostPath, kept, Number(was.size),
                               Number(was.mtimeNs), Number(was.mode)});
  // Old content is at stake: its record reaches the disk before the change does.
  return AppendStep(hostPath, line, true);
}

DosCode Journal::BeforeDirectoryMove(const std::string& fromHost, const std::string& toHost,
                                     std::string_view fromDos) {
  if (failed_) return Fail(failed_, path_);
  if (fd_ < 0) {
    if (DosCode e = Open()) return e;
  }
  if (DosCode e = NoteDirectory(fromHost)) return e;
  if (DosCode e = NoteDirectory(toHost)) return e;
  const std::string line =
      FormatRecord(kMovedDir, {Number(++step_), std::string(fromDos), fromHost, toHost});
  if (DosCode e = Append(line, false)) return Fail(e, path_);
  return kDosOk;
}

void Journal::AfterChange(const std::string& hostPath) {
  if (fd_ < 0 || failed_ || !touched_.count(hostPath)) return;
  struct stat st;
  std::string line;
  if (lstat(hostPath.c_str(), &st) != 0) {
    line = FormatRecord(kGone, {hostPath});
  } else if (S_ISDIR(st.st_mode)) {
    return;
  } else {
    const FileState left = StateOf(st);
    line =
        FormatRecord(kLeft, {hostPath, Number(left.size), Number(left.mtimeNs), Number(left.mode)});
  }
  if (DosCode e = Append(line, false)) {
    static_cast<void>(Fail(e, path_));  // kept in failed_: the next change is refused with it
    return;
  }
  leftKnown_[hostPath] = true;
}

void Journal::HostProgramStarting(const std::string& hostPath) {
  NoteProgram(hostPath);
}

void Journal::NoteProgram(std::string_view program) {
  if (failed_) return;
  if (fd_ < 0 && Open() != kDosOk) return;
  // Kept in failed_: the next change is refused with it.
  if (DosCode e = Append(FormatRecord(kProgram, {program}), false))
    static_cast<void>(Fail(e, path_));
}

void Journal::Finish(bool complete) {
  ForgetSignals();
  if (fd_ < 0) return;
  // A journal the end cannot reach reads as a run that stopped part-way: the cautious reading.
  static_cast<void>(Append(
      FormatRecord(kEnd, {complete ? "complete" : "stopped", Number(NowMicroseconds() / 1000000)}),
      true));
  close(fd_);
  fd_ = -1;
}

}  // namespace platform::journal
