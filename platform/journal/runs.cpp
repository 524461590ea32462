/*
 * Turns journals back into Run values, lists them, and reports runs that stopped part-way. ReadRun
 * passes each whole line through ParseRecord to the entry of kRecordReaders for its kind, then
 * works out state, destination and file count once all lines are in. Records take effect in file
 * order, so a later one about the same name overrides an earlier one. StoppedRunNotices looks at
 * the end of each journal first and reads whole only those not settled there, then appends a mark
 * so that the same run is not reported again.
 */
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

namespace platform::journal {
namespace {

constexpr std::string_view kJournalSuffix = ".journal";

std::string DirectoryOf(std::string_view dosPath) {
  const size_t cut = dosPath.find_last_of('\\');
  // A path without a backslash comes back unchanged, so a run that touched no file gets an empty
  // destination.
  if (cut == std::string_view::npos) return std::string(dosPath);
  return std::string(dosPath.substr(0, cut == 2 ? 3 : cut));  // C:\X -> C:\, C:\D\X -> C:\D
}

// Whether the run that writes the journal still holds it.
bool Held(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A refused shared lock means that another open file holds an exclusive one. The kernel drops
  // such a lock when its holder ends, however it ends, so a killed run does not look like a
  // running one. Any other error counts as not held.
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

// The three numbers say which fields hold size, time and mode: 4, 5, 6 for a K record, 1, 2, 3 for
// an A record. The fields are indexed unchecked, so the caller relies on the minimum count in
// kRecordReaders.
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
  // readdir gives names in no useful order. They begin with the date and time of the run, so
  // sorting them as text puts the oldest first.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Whether the end of a journal already says the run is over for a notice: complete, undone, or
// noticed. Those lines stand at the end, so that a start need not read every journal whole.
bool SettledByItsEnd(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A journal that cannot be opened counts as settled and is passed over. An empty one gives false
  // further down and is left for ReadRun to refuse.
  if (fd < 0) return true;
  char tail[4096];
  const off_t size = lseek(fd, 0, SEEK_END);
  // A journal of 10000 bytes is read from 5904 on, one of 300 bytes from its start.
  const off_t from = size > static_cast<off_t>(sizeof tail) ? size - sizeof tail : 0;
  const ssize_t n = pread(fd, tail, sizeof tail, from);
  close(fd);
  if (n <= 0) return false;
  const std::string_view text(tail, static_cast<size_t>(n));
  // Each mark includes the line feed before it, so it matches only at the start of a line. An end
  // of "stopped" is not among them, because such a run still needs its notice.
  for (const char* mark : {"\nE\tcomplete\t", "\nX\t", "\nS\t"})
    if (text.find(mark) != std::string_view::npos) return true;
  return false;
}

// A run as its journal's name gives it: the name, and the kept contents' directory beside it.
Run NamedRun(const std::string& journalPath) {
  Run run;
  run.path = journalPath;
  const size_t slash = journalPath.find_last_of('/');
  // Without a slash, npos + 1 wraps round to 0 and the whole path is taken as the name.
  std::string base = journalPath.substr(slash + 1);
  if (base.size() > kJournalSuffix.size()) base.resize(base.size() - kJournalSuffix.size());
  run.name = base;
  run.keptDir = journalPath.substr(0, slash + 1) + base + ".kept";
  return run;
}

// What reading a journal gathers, the run and what its destination is found from.
struct Reading {
  Run& run;
  bool header = false;
  std::string firstDirectory, firstFile;
};

void AddStep(const Record& r, Reading& in, std::string to, std::string kept, FileState was) {
  // The kinds that come here all begin with step, DOS path and host path. A T record has no DOS
  // path, so its reader builds the step itself.
  const auto& f = r.fields;
  in.run.steps.push_back({r.kind, ToInt(f[0]), f[1], f[2], std::move(to), std::move(kept), was});
}

FileState DirectoryWas(int64_t mode, int64_t mtimeNs) {
  FileState was;
  was.exists = true;
  was.mode = static_cast<uint32_t>(mode);
  was.mtimeNs = mtimeNs;
  return was;
}

// How each kind of record is read: the fields it needs at least (a record with fewer is
// skipped, a header with fewer is no journal) and what it adds to the run.
struct RecordReader {
  char kind;
  size_t fields;
  void (*read)(const Record& r, Reading& in);
};

constexpr RecordReader kRecordReaders[] = {
    {kHeader, 5,
     [](const Record& r, Reading& in) {
       in.header = true;
       in.run.installer = r.fields[2];
       in.run.started = ToInt(r.fields[3]);
     }},
    {kNewFile, 3,
     [](const Record& r, Reading& in) {
       AddStep(r, in, "", "", {});
       if (in.firstFile.empty()) in.firstFile = r.fields[1];
     }},
    {kMadeDir, 3,
     [](const Record& r, Reading& in) {
       AddStep(r, in, "", "", {});
       if (in.firstDirectory.empty()) in.firstDirectory = r.fields[1];
     }},
    {kKeptFile, 7,
     [](const Record& r, Reading& in) {
       AddStep(r, in, "", r.fields[3], StateFrom(r.fields, 4, 5, 6));
       if (in.firstFile.empty()) in.firstFile = r.fields[1];
     }},
    {kRemovedDir, 5,
     [](const Record& r, Reading& in) {
       AddStep(r, in, "", "", DirectoryWas(ToInt(r.fields[3]), ToInt(r.fields[4])));
     }},
    {kMovedDir, 4, [](const Record& r, Reading& in) { AddStep(r, in, r.fields[3], "", {}); }},
    {kDirTime, 3,
     [](const Record& r, Reading& in) {
       // No DOS path: step, host path, time.
       in.run.steps.push_back({r.kind, ToInt(r.fields[0]), "", r.fields[1], "", "",
                               DirectoryWas(0, ToInt(r.fields[2]))});
     }},
    {kLeft, 4,
     [](const Record& r, Reading& in) { in.run.left[r.fields[0]] = StateFrom(r.fields, 1, 2, 3); }},
    {kGone, 1, [](const Record& r, Reading& in) { in.run.left[r.fields[0]] = FileState{}; }},
    {kChanging, 1, [](const Record& r, Reading& in) { in.run.left.erase(r.fields[0]); }},
    {kProgram, 1, [](const Record& r, Reading& in) { in.run.programs.push_back(r.fields[0]); }},
    {kEnd, 1,
     [](const Record& r, Reading& in) {
       // Anything but "complete" counts as stopped.
       in.run.state = r.fields[0] == "complete" ? Run::State::kComplete : Run::State::kStopped;
     }},
    {kUndone, 0, [](const Record&, Reading& in) { in.run.undone = true; }},
    {kNoticed, 0, [](const Record&, Reading& in) { in.run.noticed = true; }},
};

const RecordReader* ReaderOf(char kind) {
  for (const RecordReader& reader : kRecordReaders)
    if (reader.kind == kind) return &reader;
  return nullptr;
}

// The files the run made or changed.
int FilesOf(const Run& run) {
  int files = 0;
  for (const Step& s : run.steps) {
    // This counts steps, not names. A new file whose state is not known, for want of an A or G
    // record, still counts.
    if (s.kind != kNewFile && s.kind != kKeptFile) continue;
    const auto left = run.left.find(s.host);
    // A work file that became another name, or a file made and removed again, is no file of the
    // installation.
    if (s.kind == kNewFile && left != run.left.end() && !left->second.exists) continue;
    ++files;
  }
  return files;
}

}  // namespace

// False when the file cannot be opened or has no full header. By then the run may be partly
// filled, so it is of use only when this returns true.
bool ReadRun(const std::string& journalPath, Run* run) {
  std::ifstream in(journalPath, std::ios::binary);
  if (!in) return false;
  *run = NamedRun(journalPath);
  Reading reading{*run, false, {}, {}};
  std::string line;
  Record r;
  while (std::getline(in, line)) {
    if (in.eof()) break;  // a line without its line feed was cut short: not a record
    if (!ParseRecord(line, &r)) continue;
    const RecordReader* reader = ReaderOf(r.kind);
    if (reader == nullptr) continue;
    if (r.fields.size() < reader->fields) {
      if (r.kind == kHeader) return false;
      continue;
    }
    reader->read(r, reading);
  }
  if (!reading.header) {
    errno = EINVAL;
    return false;
  }
  // A live run has no end line yet and reads just like a killed one, so only the lock tells them
  // apart. It is tried after the loop, when no "complete" can follow.
  if (run->state == Run::State::kStopped && Held(journalPath)) run->state = Run::State::kRunning;
  run->destination =
      !reading.firstDirectory.empty() ? reading.firstDirectory : DirectoryOf(reading.firstFile);
  run->files = FilesOf(*run);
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
  // Without O_CREAT a journal that has been removed is not made anew with no header.
  const int fd = open(journalPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, line.data(), line.size()) == 0 && fdatasync(fd) == 0;
  // close may change errno, and the caller should see the error of the write or sync.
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
    // The next start finds this mark at the journal's end and says nothing. If it cannot be
    // written, the notice simply comes again.
    AppendRecord(run.path, FormatRecord(kNoticed, {std::to_string(time(nullptr))}));
  }
  return notices;
}

}  // namespace platform::journal
