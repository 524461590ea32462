// MD, RD, CD and DIR.
#include <cstdio>
#include <utility>

#include "platform/shell/commands.h"
#include "platform/shell/parsing.h"

namespace platform::shell {

int Md(Interpreter& shell, const CommandArgs& args) {
  if (args.words.empty()) {
    shell.Complain("Required parameter missing");
    return 1;
  }
  if (shell.dos.MakeDirectory(args.words[0]) != kDosOk) {
    shell.Complain("Unable to create directory");
    return 1;
  }
  return 0;
}

int Rd(Interpreter& shell, const CommandArgs& args) {
  if (args.words.empty()) {
    shell.Complain("Required parameter missing");
    return 1;
  }
  if (shell.dos.RemoveDirectory(args.words[0]) != kDosOk) {
    shell.Complain("Invalid path, not directory,");
    shell.Complain("or directory not empty");
    return 1;
  }
  return 0;
}

int Cd(Interpreter& shell, const CommandArgs& args) {
  const auto& words = args.words;
  DosFs& dos = shell.dos;
  if (words.empty() || (words[0].size() == 2 && words[0][1] == ':')) {
    int drive = words.empty() ? 0 : Upper(words[0])[0] - 'A' + 1;
    std::string dir;
    if (dos.GetCurrentDirectory(drive, &dir) != kDosOk) {
      shell.Complain("Invalid drive specification");
      return 1;
    }
    char letter = static_cast<char>('A' + (drive ? drive : dos.CurrentDrive()) - 1);
    shell.Say(std::string(1, letter) + ":\\" + dir);
    return 0;
  }
  if (dos.ChangeDirectory(words[0]) != kDosOk) {
    shell.Complain("Invalid directory");
    return 1;
  }
  return 0;
}

namespace {

// The pattern DIR searches for: a directory stands for all its files, a bare drive or directory
// path for *.*, and a name without an extension for every extension of that name.
std::string DirPattern(Interpreter& shell, const std::vector<std::string>& words) {
  std::string pattern = words.empty() ? "*.*" : words[0];
  if (!HasWildcards(pattern) && shell.IsDirectory(pattern)) return JoinPath(pattern, "*.*");
  std::string_view d, n;
  SplitDosPath(pattern, &d, &n);
  if (n.empty()) return pattern + "*.*";
  if (!HasExtension(n)) return pattern + ".*";
  return pattern;
}

// One entry in the long form: name, extension, size or <DIR>, date and time.
std::string EntryLine(const DosDirEntry& e) {
  const bool isDir = e.attributes & kAttrDirectory;
  size_t dot = e.name.find('.');
  std::string base = e.name, ext;
  if (dot != std::string::npos && e.name != "." && e.name != "..") {
    base = e.name.substr(0, dot);
    ext = e.name.substr(dot + 1);
  }
  DateTime t = UnpackDosDateTime(e.dateTime);
  char when[32];
  int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  std::snprintf(when, sizeof when, "%02d-%02d-%02d  %2d:%02d%c", t.month, t.day, t.year % 100,
                hour12, t.minute, t.hour < 12 ? 'a' : 'p');
  std::string size = isDir ? Pad("<DIR>", 14, false) : Pad(Thousands(e.size), 14, true);
  return Pad(base, 8, false) + " " + Pad(ext, 3, false) + " " + size + " " + when;
}

// The name as /W shows it: directories in brackets, in a column of 16.
std::string WideName(const DosDirEntry& e) {
  return Pad(e.attributes & kAttrDirectory ? "[" + e.name + "]" : e.name, 16, false);
}

struct DirOptions {
  bool bare = false;   // /B: names only, no heading or totals
  bool wide = false;   // /W: five names a row
  bool paged = false;  // /P: a screenful at a time
};

DirOptions ParseDirSwitches(const std::vector<std::string>& switches) {
  DirOptions options;
  for (const std::string& s : switches) {
    if (s == "/B") options.bare = true;
    if (s == "/W") options.wide = true;
    if (s == "/P") options.paged = true;
  }
  return options;
}

// DIR's lines. With /P a screenful (23 lines) at a time, the key that goes on asked for on the
// line after it; the next screenful starts by saying which directory goes on.
class DirOutput {
 public:
  DirOutput(Interpreter& shell, bool paged, std::string shownDir)
      : shell_(shell), paged_(paged), shownDir_(std::move(shownDir)) {}

