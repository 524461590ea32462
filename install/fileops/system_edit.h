// Edits of the user's system files (CONFIG.SYS, AUTOEXEC.BAT): lines added at the top and the
// bottom, lines matching a pattern switched off behind a prefix, a directory added to the search
// path. The edited text goes to a temporary file first and replaces the target only when it is
// complete, so a failed edit leaves the target as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "install/fileops/context.h"

namespace fileops {

// Lines of edited files hold at most this many characters; the rest of a longer line is dropped.
constexpr size_t kEditLineLimit = 255;
// At most this many top lines, bottom lines and disable patterns in one block; more are ignored.
constexpr size_t kEditSlots = 4;
// The temporary file, in the target's directory; when that name is taken (a file of the user's,
// one left by an edit that was cut off, the target itself), a further name FMODT001.X2X ...
inline constexpr std::string_view kEditTempName = "FMODTEMP.X2X";

// The settings one edit block collects.
struct EditSettings {
  std::vector<std::string> topLines;
  std::vector<std::string> bottomLines;
  std::vector<std::string> disablePatterns;  // upper-cased, blanks kept
  std::string disablePrefix;
  std::string pathAddition;
  std::string targetFile;
  std::string backupName;
};

// One line of the installation log: caption and text.
struct EditLogEntry {
  std::string caption;
  std::string text;
  bool operator==(const EditLogEntry&) const = default;
};

// The lines of a text file as the edit reads them: a line ends at CR (an LF right after it
// belongs to the line end) or at a lone LF; a line keeps its first 255 characters; reading stops
// at an end-of-file character (1Ah).
std::vector<std::string> SplitTextLines(std::string_view content);

// The line upper-cased, without its blanks, with one blank appended to mark its end.
std::string MatchKey(std::string_view line);

// One line of the target edited: its patterns and path addition applied; the log entries of the
// disabled line are appended to log.
std::string EditLine(const EditSettings& settings, std::string line,
                     std::vector<EditLogEntry>* log);

// The edited lines of a file: top lines, every line with its patterns and path addition applied,
// bottom lines. The log entries of the additions and disabled lines are appended to log in the
// order the edit makes them.
std::vector<std::string> EditLines(const EditSettings& settings,
                                   const std::vector<std::string>& lines,
                                   std::vector<EditLogEntry>* log);

// The target path split as the edit uses it: directory part (up to and including the last
// backslash or the drive's colon; empty for the current directory) and name with extension.
struct EditPaths {
  std::string directory;
  std::string name;
  std::string Target() const { return directory + name; }
  std::string Temp() const { return directory + std::string(kEditTempName); }
};
EditPaths SplitEditTarget(std::string_view targetFile);

// Carries out the edit an EDITFILE block collected: the backup first (when one is named), then the
// edited text written whole to the temporary file and put in place, then the log entries. A
// failure is reported with its code; retry tries again, quit ends the installation.
void EditFile(Context& files, const EditSettings& settings);

}  // namespace fileops
