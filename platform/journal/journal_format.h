// The journal's lines: one record a line, a kind letter and tab-separated fields, host paths
// escaped so that any name fits on one line. Written by the journal as a run changes files, read
// back by --list and --undo.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace platform::journal {

// What each kind of line records (fields after the letter).
enum Kind : char {
  kHeader = 'H',      // format version, run, installer, start (seconds since 1970), pid
  kNewFile = 'N',     // step, DOS path, host path: a file (or name) that was not there
  kKeptFile = 'K',    // step, DOS path, host path, kept name, size, mtime ns, mode: the file
                      // that was there, its content kept under the kept name
  kMadeDir = 'D',     // step, DOS path, host path: a directory made
  kRemovedDir = 'R',  // step, DOS path, host path, mode, mtime ns: a directory removed
  kMovedDir = 'M',    // step, DOS path, from host path, to host path: a directory renamed
  kDirTime = 'T',     // step, host path, mtime ns: a directory's time before the run changed it
  kLeft = 'A',        // host path, size, mtime ns, mode: what a change left under the name
  kGone = 'G',        // host path: a change left nothing under the name
  kChanging = 'W',    // host path: changed again, what it holds not known until the next A/G
  kProgram = 'P',     // program: a host program the run started
  kEnd = 'E',         // "complete" or "stopped", time
  kUndone = 'X',      // time: the run was taken back
  kNoticed = 'S',     // time: the stopped run was reported at a start
};

inline constexpr std::string_view kFormatVersion = "1";

// One line, ended by a line feed.
std::string FormatRecord(Kind kind, std::initializer_list<std::string_view> fields);

struct Record {
  char kind = 0;
  std::vector<std::string> fields;
};
// A line without its line feed; false for one that is not a record (a cut last line).
bool ParseRecord(std::string_view line, Record* record);

// What a name held, as far as the journal compares it: kind and permissions, size, mtime.
struct FileState {
  bool exists = false;
  uint32_t mode = 0;  // st_mode: type and permission bits
  int64_t size = 0;
  int64_t mtimeNs = 0;
  bool operator==(const FileState&) const = default;
};
FileState StateOf(const struct stat& st);

int64_t ToInt(std::string_view text);  // 0 for text that is not a number

}  // namespace platform::journal
