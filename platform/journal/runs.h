// The runs the journals describe, read back: for --list, --undo and the notice of a stopped run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/journal/journal_format.h"

namespace platform::journal {

// One recorded step of a run (a line with a step number).
struct Step {
  char kind = 0;
  int64_t number = 0;
  std::string dos;   // DOS path, CP437 (empty for directory times)
  std::string host;  // host path
  std::string to;    // a moved directory's new host path
  std::string kept;  // kept content's name in the run's kept directory
  FileState was;     // what a kept file, or a removed directory, was
};

struct Run {
  enum class State { kRunning, kComplete, kStopped };
  std::string name, path, keptDir;
  std::string installer;
  int64_t started = 0;  // seconds since 1970
  State state = State::kStopped;
  bool undone = false, noticed = false;
  std::string destination;  // DOS directory, CP437
  int files = 0;            // files made or changed, work files left out
  std::vector<std::string> programs;
  std::vector<Step> steps;
  // What the run's last change left under each host name (exists false: nothing).
  std::unordered_map<std::string, FileState> left;
};

// Reads one journal; false (errno set) when it cannot be read or is not a journal.
bool ReadRun(const std::string& journalPath, Run* run);
// The runs in the directory, oldest first; those that cannot be read are left out.
std::vector<Run> ReadRuns(const std::string& directory);

// Local time of a run's start, "2026-12-21 07:08:08".
std::string StartText(const Run& run);
const char* StateText(Run::State state);

// --list: one line a run, oldest first, under a heading; "no runs" when there are none.
void ListRuns(const std::vector<Run>& runs, std::FILE* out);

// For each run that stopped part-way, is not undone and was not noticed before: a line saying
// where it went and how to take it back (program: the name to say it under). Each is noted in
// its run's journal, so that it is said once.
std::vector<std::string> StoppedRunNotices(const std::string& directory,
                                           const std::string& program);

// Appends one record to a journal and flushes it; false (errno set) on failure.
bool AppendRecord(const std::string& journalPath, const std::string& line);

}  // namespace platform::journal
