// Edits arbitrary system files: whatever the file holds, the edit reads it as lines of at most 255
// characters, changes them, and writes lines that read back as exactly what it wrote.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "install/fileops/system_edit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  fileops::EditSettings settings;
  settings.topLines = {"FILES=30"};
  settings.bottomLines = {"SET TIRAX=C:\\TIRAX"};
  settings.disablePatterns = {"ANSI.SYS ", "EMM", "PATH"};
  settings.disablePrefix = std::string(200, 'R');  // long enough to reach the line limit
  settings.pathAddition = "C:\\TIRAX";

  const std::vector<std::string> lines = fileops::SplitTextLines(content);
  std::vector<fileops::EditLogEntry> log;
  const std::vector<std::string> edited = fileops::EditLines(settings, lines, &log);
  if (edited.size() != lines.size() + 2) std::abort();
  std::string written;
  for (const std::string& line : edited) {
    if (line.size() > fileops::kEditLineLimit) std::abort();
    if (line.find_first_of("\r\n\x1A") != std::string::npos) std::abort();
    written += line + "\r\n";
  }
  if (fileops::SplitTextLines(written) != edited) std::abort();
  if (log.size() < 2 || log.size() > 2 + lines.size() * settings.disablePatterns.size())
    std::abort();
  return 0;
}