  void Say(const std::string& text) {
    shell_.Say(text);
    if (paged_ && ++lines_ % 23 == 0) Pause();
  }

 private:
  void Pause() {
    shell_.out("Press any key to continue . . .");
    if (shell_.readKey) shell_.readKey();
    shell_.out("\r\n");
    Say("");
    Say("(continuing " + shownDir_ + ")");
  }

  Interpreter& shell_;
  const bool paged_;
  const std::string shownDir_;
  int lines_ = 0;
};

struct DirTotals {
  int files = 0;
  uint64_t bytes = 0;
};

void SayHeading(DirOutput& out, char letter, const std::string& label,
                const std::string& shownDir) {
  out.Say("");
  out.Say(label.empty() ? std::string(" Volume in drive ") + letter + " has no label"
                        : std::string(" Volume in drive ") + letter + " is " + label);
  out.Say(" Directory of " + shownDir);
  out.Say("");
}

// /B: the names found, without "." and "..".
void ListBare(DosFs& dos, DirOutput& out, DosSearch* search, DosDirEntry* e) {
  for (int r = kDosOk; r == kDosOk; r = dos.FindNext(search, e))
    if (e->name != "." && e->name != "..") out.Say(e->name);
}

// The entries found, one a line or five a row (/W); the files among them counted.
DirTotals ListEntries(DosFs& dos, DirOutput& out, bool wide, DosSearch* search, DosDirEntry* e) {
  DirTotals totals;
  std::string row;
  int inRow = 0;
  for (int r = kDosOk; r == kDosOk; r = dos.FindNext(search, e)) {
    if (wide) {
      row += WideName(*e);
      if (++inRow == 5) {
        out.Say(std::string(Trim(row)));
        row.clear();
        inRow = 0;
      }
    } else {
      out.Say(EntryLine(*e));
    }
    if (!(e->attributes & kAttrDirectory)) {
      ++totals.files;
      totals.bytes += e->size;
    }
  }
  if (!row.empty()) out.Say(std::string(Trim(row)));
  return totals;
}

void SayTotals(DirOutput& out, const DirTotals& totals, int64_t free) {
  out.Say(Pad(std::to_string(totals.files), 9, true) + " file(s)" +
          Pad(Thousands(totals.bytes), 15, true) + " bytes");
  out.Say(Pad(Thousands(free < 0 ? 0 : static_cast<uint64_t>(free)), 32, true) + " bytes free");
}

}  // namespace

int Dir(Interpreter& shell, const CommandArgs& args) {
  DosFs& dos = shell.dos;
  const DirOptions options = ParseDirSwitches(args.switches);
  const std::string pattern = DirPattern(shell, args.words);
  std::string full;
  if (dos.FullPath(pattern, &full) != kDosOk) {
    shell.Complain("Invalid drive specification");
    return 1;
  }
  std::string_view fullDir, fullName;
  SplitDosPath(full, &fullDir, &fullName);
  std::string shownDir(fullDir);
  if (shownDir.size() > 3) shownDir.pop_back();
  DirOutput out(shell, options.paged, shownDir);
  const char letter = full[0];
  DosSearch search;
  DosDirEntry e;
  const int r = dos.FindFirst(pattern, kAttrDirectory, &search, &e);
  if (!options.bare) SayHeading(out, letter, dos.Label(letter), shownDir);
  if (r != kDosOk) {
    shell.Complain(r == kDosPathNotFound || r == kDosInvalidDrive ? "Path not found"
                                                                  : "File not found");
    return 1;
  }
  if (options.bare) {
    ListBare(dos, out, &search, &e);
    return 0;
  }
  const DirTotals totals = ListEntries(dos, out, options.wide, &search, &e);
  SayTotals(out, totals, dos.FreeSpace(letter - 'A' + 1));
  return 0;
}

}  // namespace platform::shell
