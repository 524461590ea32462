#include "install/fileops/install_log.h"

#include <string>

namespace fileops {

void OpenLog(InstallLog& log, std::string_view fileName) {
  int handle = -1;
  if (log.dos.Create(fileName, &handle) != platform::kDosOk) return;
  // The log is kept as far as it goes: a line that does not go in ends it quietly, and so does a
  // failing close.
  if (log.logOpen) static_cast<void>(log.dos.Close(log.handle));
  log.handle = handle;
  log.logOpen = true;
}

void WriteLogEntry(InstallLog& log, std::string_view caption, std::string_view text) {
  if (!log.logOpen) return;
  // One write per line; logging stops at the first line that does not go in whole.
  std::string line;
  line.reserve(caption.size() + text.size() + 2);
  line.append(caption).append(text).append("\r\n");
  size_t done = 0;
  if (log.dos.Write(log.handle, line.data(), line.size(), &done) != platform::kDosOk ||
      done != line.size())
    log.logOpen = false;
}

void CloseLog(InstallLog& log) {
  if (!log.logOpen) return;
  static_cast<void>(log.dos.Close(log.handle));  // as far as it went, as OpenLog says
  log.logOpen = false;
  log.handle = -1;
}

}  // namespace fileops
