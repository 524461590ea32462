// The Linux conventions every program of ours keeps on its command line: --help prints the usage
// on standard output and ends with 0, --version the version; a host tool given an option it does
// not know says so in one line, shows the usage on standard error and ends with 2.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct ProgramUsage {
  std::string_view name;      // as installed: "lzwpack"
  std::string_view synopsis;  // the lines after "usage: ", each starting with the name
  std::string_view details;   // what follows the synopsis; may be empty
};

// The full text --help prints.
std::string UsageText(const ProgramUsage& usage);

// Writes "NAME: MESSAGE" and the usage to standard error; returns 2, the status to end with.
int UsageError(const ProgramUsage& usage, std::string_view message);

// A host tool: --help or --version as the first argument is answered here and gives the status
// to end with; any other command line is the tool's own (nullopt).
std::optional<int> HostToolOption(int argc, char** argv, const ProgramUsage& usage);

// A host tool reading short options with getopt(3), its option string starting with ':': run this
// first, so that a --long option (which getopt would take apart letter by letter) is refused by
// its name, and give GetoptError what getopt returned for an option it refused.
std::optional<int> RefuseLongOptions(int argc, char** argv, const ProgramUsage& usage);
int GetoptError(const ProgramUsage& usage, int result, int option);

// A DOS program keeps its DOS command line; only --help or --version as the one argument is
// answered here. The usage adds the host settings, headless runs and how to quit.
std::optional<int> DosProgramOption(int argc, char** argv, const ProgramUsage& usage);

}  // namespace platform
