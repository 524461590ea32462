#include "platform/journal/undo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/bios/cp437.h"
#include "platform/journal/host_files.h"
#include "platform/journal/journal_format.h"

namespace platform::journal {

bool UndoHost::Fails() {
  if (++calls != failCall) return false;
  if (exitAtFailCall) _exit(137);
  errno = EIO;
  return true;
}

int UndoHost::Lstat(const std::string& path, struct stat* st) {
  if (Fails()) return -1;
  return lstat(path.c_str(), st);
}

int UndoHost::Rename(const std::string& from, const std::string& to) {
  if (Fails()) return -1;
  return rename(from.c_str(), to.c_str());
}

int UndoHost::Unlink(const std::string& path) {
  if (Fails()) return -1;
  return unlink(path.c_str());
}

int UndoHost::Rmdir(const std::string& path) {
  if (Fails()) return -1;
  return rmdir(path.c_str());
}

int UndoHost::Mkdir(const std::string& path, mode_t mode) {
  if (Fails()) return -1;
  if (mkdir(path.c_str(), mode) != 0) return -1;
  return chmod(path.c_str(), mode);  // the mode as it was, whatever the umask
}

int UndoHost::SetTime(const std::string& path, int64_t mtimeNs) {
  if (Fails()) return -1;
  const struct timespec times[2] = {
      {0, UTIME_OMIT},
      {static_cast<time_t>(mtimeNs / 1000000000), static_cast<long>(mtimeNs % 1000000000)}};
  return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

int UndoHost::Copy(const std::string& from, const struct stat& st, const std::string& to) {
  if (Fails()) return -1;
  return CopyEntry(from, st, to);
}

int UndoHost::Append(const std::string& journalPath, const std::string& line) {
  if (Fails()) return -1;
  return AppendRecord(journalPath, line) ? 0 : -1;
}

namespace {

bool Matches(const struct stat& st, const FileState& state) {
  return state.exists && StateOf(st) == state;
}

// What the user reads for a name: the host path, with the DOS path the run knew it by.
std::string Shown(const Step& step) {
  if (step.dos.empty()) return step.host;
  return step.host + " (" + platform::Cp437TextToUtf8(step.dos) + ")";
}

class Undoing {
 public:
  Undoing(const Run& run, UndoHost& host) : run_(run), host_(host) {
    for (const Step& step : run.steps)
      if (step.kind == kMadeDir) made_.insert(step.host);
  }
  Undoing(const Undoing&) = delete;

  // 0, or -1 with the failing name in failed_ and errno set.
  int Apply() {
    for (auto step = run_.steps.rbegin(); step != run_.steps.rend(); ++step) {
      if (Do(*step) != 0) return -1;
    }
    return SetTimes();
  }

  // Reverses what Apply did, last first; false when one of them failed too.
  bool Reverse() {
    bool ok = true;
    for (auto it = inverse_.rbegin(); it != inverse_.rend(); ++it)
      if ((*it)() != 0) ok = false;
    inverse_.clear();
    return ok;
  }

  // Removes what the undo moved aside and the kept contents it put back by copying; what cannot
  // be removed is named. Safe to repeat: a finished undo run again finds nothing left.
  // Kept contents that are back under their names already (an undo stopped before it removed
  // them): those of files left alone stay.
  void FindRestored() {
    for (const Step& step : run_.steps) {
      if (step.kind != kKeptFile) continue;
      const std::string kept = run_.keptDir + "/" + step.kept;
      struct stat keptSt, now;
      if (lstat(kept.c_str(), &keptSt) != 0 || lstat(step.host.c_str(), &now) != 0) continue;
      if ((now.st_dev == keptSt.st_dev && now.st_ino == keptSt.st_ino) || StateOf(now) == step.was)
        consumed_.push_back(kept);
    }
  }

  // True when it found any.
  bool Clean(std::FILE* out) {
    bool found = false;
    for (const Step& step : run_.steps) {
      if (step.kind != kNewFile && step.kind != kKeptFile) continue;
      for (const std::string& name : {KeptAside(step), HiddenAside(step), NewCopy(step)}) {
        struct stat st;
        if (lstat(name.c_str(), &st) != 0) continue;
        found = true;
        if (host_.Unlink(name) != 0)
          std::fprintf(out, "could not remove %s: %s\n", name.c_str(), std::strerror(errno));
      }
    }
    for (const std::string& name : consumed_) {
      if (host_.Unlink(name) != 0 && errno != ENOENT)
        std::fprintf(out, "could not remove %s: %s\n", name.c_str(), std::strerror(errno));
    }
    return found;
  }

  // Only once it is empty: kept contents of files left alone stay. Last of all, so that an undo
  // stopped before its end is known by the directory.
  void RemoveKeptDir() { rmdir(run_.keptDir.c_str()); }

  // The directories' times before the run, for an undo that has only its leftovers to clear
  // (their going changes the directories they are in).
  void NoteTimes() {
    for (const Step& step : run_.steps)
      if (step.kind == kDirTime || step.kind == kRemovedDir)
        times_.emplace_back(step.host, step.was.mtimeNs);
  }

  // Sets the directories' times back again, after Clean changed what they hold.
  int SetTimes() {
    for (const auto& entry : times_) {
      const std::string& path = entry.first;
      const int64_t mtimeNs = entry.second;
      struct stat st;
      if (host_.Lstat(path, &st) != 0) {
        if (errno == ENOENT) continue;
        return Failed(path);
      }
      if (!S_ISDIR(st.st_mode) || StateOf(st).mtimeNs == mtimeNs) continue;
      const int64_t now = StateOf(st).mtimeNs;
      if (host_.SetTime(path, mtimeNs) != 0) return Failed(path);
      inverse_.push_back([this, path = path, now] { return host_.SetTime(path, now); });
    }
    return 0;
  }

  std::vector<std::string> leftAlone, notes;
  std::string failed;

 private:
  int Failed(const std::string& path) {
    failed = path;
    return -1;
  }

  // Where a name the run left is moved while the undo goes on: the kept directory when it is on
  // the name's file system, else a hidden name beside it that DOS does not show.
  std::string Aside(const Step& step) {
    return DeviceOf(ParentOf(step.host)) == keptDevice_ ? KeptAside(step) : HiddenAside(step);
  }
  std::string KeptAside(const Step& step) const {
    return run_.keptDir + "/undo-" + std::to_string(step.number);
  }
  // Beside the name, in the nearest directory the run did not make: the undo removes those.
  std::string HiddenAside(const Step& step) const {
    std::string dir = ParentOf(step.host);
    while (made_.count(dir) && dir != "/") dir = ParentOf(dir);
    return dir + "/.tirax-undo-" + run_.name + "-" + std::to_string(step.number);
  }
  std::string NewCopy(const Step& step) const {
    return ParentOf(step.host) + "/.tirax-undo-" + run_.name + "-" + std::to_string(step.number) +
           ".new";
  }

  // Moves the name aside, to be put back if the undo fails.
  int MoveAside(const Step& step) {
    const std::string aside = Aside(step);
    if (host_.Rename(step.host, aside) != 0) return Failed(step.host);
    inverse_.push_back([this, aside, host = step.host] { return host_.Rename(aside, host); });
    return 0;
  }

  int Lstat(const std::string& path, struct stat* st, bool* exists) {
    if (host_.Lstat(path, st) == 0) {
      *exists = true;
      return 0;
    }
    *exists = false;
    return errno == ENOENT ? 0 : Failed(path);
  }

  int Do(const Step& step) {
    switch (step.kind) {
      case kNewFile:
        return UndoNewFile(step);
      case kKeptFile:
        return UndoKeptFile(step);
      case kMadeDir:
        return UndoMadeDir(step);
      case kRemovedDir:
        return UndoRemovedDir(step);
      case kMovedDir:
        return UndoMovedDir(step);
      case kDirTime:
        times_.emplace_back(step.host, step.was.mtimeNs);
        return 0;
      default:
        return 0;
    }
  }

  // A file the run made goes aside, unless it holds something else now.
  int UndoNewFile(const Step& step) {
    struct stat now;
    bool there = false;
    if (Lstat(step.host, &now, &there) != 0) return -1;
    if (!there) return 0;
    const auto left = run_.left.find(step.host);
    // No record of what the change left: the run was stopped while it made the file.
    const bool ours = left == run_.left.end() ? S_ISREG(now.st_mode) || S_ISLNK(now.st_mode)
                                              : Matches(now, left->second);
    if (!ours) {
      leftAlone.push_back(Shown(step));
      return 0;
    }
    return MoveAside(step);
  }

  // A file the run changed gets its kept content back, unless it holds something else now.
  int UndoKeptFile(const Step& step) {
    const std::string kept = run_.keptDir + "/" + step.kept;
    struct stat keptSt, now;
    bool keptThere = false, there = false;
    if (Lstat(kept, &keptSt, &keptThere) != 0) return -1;
    if (!keptThere) return 0;  // put back by an earlier undo
    if (Lstat(step.host, &now, &there) != 0) return -1;
    if (there && now.st_dev == keptSt.st_dev && now.st_ino == keptSt.st_ino) {
      consumed_.push_back(kept);  // the change never happened: the file is the old one
      return 0;
    }
    if (there && !HoldsWhatTheRunLeft(step, now)) {
      if (StateOf(now) == step.was) {
        consumed_.push_back(kept);  // put back by a copy before an undo was stopped
        return 0;
      }
      leftAlone.push_back(Shown(step) + "; its old content is in " + kept);
      return 0;
    }
    return PutBack(step, kept, keptSt, there);
  }

  // Whether a name that holds something still holds what the run left there (a directory never:
  // the run left files).
  bool HoldsWhatTheRunLeft(const Step& step, const struct stat& now) const {
    if (S_ISDIR(now.st_mode)) return false;
    const auto left = run_.left.find(step.host);
    return left == run_.left.end() || Matches(now, left->second);
  }

  // The kept content goes back under its name, what the name holds aside; from another file
  // system by a copy made beside the name first.
  int PutBack(const Step& step, const std::string& kept, const struct stat& keptSt, bool there) {
    std::string source = kept;
    if (keptSt.st_dev != DeviceOf(ParentOf(step.host))) {
      source = NewCopy(step);
      if (host_.Unlink(source) != 0 && errno != ENOENT) return Failed(source);
      if (host_.Copy(kept, keptSt, source) != 0) return Failed(source);
      inverse_.push_back([this, source] { return host_.Unlink(source); });
      consumed_.push_back(kept);
    }
    if (there && MoveAside(step) != 0) return -1;
    if (host_.Rename(source, step.host) != 0) return Failed(step.host);
    inverse_.push_back([this, source, host = step.host] { return host_.Rename(host, source); });
    return 0;
  }

  // A directory the run made goes, when it is empty; its mode and time are noted to make it again.
  int UndoMadeDir(const Step& step) {
    struct stat now;
    bool there = false;
    if (Lstat(step.host, &now, &there) != 0) return -1;
    if (!there || !S_ISDIR(now.st_mode)) return 0;
    if (host_.Rmdir(step.host) != 0) {
      if (errno == ENOTEMPTY || errno == EEXIST) {
        notes.push_back("not empty, left in place: " + Shown(step));
        return 0;
      }
      return Failed(step.host);
    }
    const mode_t mode = now.st_mode & 07777;
    const int64_t mtime = StateOf(now).mtimeNs;
    inverse_.push_back([this, mode, mtime, host = step.host] {
      return host_.Mkdir(host, mode) == 0 ? host_.SetTime(host, mtime) : -1;
    });
    return 0;
  }

  // A directory the run removed is made again, with its mode; its time is set once it is full.
  int UndoRemovedDir(const Step& step) {
    struct stat now;
    bool there = false;
    if (Lstat(step.host, &now, &there) != 0) return -1;
    if (there) {
      if (!S_ISDIR(now.st_mode))
        leftAlone.push_back(Shown(step));
      else
        times_.emplace_back(step.host, step.was.mtimeNs);  // made by an undo stopped early
      return 0;
    }
    if (host_.Mkdir(step.host, step.was.mode & 07777) != 0) return Failed(step.host);
    inverse_.push_back([this, host = step.host] { return host_.Rmdir(host); });
    times_.emplace_back(step.host, step.was.mtimeNs);
    return 0;
  }

  // A directory the run renamed gets its old name back, when that is free.
  int UndoMovedDir(const Step& step) {
    struct stat now, to{};  // neither name there: left alone, as a directory changed since
    bool there = false, toThere = false;
    if (Lstat(step.to, &to, &toThere) != 0 || Lstat(step.host, &now, &there) != 0) return -1;
    if (there && !toThere) return 0;
    if (there || !S_ISDIR(to.st_mode)) {
      leftAlone.push_back(Shown(step));
      return 0;
    }
    if (host_.Rename(step.to, step.host) != 0) return Failed(step.to);
    inverse_.push_back([this, from = step.host, to = step.to] { return host_.Rename(from, to); });
    return 0;
  }

  // The file system a directory is on, asked once a directory.
  dev_t DeviceOf(const std::string& dir) {
    const auto known = devices_.find(dir);
    if (known != devices_.end()) return known->second;
    struct stat st;
    const dev_t device = stat(dir.c_str(), &st) == 0 ? st.st_dev : static_cast<dev_t>(-1);
    devices_.emplace(dir, device);
    return device;
  }

  const Run& run_;
  UndoHost& host_;
  std::vector<std::function<int()>> inverse_;
  std::vector<std::pair<std::string, int64_t>> times_;
  std::vector<std::string> consumed_;  // kept contents no longer needed once the undo is done
  std::unordered_map<std::string, dev_t> devices_;
  std::unordered_set<std::string> made_;  // the directories the run made
  dev_t keptDevice_ = DeviceOf(run_.keptDir);
};

}  // namespace

UndoResult UndoRun(const Run& run, UndoHost& host, std::FILE* out, std::FILE* err) {
  if (run.undone) {
    // An undo stopped after it noted the run undone may have left names of its own behind.
    Undoing leftovers(run, host);
    leftovers.FindRestored();
    struct stat kept;
    const bool ended = lstat(run.keptDir.c_str(), &kept) != 0;
    // Clearing the leftovers, or the end the undo did not reach, sets the directories' times.
    if (leftovers.Clean(out) || !ended) {
      leftovers.NoteTimes();
      leftovers.SetTimes();
    }
    leftovers.RemoveKeptDir();
    std::fprintf(out, "run %s is undone already\n", run.name.c_str());
    return UndoResult::kAlreadyUndone;
  }
  // Held for the whole undo: the run itself, or a second undo, cannot go on beside it.
  const int lock = open(run.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
    if (lock >= 0) close(lock);
    std::fprintf(err, "run %s is still going on (or being undone): nothing was changed\n",
                 run.name.c_str());
    return UndoResult::kRunning;
  }
  // The names the undo moves aside go where the kept contents are, on their file system.
  mkdir(run.keptDir.c_str(), 0700);
  Undoing undoing(run, host);
  int result = undoing.Apply();
  if (result == 0 &&
      host.Append(run.path, FormatRecord(kUndone, {std::to_string(time(nullptr))})) != 0) {
    undoing.failed = run.path;
    result = -1;
  }
  if (result != 0) {
    const int error = errno;
    const bool reversed = undoing.Reverse();
    std::fprintf(err, "cannot undo run %s: %s: %s; %s\n", run.name.c_str(), undoing.failed.c_str(),
                 std::strerror(error),
                 reversed ? "the files are as they were before the undo"
                          : "it is undone part-way: --undo again finishes it");
    close(lock);
    return UndoResult::kFailed;
  }
  undoing.Clean(out);
  undoing.SetTimes();
  undoing.RemoveKeptDir();
  close(lock);
  std::fprintf(out, "run %s (started %s) is undone\n", run.name.c_str(), StartText(run).c_str());
  for (const std::string& name : undoing.leftAlone)
    std::fprintf(out, "left alone, changed since the run: %s\n", name.c_str());
  for (const std::string& note : undoing.notes) std::fprintf(out, "%s\n", note.c_str());
  for (const std::string& program : run.programs)
    std::fprintf(out, "the run started %s: what it changed is not in the journal\n",
                 program.c_str());
  return UndoResult::kUndone;
}

}  // namespace platform::journal
