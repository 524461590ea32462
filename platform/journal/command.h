// The installer's host-side options that work on the journals: --list and --undo [RUN].
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform::journal {

// Answers --list or --undo [RUN] as the first argument and gives the status to end with; any
// other command line is the installer's own (nullopt). program: the name to speak under.
//   0 listed, or undone (files changed since the run are left alone and named)
//   1 the undo failed (the files are as they were before it), or a journal cannot be read
//   2 a usage error: an unknown run, a run that is still going on, nothing to undo
std::optional<int> JournalOption(int argc, char** argv, const std::string& program);

// Runs an installer run on the host, saying on standard error which earlier runs stopped
// part-way (runs.h): before the run when it is headless, after it when it has the terminal,
// whose screen would hide the words. The run's status.
int WithStoppedRunNotices(const std::string& program, const std::function<int()>& run);

}  // namespace platform::journal
