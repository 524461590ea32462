#include "platform/journal/runs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/bios/cp437.h"
#include "platform/journal/host_files.h"

namespace journal {
namespace {

constexpr std::string_view kJournalSuffix = ".journal";

std::string DirectoryOf(std::string_view dosPath) {
  const size_t cut = dosPath.find_last_of('\\');
  if (cut == std::string_view::npos) return std::string(dosPath);
  return std::string(dosPath.substr(0, cut == 2 ? 3 : cut));  // C:\X -> C:\, C:\D\X -> C:\D
}

// Whether the run that writes the journal still holds it.
bool Held(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

FileState StateFrom(const std::vector<std::string>& f, size_t size, size_t mtime, size_t mode) {
  FileState s;
  s.exists = true;
  s.size = ToInt(f[size]);
  s.mtimeNs = ToInt(f[mtime]);
  s.mode = static_cast<uint32_t>(ToInt(f[mode]));
  return s;
}

// The journals in the directory, oldest first.
std::vector<std::string> JournalPaths(const std::string& directory) {
  std::vector<std::string> paths;
  if (DIR* d = opendir(directory.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > kJournalSuffix.size() && name.ends_with(kJournalSuffix))
        paths.push_back(directory + "/" + name);
    }
    closedir(d);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Whether the end of a journal already says the run is over for a notice: complete, undone, or
// noticed. Those lines stand at the end, so that a start need not read every journal whole.
bool SettledByItsEnd(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char tail[4096];
  const off_t size = lseek(fd, 0, SEEK_END);
  const off_t from = size > static_cast<off_t>(sizeof tail) ? size - sizeof tail : 0;
  const ssize_t n = pread(fd, tail, sizeof tail, from);
  close(fd);
  if (n <= 0) return false;
  const std::string_view text(tail, static_cast<size_t>(n));
  for (const char* mark : {"\nE\tcomplete\t", "\nX\t", "\nS\t"})
    if (text.find(mark) != std::string_view::npos) return true;
  return false;
}

}  // namespace

bool ReadRun(const std::string& journalPath, Run* run) {
  std::ifstream in(journalPath, std::ios::binary);
  if (!in) return false;
  *run = Run();
  run->path = journalPath;
  const size_t slash = journalPath.find_last_of('/');
  std::string base = journalPath.substr(slash + 1);
  if (base.size() > kJournalSuffix.size()) base.resize(base.size() - kJournalSuffix.size());
  run->name = base;
  run->keptDir = journalPath.substr(0, slash + 1) + base + ".kept";
  std::string line;
  Record r;
  bool header = false;
  std::string firstDirectory, firstFile;
  while (std::getline(in, line)) {
    if (in.eof()) break;  // a line without its line feed was cut short: not a record
    if (!ParseRecord(line, &r)) continue;
    const auto& f = r.fields;
    auto need = [&](size_t n) { return f.size() >= n; };
    switch (r.kind) {
      case kHeader:
        if (!need(5)) return false;
        header = true;
        run->installer = f[2];
        run->started = ToInt(f[3]);
        break;
      case kNewFile:
      case kMadeDir:
        if (need(3)) {
          run->steps.push_back({r.kind, ToInt(f[0]), f[1], f[2], "", "", {}});
          if (r.kind == kMadeDir && firstDirectory.empty()) firstDirectory = f[1];
          if (r.kind == kNewFile && firstFile.empty()) firstFile = f[1];
        }
        break;
      case kKeptFile:
        if (need(7)) {
          run->steps.push_back({r.kind, ToInt(f[0]), f[1], f[2], "", f[3], StateFrom(f, 4, 5, 6)});
          if (firstFile.empty()) firstFile = f[1];
        }
        break;
      case kRemovedDir:
        if (need(5)) {
          FileState was;
          was.exists = true;
          was.mode = static_cast<uint32_t>(ToInt(f[3]));
          was.mtimeNs = ToInt(f[4]);
          run->steps.push_back({r.kind, ToInt(f[0]), f[1], f[2], "", "", was});
        }
        break;
      case kMovedDir:
        if (need(4)) run->steps.push_back({r.kind, ToInt(f[0]), f[1], f[2], f[3], "", {}});
        break;
      case kDirTime:
        if (need(3)) {
          FileState was;
          was.exists = true;
          was.mtimeNs = ToInt(f[2]);
          run->steps.push_back({r.kind, ToInt(f[0]), "", f[1], "", "", was});
        }
        break;
      case kLeft:
        if (need(4)) run->left[f[0]] = StateFrom(f, 1, 2, 3);
        break;
      case kGone:
        if (need(1)) run->left[f[0]] = FileState{};
        break;
      case kChanging:
        if (need(1)) run->left.erase(f[0]);
        break;
      case kProgram:
        if (need(1)) run->programs.push_back(f[0]);
        break;
      case kEnd:
        if (need(1)) run->state = f[0] == "complete" ? Run::State::kComplete : Run::State::kStopped;
        break;
      case kUndone:
        run->undone = true;
        break;
      case kNoticed:
        run->noticed = true;
        break;
      default:
        break;
    }
  }
  if (!header) {
    errno = EINVAL;
    return false;
  }
  if (run->state == Run::State::kStopped && Held(journalPath)) run->state = Run::State::kRunning;
  run->destination = !firstDirectory.empty() ? firstDirectory : DirectoryOf(firstFile);
  for (const Step& s : run->steps) {
    if (s.kind != kNewFile && s.kind != kKeptFile) continue;
    const auto left = run->left.find(s.host);
    // A work file that became another name, or a file made and removed again, is no file of the
    // installation.
    if (s.kind == kNewFile && left != run->left.end() && !left->second.exists) continue;
    ++run->files;
  }
  return true;
}

std::vector<Run> ReadRuns(const std::string& directory) {
  std::vector<Run> runs;
  for (const std::string& path : JournalPaths(directory)) {
    Run run;
    if (ReadRun(path, &run)) runs.push_back(std::move(run));
  }
  return runs;
}

std::string StartText(const Run& run) {
  const time_t t = static_cast<time_t>(run.started);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

const char* StateText(Run::State state) {
  switch (state) {
    case Run::State::kRunning:
      return "running";
    case Run::State::kComplete:
      return "complete";
    case Run::State::kStopped:
      return "stopped";
  }
  return "";
}

void ListRuns(const std::vector<Run>& runs, std::FILE* out) {
  if (runs.empty()) {
    std::fprintf(out, "no runs\n");
    return;
  }
  std::fprintf(out, "%-22s  %-19s  %-8s  %-6s  %5s  %-20s  %s\n", "RUN", "STARTED", "STATE",
               "UNDONE", "FILES", "DESTINATION", "INSTALLER");
  for (const Run& run : runs) {
    const std::string destination =
        run.destination.empty() ? "-" : platform::Cp437TextToUtf8(run.destination);
    std::fprintf(out, "%-22s  %-19s  %-8s  %-6s  %5d  %-20s  %s\n", run.name.c_str(),
                 StartText(run).c_str(), StateText(run.state), run.undone ? "yes" : "no", run.files,
                 destination.c_str(), run.installer.c_str());
  }
}

bool AppendRecord(const std::string& journalPath, const std::string& line) {
  const int fd = open(journalPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, line.data(), line.size()) == 0 && fdatasync(fd) == 0;
  const int error = errno;
  if (close(fd) != 0) ok = false;
  errno = error;
  return ok;
}

std::vector<std::string> StoppedRunNotices(const std::string& directory,
                                           const std::string& program) {
  std::vector<std::string> notices;
  if (directory.empty()) return notices;
  for (const std::string& path : JournalPaths(directory)) {
    Run run;
    if (SettledByItsEnd(path) || !ReadRun(path, &run)) continue;
    if (run.state != Run::State::kStopped || run.undone || run.noticed) continue;
    const std::string where =
        run.destination.empty() ? "" : " to " + platform::Cp437TextToUtf8(run.destination);
    notices.push_back(program + ": a run" + where + " stopped part-way (run " + run.name +
                      ", started " + StartText(run) + "); '" + program + " --undo " + run.name +
                      "' takes it back");
    AppendRecord(run.path, FormatRecord(kNoticed, {std::to_string(time(nullptr))}));
  }
  return notices;
}

}  // namespace journal
