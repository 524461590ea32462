// The installation log: an optional text file that records every change the installer makes to
// the user's disks, one line per change, a caption followed by a text. OPENLOG starts it, the end
// of the script closes it, and a failure to write stops logging without a word.
#pragma once

#include <string_view>

#include "platform/dos/dosfs.h"

namespace fileops {

// The captions, written exactly so.
inline constexpr std::string_view kLogCreatedDirectory = "Created directory: ";
inline constexpr std::string_view kLogDirectoryExists = "Directory exists: ";
inline constexpr std::string_view kLogCopiedFile = "Copied file: ";
inline constexpr std::string_view kLogExtractedFile = "Extracted file: ";
inline constexpr std::string_view kLogBackupFile = "Backup file: ";
inline constexpr std::string_view kLogModifiedFile = "Modified file: ";
inline constexpr std::string_view kLogAddedLine = "Added line: ";
inline constexpr std::string_view kLogDisableLine = "Disable line: ";

struct InstallLog {
  explicit InstallLog(platform::DosFs& d) : dos(d) {}

  platform::DosFs& dos;
  bool logOpen = false;  // LogOpen: true only while the log can be written
  int handle = -1;
};

// Creates the log file (an existing one is emptied). On success the log is open; on failure it
// is left as it was, without a message. A log already open is closed once the new one exists, so
// its entries are kept, and stays open when the new one cannot be made.
void OpenLog(InstallLog& log, std::string_view fileName);

// Writes caption, text and the line end (CR LF) when the log is open. A failed write closes
// logging for the rest of the run (no message; the file stays open). Each entry reaches the disk
// as it is written, so an installation that ends on a fatal error keeps every entry made.
void WriteLogEntry(InstallLog& log, std::string_view caption, std::string_view text);

// Closes the file if the log is open; an error is ignored.
void CloseLog(InstallLog& log);

}  // namespace fileops
