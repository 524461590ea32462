/*
 * Turns the installer's journal options into exit statuses. JournalOption looks at the first
 * argument alone, finds the journal directory and hands over to List or Undo, which each read the
 * runs afresh from it. WithStoppedRunNotices wraps an ordinary run instead and passes that run's
 * status through unchanged.
 */
#include "platform/journal/command.h"

#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/dos/environment.h"
#include "platform/journal/journal.h"
#include "platform/journal/runs.h"
#include "platform/journal/undo.h"

namespace platform::journal {
namespace {

int List(const std::string& directory) {
  ListRuns(ReadRuns(directory), stdout);
  std::printf("journals: %s\n", directory.c_str());
  return 0;
}

int Undo(const std::string& directory, const std::string& program, const char* wanted) {
  std::vector<Run> runs = ReadRuns(directory);
  const Run* chosen = nullptr;
  // A run may be named by any prefix that fits one run alone. With runs 20300101-x and 20300102-x,
  // "20300102" picks the second, while "203001" counts two matches and is refused. An exact name
  // ends the search with matches back at 1, whatever prefixes were counted before it.
  if (wanted) {
    const std::string_view name = wanted;
    int matches = 0;
    for (const Run& run : runs) {
      if (run.name == name) {
        chosen = &run;
        matches = 1;
        break;
      }
      if (run.name.starts_with(name)) {
        chosen = &run;
        ++matches;
      }
    }
    if (matches != 1) {
      std::fprintf(stderr, "%s: %s run %s in %s (%s --list shows them)\n", program.c_str(),
                   matches == 0 ? "no" : "more than one", wanted, directory.c_str(),
                   program.c_str());
      return 2;
    }
  } else {
    // Without a name, the search goes from the back of the list to the nearest run not yet undone.
    // chosen points into runs, so the vector must not change until UndoRun returns.
    for (auto run = runs.rbegin(); run != runs.rend() && !chosen; ++run)
      if (!run->undone) chosen = &*run;
    if (!chosen) {
      std::fprintf(stderr, "%s: no run to undo in %s\n", program.c_str(), directory.c_str());
      return 2;
    }
  }
  UndoHost host;
  switch (UndoRun(*chosen, host, stdout, stderr)) {
    case UndoResult::kUndone:
    case UndoResult::kAlreadyUndone:
      return 0;
    case UndoResult::kRunning:
      return 2;
    case UndoResult::kFailed:
      return 1;
  }
  return 1;
}

}  // namespace

int WithStoppedRunNotices(const std::string& program, const std::function<int()>& run) {
  const platform::Environment env = platform::Environment::FromHost();
  const auto keys = env.GetHost("DOS_KEYS");
  // A non-empty DOS_KEYS makes the run count as headless even at a terminal, and so does
  // redirecting either standard input or standard output.
  const bool terminal = (!keys || keys->empty()) && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  // Gathered before run() in both cases, so a journal this run makes cannot show up among the
  // notices.
  const std::vector<std::string> notices = StoppedRunNotices(JournalDirectory(env), program);
  if (!terminal)
    for (const std::string& line : notices) std::fprintf(stderr, "%s\n", line.c_str());
  const int status = run();
  if (terminal)
    for (const std::string& line : notices) std::fprintf(stderr, "%s\n", line.c_str());
  return status;
}

std::optional<int> JournalOption(int argc, char** argv, const std::string& program) {
  if (argc < 2) return std::nullopt;
  const std::string_view option = argv[1];
  if (option != "--list" && option != "--undo") return std::nullopt;
  const std::string directory = JournalDirectory(platform::Environment::FromHost());
  if (directory.empty()) {
    std::fprintf(stderr, "%s: neither XDG_STATE_HOME nor HOME names a directory: no journals\n",
                 program.c_str());
    return 2;
  }
  if (option == "--list") {
    if (argc > 2) {
      std::fprintf(stderr, "%s: --list takes no run\n", program.c_str());
      return 2;
    }
    return List(directory);
  }
  if (argc > 3) {
    std::fprintf(stderr, "%s: --undo takes one run at most\n", program.c_str());
    return 2;
  }
  return Undo(directory, program, argc == 3 ? argv[2] : nullptr);
}

}  // namespace platform::journal
