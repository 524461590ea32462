// A built program run as a user runs it, for the end-to-end tests: started directly, without a
// shell in between (no quoting, whatever the paths hold), with its arguments as given, the test's
// environment with settings added or replaced, in a directory of the test's choosing, standard
// input from /dev/null (or a text given), and standard output and error caught.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::fake {

struct HostRunOptions {
  std::string directory;                   // where it starts; empty: the test's own
  std::map<std::string, std::string> env;  // settings added to the environment or replacing it
  std::vector<std::string> unset;          // variables taken out of the environment
  std::optional<std::string> input = {};   // standard input; unset: /dev/null
  bool unsetDosSettings = false;           // every DOS_ setting taken out, as on a fresh account
  int timeLimitSeconds = 0;                // ended (SIGKILL) past this; 0: waited for however long
};

struct HostRun {
  int status = -1;        // its exit status; -1 when it could not start or did not end by itself
  bool timedOut = false;  // ended because it ran past the time limit
  std::string out;        // what it wrote to standard output
  std::string err;        // and to standard error
};

HostRun RunHostProgram(const std::string& program, const std::vector<std::string>& args,
                       const HostRunOptions& options = {});

// A file of the build tree (TIRAX_BINARY_DIR, as the tests are run with).
std::string BuiltFile(const std::string& relative);

// The screens of a headless dump, each from its "--- screen" line up to the next.
std::vector<std::string> DumpScreens(const std::string& dump);

}  // namespace platform::fake
