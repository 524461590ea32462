#include "install/fileops/system_edit.h"

#include "install/console/screen.h"
#include "install/fileops/file_copy.h"
#include "install/fileops/install_log.h"
#include "platform/bios/ascii.h"
#include "platform/dos/read_handle.h"
#include "platform/dos/work_file.h"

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

// The bytes of an open file, one at a time, read in blocks of 2048; a failing read ends them
// and is kept.
class HandleBytes {
 public:
  HandleBytes(DosFs& dos, int handle) : dos_(dos), handle_(handle) {}
  int Next() {
    if (at_ == size_) {
      if (error_ != platform::kDosOk) return -1;
      size_t got = 0;
      error_ = dos_.Read(handle_, buffer_, sizeof buffer_, &got);
      if (error_ != platform::kDosOk || got == 0) return -1;
      at_ = 0;
      size_ = got;
    }
    return static_cast<unsigned char>(buffer_[at_++]);
  }
  int Error() const { return error_; }

 private:
  DosFs& dos_;
  int handle_;
  char buffer_[2048];
  size_t at_ = 0, size_ = 0;
  int error_ = platform::kDosOk;
};

// The bytes of a text in memory.
class TextBytes {
 public:
  explicit TextBytes(std::string_view text) : text_(text) {}
  int Next() { return at_ < text_.size() ? static_cast<unsigned char>(text_[at_++]) : -1; }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// Lines one at a time from a source of bytes (Next gives -1 at the end), as SplitTextLines
// describes them; nothing but the current line is held.
template <typename Bytes>
class TextLines {
 public:
  explicit TextLines(Bytes& bytes) : bytes_(bytes) {}
  bool Next(std::string* line) {
    line->clear();
    if (ended_) return false;
    bool open = false;  // characters since the last line end
    for (;;) {
      int c = pending_ >= 0 ? pending_ : bytes_.Next();
      pending_ = -1;
      if (c < 0 || c == 0x1A) {
        ended_ = true;
        return open;
      }
      if (c == '\r' || c == '\n') {
        // A lone LF ends a line too: a file written on the host would otherwise be read as one
        // long line and lose everything past its 255th character.
        if (c == '\r') {
          pending_ = bytes_.Next();
          if (pending_ == '\n') pending_ = -1;
        }
        return true;
      }
      open = true;
      if (line->size() < kEditLineLimit) *line += static_cast<char>(c);
    }
  }

 private:
  Bytes& bytes_;
  int pending_ = -1;  // a byte read to look past a CR
  bool ended_ = false;
};

// Writes one line ended by CR LF; 0 or the code of the failure (a short write is a full disk).
int WriteLine(platform::WorkFile& out, const std::string& line) {
  const std::string text = line + "\r\n";
  return out.Write(text.data(), text.size());
}

// One attempt at the edit: the target read line by line, each edited line written to the
// temporary file as it comes, and the temporary file put in the target's place when it is whole.
// 0 when the target holds the edited text and the log entries are set; otherwise the failing code
// and the path it concerns, with no temporary file left and the target untouched. Ends the
// installation where the edit's own failures do (no temporary file; a target that cannot be
// opened and no retry).
int WriteEdited(Context& files, const EditSettings& s, const EditPaths& paths,
                std::vector<EditLogEntry>* entries, std::string* failedPath) {
  DosFs& dos = files.dos;
  // Under a name of its own: never a file that happens to be called so, nor the target itself.
  platform::WorkFile out(dos);
  if (out.Create(paths.Target(), kEditTempName) != platform::kDosOk) {
    files.errors.ShowAndQuit(platform::kDosAccessDenied, paths.Temp());
  }
  platform::ReadHandle in(dos);
  while (in.Open(paths.Target()) != platform::kDosOk) {
    if (files.errors.Show(platform::kDosFileNotFound, paths.name) != console::ChoiceRetry) {
      out.Discard();
      files.errors.Quit();
    }
  }
  entries->clear();
  int failure = platform::kDosOk;
  for (const std::string& top : s.topLines) {
    if (failure == platform::kDosOk) failure = WriteLine(out, top);
    entries->push_back({std::string(kLogAddedLine), top});
  }
  HandleBytes bytes(dos, in.get());
  TextLines<HandleBytes> lines(bytes);
  std::string line;
  while (failure == platform::kDosOk && lines.Next(&line))
    failure = WriteLine(out, EditLine(s, std::move(line), entries));
  *failedPath = out.Path();
  if (failure == platform::kDosOk && bytes.Error() != platform::kDosOk) {
    failure = bytes.Error();
    *failedPath = paths.Target();
  }
  for (const std::string& bottom : s.bottomLines) {
    if (failure == platform::kDosOk) failure = WriteLine(out, bottom);
    entries->push_back({std::string(kLogAddedLine), bottom});
  }
  in.Close();                                       // before the target is replaced
  if (failure != platform::kDosOk) return failure;  // the temporary file goes with `out`
  // The edited text takes the target's place whole or not at all (with the temporary file's
  // date), and reaches the disk before it does.
  *failedPath = paths.Target();
  return out.Commit();
}

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view content) {
  TextBytes bytes(content);
  TextLines<TextBytes> reader(bytes);
  std::vector<std::string> lines;
  for (std::string line; reader.Next(&line);) lines.push_back(line);
  return lines;
}

