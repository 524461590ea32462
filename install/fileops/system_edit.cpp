#include "install/fileops/system_edit.h"

#include "install/console/screen.h"

namespace fileops {
namespace {

std::string Cut(std::string text) {
  if (text.size() > kEditLineLimit) text.resize(kEditLineLimit);
  return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view content) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // characters (or an empty line's start) since the last line end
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

}  // namespace fileops
