// SORT, FIND and MORE: the filters DOS users put at the end of a pipe. Each reads its input (a
// "<" file, the pipe, or the files it names) as text up to the first Ctrl-Z.
#include <algorithm>

#include "platform/dos/read_handle.h"
#include "platform/shell/commands.h"
#include "platform/shell/parsing.h"

namespace platform::shell {
namespace {

constexpr char kCtrlZ = '\x1a';
constexpr int kCtrlC = 3;

// A DOS file's text up to its first Ctrl-Z; false when it cannot be opened.
bool ReadText(DosFs& dos, const std::string& path, std::string* text) {
  ReadHandle in(dos);
  if (in.Open(path) != kDosOk) return false;
  text->clear();
  char buf[8192];
  size_t n;
  while (dos.Read(in.get(), buf, sizeof buf, &n) == kDosOk && n > 0) text->append(buf, n);
  if (const size_t eof = text->find(kCtrlZ); eof != std::string::npos) text->resize(eof);
  return true;
}

// The command's standard input: the "<" file or the pipe's; without one, nothing (the keyboard
// gives no lines to a command here).
std::string ReadInput(Interpreter& shell) {
  std::string text;
  if (shell.input) ReadText(shell.dos, *shell.input, &text);
  return text;
}

// What SORT and MORE read: the file named, else their standard input. A file that cannot be read
// is said, and gives false.
bool ReadNamedOrInput(Interpreter& shell, const CommandArgs& args, std::string* text) {
  if (args.words.empty()) {
    *text = ReadInput(shell);
    return true;
  }
  if (ReadText(shell.dos, args.words[0], text)) return true;
  shell.Complain("File not found - " + AsciiUpper(args.words[0]));
  return false;
}

// Text split into lines at CR LF (or LF alone); a last line without a line end counts.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// A switch and its value: "/+12" gives '+' and 12.
bool SortColumn(const std::string& s, size_t* column) {
  if (s.size() < 3 || s[1] != '+') return false;
  if (s.find_first_not_of("0123456789", 2) != std::string::npos) return false;
  *column = static_cast<size_t>(std::stoul(s.substr(2, 6)));
  return *column >= 1;
}

// What FIND looks for and how it tells of what it found.
struct FindRequest {
  std::string wanted;
  bool invert = false, count = false, numbers = false, ignoreCase = false;
};

// The text between the double quote at rest[open] and its closing one ("" inside them is one
// quote), *close left at the closing quote; false when there is none.
bool TakeQuotedText(std::string_view rest, size_t open, std::string* text, size_t* close) {
  for (size_t at = open + 1; at < rest.size(); ++at) {
    if (rest[at] != '"') {
      *text += rest[at];
    } else if (at + 1 < rest.size() && rest[at + 1] == '"') {
      *text += '"';
      ++at;
    } else {
      *close = at;
      return true;
    }
  }
  return false;
}

bool* FindFlag(FindRequest* request, std::string_view sw) {
  if (sw == "/V") return &request->invert;
  if (sw == "/C") return &request->count;
  if (sw == "/N") return &request->numbers;
  if (sw == "/I") return &request->ignoreCase;
  return nullptr;
}

// /V, /C, /N and /I; false at any other switch.
bool TakeFindSwitches(const std::vector<std::string>& switches, FindRequest* request) {
  for (const std::string& sw : switches) {
    bool* flag = FindFlag(request, sw);
    if (!flag) return false;
    *flag = true;
  }
  return true;
}

// One text searched and its matching lines (or their count) said, under the file's name when it
// has one; the number of lines that matched. Ctrl-C ends the lines and sets *stopped.
size_t SearchText(Interpreter& shell, const FindRequest& request, const std::string& text,
                  const std::string* name, bool* stopped) {
  if (name) shell.out("\r\n---------- " + AsciiUpper(*name) + (request.count ? "" : "\r\n"));
  size_t matches = 0, number = 0;
  for (const std::string& line : Lines(text)) {
    ++number;
    const bool has =
        (request.ignoreCase ? AsciiUpper(line) : line).find(request.wanted) != std::string::npos;
    if (has == request.invert) continue;
    ++matches;
    if (*stopped || (!request.count && (*stopped = shell.StopOnInterrupt()))) break;
    if (!request.count) {
      shell.Say(request.numbers ? "[" + std::to_string(number) + "]" + line : line);
    }
  }
  if (request.count) shell.Say((name ? ": " : "") + std::to_string(matches));
  return matches;
}

}  // namespace

int Sort(Interpreter& shell, const CommandArgs& args) {
  bool reverse = false;
  size_t column = 1;
  for (const std::string& s : args.switches) {
    if (s == "/R") {
      reverse = true;
    } else if (!SortColumn(s, &column)) {
      shell.Complain("Invalid switch - " + s);
      return 1;
    }
  }
  std::string text;
  if (!ReadNamedOrInput(shell, args, &text)) return 1;
  std::vector<std::string> lines = Lines(text);
  // Compared without regard to case, from the column asked for; a line that ends before it sorts
  // as an empty one. Equal lines keep their order.
  auto key = [column](const std::string& line) {
    return AsciiUpper(line.size() >= column ? std::string_view(line).substr(column - 1) : "");
  };
  std::stable_sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) {
    return reverse ? key(b) < key(a) : key(a) < key(b);
  });
  for (const std::string& line : lines) {
    if (shell.StopOnInterrupt()) return 1;
    shell.Say(line);
  }
  return 0;
}

