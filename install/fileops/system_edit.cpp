#include "install/fileops/system_edit.h"

#include "install/console/screen.h"
#include "install/fileops/file_copy.h"
#include "install/fileops/install_log.h"

namespace fileops {
namespace {

std::string Cut(std::string text) {
  if (text.size() > kEditLineLimit) text.resize(kEditLineLimit);
  return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

using platform::DosFs;

// The whole of an open file; 0 or the code of the read that failed.
int ReadAll(DosFs& dos, int handle, std::string* content) {
  char buffer[2048];
  for (;;) {
    size_t got = 0;
    if (int e = dos.Read(handle, buffer, sizeof buffer, &got)) return e;
    if (got == 0) return platform::kDosOk;
    content->append(buffer, got);
  }
}

// Writes the lines, each ended by CR LF; 0 or the code of the first failure (a short write is a
// full disk).
int WriteLines(DosFs& dos, int handle, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::string text = line + "\r\n";
    size_t done = 0;
    if (int e = dos.Write(handle, text.data(), text.size(), &done)) return e;
    if (done != text.size()) return platform::kDosDiskWrite;
  }
  return platform::kDosOk;
}

// One attempt at writing the edited text into the temporary file. 0 when it is complete and the
// edited lines and their log entries are set; otherwise the failing code and the path it
// concerns, with the temporary file removed and the target untouched. Ends the installation where
// the edit's own failures do (no temporary file; a target that cannot be opened and no retry).
int WriteEditedTemp(Context& files, const EditSettings& s, const EditPaths& paths,
                    std::vector<EditLogEntry>* entries, std::string* failedPath) {
  DosFs& dos = files.dos;
  const std::string temp = paths.Temp();
  int out = -1;
  if (dos.Create(temp, &out) != platform::kDosOk) {
    files.errors.Show(platform::kDosAccessDenied, temp);
    files.errors.Quit();
  }
  int in = -1;
  while (dos.Open(paths.Target(), platform::DosAccess::kRead, &in) != platform::kDosOk) {
    if (files.errors.Show(platform::kDosFileNotFound, paths.name) != console::ChoiceRetry) {
      dos.Close(out);
      dos.Delete(temp);
      files.errors.Quit();
    }
  }
  std::string content;
  int failure = ReadAll(dos, in, &content);
  dos.Close(in);
  *failedPath = paths.Target();
  if (failure == platform::kDosOk) {
    entries->clear();
    failure = WriteLines(dos, out, EditLines(s, SplitTextLines(content), entries));
    *failedPath = temp;
  }
  // A close that fails may have lost what the last writes held.
  const int closed = dos.Close(out);
  if (failure == platform::kDosOk) failure = closed;
  if (failure != platform::kDosOk) dos.Delete(temp);
  return failure;
}

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view content) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // characters since the last line end
  for (size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (c == '\x1A') break;
    if (c == '\r' || c == '\n') {
      // A lone LF ends a line too: a file written on the host would otherwise be read as one
      // long line and lose everything past its 255th character.
      if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
      open = false;
      continue;
    }
    open = true;
    if (line.size() < kEditLineLimit) line += c;
  }
  if (open) lines.push_back(std::move(line));
  return lines;
}

std::string MatchKey(std::string_view line) {
  std::string key;
  for (char c : console::UpperCase(line))
    if (c != ' ') key += c;
  key += ' ';
  return Cut(std::move(key));
}

std::vector<std::string> EditLines(const EditSettings& s, const std::vector<std::string>& lines,
                                   std::vector<EditLogEntry>* log) {
  std::vector<std::string> out;
  for (const std::string& top : s.topLines) {
    out.push_back(top);
    log->push_back({"Added line: ", top});
  }
  for (std::string line : lines) {
    const std::string key = MatchKey(line);
    // The key is taken once: a line that matches two patterns gets the prefix twice.
    for (const std::string& pattern : s.disablePatterns) {
      if (key.find(pattern) == std::string::npos) continue;
      log->push_back({"Disable line: ", line});
      line = Cut(s.disablePrefix + " " + line);
    }
    if (!s.pathAddition.empty() && (StartsWith(key, "SETPATH") || StartsWith(key, "PATH"))) {
      line +=
          (!line.empty() && line.back() == ';') ? s.pathAddition + ";" : ";" + s.pathAddition + ";";
      line = Cut(std::move(line));
    }
    out.push_back(std::move(line));
  }
  for (const std::string& bottom : s.bottomLines) {
    out.push_back(bottom);
    log->push_back({"Added line: ", bottom});
  }
  return out;
}

EditPaths SplitEditTarget(std::string_view targetFile) {
  std::string path;
  for (char c : targetFile)
    if (c != ' ') path += c;
  size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos && path.size() >= 2 && path[1] == ':') cut = 1;
  if (cut == std::string::npos) return {"", path};
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

void EditFile(Context& files, const EditSettings& s) {
  EditPaths paths = SplitEditTarget(ReduceBackslashes(s.targetFile));
  DosFs& dos = files.dos;

  if (!s.backupName.empty()) {
    // The backup is complete (or the user kept an older one) before the target is touched.
    const std::string backup = paths.directory + s.backupName;
    CopyFile(files, paths.Target(), backup, true);
    WriteLogEntry(files.log, kLogBackupFile, paths.Target() + " TO: " + backup);
  }

  // The edited text is written whole into the temporary file before the target is replaced; a
  // failure on the way leaves the target as it was and is reported with its code, and a retry
  // writes the temporary file again.
  std::vector<EditLogEntry> entries;
  for (;;) {
    std::string failedPath;
    const int failure = WriteEditedTemp(files, s, paths, &entries, &failedPath);
    if (failure == platform::kDosOk) break;
    if (files.errors.Show(static_cast<int16_t>(failure), failedPath) != console::ChoiceRetry)
      files.errors.Quit();
  }
  // The copy puts the edited text in place whole or not at all (with the temporary file's date).
  CopyFile(files, paths.Temp(), paths.Target(), false);
  dos.Delete(paths.Temp());

  // The log records the edit once it is made.
  WriteLogEntry(files.log, kLogModifiedFile, paths.Target());
  for (const EditLogEntry& entry : entries) WriteLogEntry(files.log, entry.caption, entry.text);
}

}  // namespace fileops