std::string MatchKey(std::string_view line) {
  std::string key;
  for (char c : platform::AsciiUpper(line))
    if (c != ' ') key += c;
  key += ' ';
  return Cut(std::move(key));
}

std::string EditLine(const EditSettings& s, std::string line, std::vector<EditLogEntry>* log) {
  const std::string key = MatchKey(line);
  // The key is taken once: a line that matches two patterns gets the prefix twice.
  for (const std::string& pattern : s.disablePatterns) {
    if (key.find(pattern) == std::string::npos) continue;
    log->push_back({std::string(kLogDisableLine), line});
    line = Cut(s.disablePrefix + " " + line);
  }
  if (!s.pathAddition.empty() && (StartsWith(key, "SETPATH") || StartsWith(key, "PATH"))) {
    line +=
        (!line.empty() && line.back() == ';') ? s.pathAddition + ";" : ";" + s.pathAddition + ";";
    line = Cut(std::move(line));
  }
  return line;
}

std::vector<std::string> EditLines(const EditSettings& s, const std::vector<std::string>& lines,
                                   std::vector<EditLogEntry>* log) {
  std::vector<std::string> out;
  for (const std::string& top : s.topLines) {
    out.push_back(top);
    log->push_back({std::string(kLogAddedLine), top});
  }
  for (const std::string& line : lines) out.push_back(EditLine(s, line, log));
  for (const std::string& bottom : s.bottomLines) {
    out.push_back(bottom);
    log->push_back({std::string(kLogAddedLine), bottom});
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

  if (!s.backupName.empty()) {
    // The backup is complete (or the user kept an older one) before the target is touched.
    const std::string backup = paths.directory + s.backupName;
    CopyFile(files, paths.Target(), backup, true);
    WriteLogEntry(files.log, kLogBackupFile, paths.Target() + " TO: " + backup);
  }

  // The edited text is written whole into the temporary file before it replaces the target; a
  // failure on the way leaves the target as it was and is reported with its code, and a retry
  // makes the edit again.
  std::vector<EditLogEntry> entries;
  for (;;) {
    std::string failedPath;
    const int failure = WriteEdited(files, s, paths, &entries, &failedPath);
    if (failure == platform::kDosOk) break;
    if (files.errors.Show(static_cast<int16_t>(failure), failedPath) != console::ChoiceRetry)
      files.errors.Quit();
  }
  // The log records the edit once it is made.
  WriteLogEntry(files.log, kLogModifiedFile, paths.Target());
  for (const EditLogEntry& entry : entries) WriteLogEntry(files.log, entry.caption, entry.text);
}

}  // namespace fileops