int Find(Interpreter& shell, const CommandArgs& args) {
  // The text sought stands in double quotes; the file names after it. Switches may stand before
  // or after it, not inside.
  std::string_view rest = args.rest;
  const size_t open = rest.find('"');
  FindRequest request;
  size_t close = 0;
  if (open == std::string_view::npos || !TakeQuotedText(rest, open, &request.wanted, &close)) {
    shell.Complain("FIND: Parameter format not correct");
    return 2;
  }
  std::vector<std::string> switches;
  Words(rest.substr(0, open), &switches);
  const std::vector<std::string> files = Words(rest.substr(close + 1), &switches);
  if (!TakeFindSwitches(switches, &request)) {
    shell.Complain("FIND: Invalid switch");
    return 2;
  }
  if (request.ignoreCase) request.wanted = AsciiUpper(request.wanted);
  bool anyFound = false, stopped = false;
  if (files.empty()) anyFound = SearchText(shell, request, ReadInput(shell), nullptr, &stopped) > 0;
  for (const std::string& file : files) {
    if (stopped) break;
    std::string text;
    if (!ReadText(shell.dos, file, &text)) {
      shell.Complain("File not found - " + AsciiUpper(file));
      continue;
    }
    if (SearchText(shell, request, text, &file, &stopped) > 0) anyFound = true;
  }
  if (stopped) return 2;
  return anyFound ? 0 : 1;
}

int More(Interpreter& shell, const CommandArgs& args) {
  if (!args.switches.empty()) {
    shell.Complain("Invalid switch - " + args.switches[0]);
    return 1;
  }
  std::string text;
  if (!ReadNamedOrInput(shell, args, &text)) return 1;
  // A screenful is 24 rows of 80 columns, the 25th holding "-- More --"; a long line takes the
  // rows it wraps onto.
  constexpr size_t kRows = 24, kColumns = 80;
  size_t rows = 0;
  for (const std::string& line : Lines(text)) {
    const size_t needs = line.empty() ? 1 : (line.size() + kColumns - 1) / kColumns;
    if (rows + needs > kRows) {
      shell.out("-- More --");
      const int key = shell.session.ReadKey();
      if (key == kCtrlC) {
        shell.out("^C\r\n");
        return 1;
      }
      shell.out("\r\n");
      rows = 0;
    }
    if (shell.StopOnInterrupt()) return 1;
    shell.Say(line);
    rows += needs;
  }
  return 0;
}

}  // namespace platform::shell
