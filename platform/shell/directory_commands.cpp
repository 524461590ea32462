// MD, RD, CD and DIR.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/bios/ascii.h"
#include "platform/shell/commands.h"
#include "platform/shell/parsing.h"

namespace platform::shell {

int Md(Interpreter& shell, const CommandArgs& args) {
  if (shell.MissingWords(args.words)) return 1;
  if (shell.dos.MakeDirectory(args.words[0]) != kDosOk) {
    shell.Complain("Unable to create directory");
    return 1;
  }
  return 0;
}

int Rd(Interpreter& shell, const CommandArgs& args) {
  if (shell.MissingWords(args.words)) return 1;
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
    int drive = words.empty() ? 0 : AsciiUpper(words[0])[0] - 'A' + 1;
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
// path for *.*, a name without an extension for every extension of that name, and one that is
// only an extension (.TXT, .*) for every name with it.
std::string DirPattern(Interpreter& shell, const std::vector<std::string>& words) {
  std::string pattern = words.empty() ? "*.*" : words[0];
  if (!HasWildcards(pattern) && shell.IsDirectory(pattern)) return JoinPath(pattern, "*.*");
  std::string_view d, n;
  SplitDosPath(pattern, &d, &n);
  if (n.empty()) return pattern + "*.*";
  if (n.size() > 1 && n[0] == '.' && n != "..") return std::string(d) + "*" + std::string(n);
  if (!HasExtension(n)) return pattern + ".*";
  return pattern;
}

bool IsDotEntry(const DosDirEntry& e) {
  return e.name == "." || e.name == "..";
}

// One entry in the long form: name, extension, size or <DIR>, date and time, in DOS's columns.
std::string EntryLine(const DosDirEntry& e, bool lower) {
  const bool isDir = e.attributes & kAttrDirectory;
  size_t dot = e.name.find('.');
  std::string base = e.name, ext;
  if (dot != std::string::npos && !IsDotEntry(e)) {
    base = e.name.substr(0, dot);
    ext = e.name.substr(dot + 1);
  }
  if (lower) base = AsciiLower(base), ext = AsciiLower(ext);
  DateTime t = UnpackDosDateTime(e.dateTime);
  char when[32];
  int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  std::snprintf(when, sizeof when, "%02d-%02d-%02d  %2d:%02d%c", t.month % 100, t.day % 100,
                t.year % 100, hour12 % 100, t.minute % 100, t.hour < 12 ? 'a' : 'p');
  std::string size = isDir ? Pad("<DIR>", 13, false) : Pad(Thousands(e.size), 13, true);
  return Pad(base, 8, false) + " " + Pad(ext, 3, false) + " " + size + " " + when;
}

// The name as /W shows it: directories in brackets, in a column of 16.
std::string WideName(const DosDirEntry& e, bool lower) {
  const std::string name = lower ? AsciiLower(e.name) : e.name;
  return Pad(e.attributes & kAttrDirectory ? "[" + name + "]" : name, 16, false);
}

struct DirOptions {
  bool bare = false;     // /B: names only, no heading or totals
  bool wide = false;     // /W: five names a row
  bool paged = false;    // /P: a screenful at a time
  bool recurse = false;  // /S: the subdirectories too, each in a block of its own
  bool lower = false;    // /L: names in lower case
  // /A: the entries shown. Without it hidden and system files are left out; with it alone none
  // is; with letters, an entry needs the attributes in `need` and none of those in `refuse`.
  uint8_t need = 0, refuse = kAttrHidden | kAttrSystem;
  std::string order;  // /O: the sort keys (N E S D G), each after a '-' when reversed
};

bool AttributeBit(char letter, uint8_t* bit) {
  switch (letter) {
    case 'H': *bit = kAttrHidden; return true;
    case 'S': *bit = kAttrSystem; return true;
    case 'D': *bit = kAttrDirectory; return true;
    case 'R': *bit = kAttrReadOnly; return true;
    case 'A': *bit = kAttrArchive; return true;
    default: return false;
  }
}

// The on/off switches DIR takes without a value; null for any other letter.
bool* DirFlag(DirOptions* options, char letter) {
  switch (letter) {
    case 'B': return &options->bare;
    case 'W': return &options->wide;
    case 'P': return &options->paged;
    case 'S': return &options->recurse;
    case 'L': return &options->lower;
    default: return nullptr;
  }
}

// /A's letters, each one needed or, after "-", refused; false at a letter that names no attribute.
bool TakeAttributeLetters(std::string_view value, DirOptions* options) {
  options->need = 0, options->refuse = 0;
  for (size_t k = 0; k < value.size(); ++k) {
    const bool no = value[k] == '-';
    uint8_t bit = 0;
    if (!AttributeBit(no && k + 1 < value.size() ? value[++k] : value[k], &bit)) return false;
    (no ? options->refuse : options->need) |= bit;
  }
  return true;
}

// /O's keys: N, E, S, D, G, each after at most one "-" (which reverses it).
bool ValidOrder(std::string_view value) {
  for (size_t k = 0; k < value.size(); ++k) {
    if (std::string_view("NESDG-").find(value[k]) == std::string_view::npos) return false;
    if (value[k] == '-' && (k + 1 == value.size() || value[k + 1] == '-')) return false;
  }
  return true;
}

// One switch into the options; false for one DIR does not know.
bool TakeDirSwitch(const std::string& sw, DirOptions* options) {
  const bool off = sw.size() > 2 && sw[1] == '-';
  const char letter = sw.size() > 1 ? sw[off ? 2 : 1] : '\0';
  std::string value = sw.substr(off ? 3 : 2);
  if (!value.empty() && value[0] == ':') value.erase(0, 1);
  if (bool* flag = DirFlag(options, letter); flag && value.empty()) {
    *flag = !off;
    return true;
  }
  if (letter == 'A' && off) {
    options->need = 0, options->refuse = kAttrHidden | kAttrSystem;
    return value.empty();
  }
  if (letter == 'A') return TakeAttributeLetters(value, options);
  if (letter == 'O') {
    options->order = off ? "" : value.empty() ? "GN" : value;
    return ValidOrder(value);
  }
  return false;
}

// DIR's switches, as "/A:HS" or "/AHS", "/O-D", "/-P" (which takes one back); false for one it
// does not know, named in *bad.
bool ParseDirSwitches(const std::vector<std::string>& switches, DirOptions* options,
                      std::string* bad) {
  for (const std::string& sw : switches) {
    if (!TakeDirSwitch(sw, options)) {
      *bad = sw;
      return false;
    }
  }
  return true;
}

bool Shown(const DirOptions& o, const DosDirEntry& e) {
  return (e.attributes & o.need) == o.need && (e.attributes & o.refuse) == 0;
}

std::string Extension(const DosDirEntry& e) {
  const size_t dot = e.name.find('.');
  return dot == std::string::npos || IsDotEntry(e) ? std::string() : e.name.substr(dot + 1);
}

std::string BaseName(const DosDirEntry& e) {
  return IsDotEntry(e) ? e.name : e.name.substr(0, e.name.find('.'));
}

template <typename T>
int ThreeWay(const T& a, const T& b) {
  return a < b ? -1 : a > b;
}

// Two entries by one of /O's keys: below, at or above 0 as a comes before, with or after b.
int CompareBy(char key, const DosDirEntry& a, const DosDirEntry& b) {
  switch (key) {
    case 'N': {
      const int c = BaseName(a).compare(BaseName(b));
      return c != 0 ? c : Extension(a).compare(Extension(b));
    }
    case 'E': return Extension(a).compare(Extension(b));
    case 'S': return ThreeWay(a.size, b.size);
    case 'D': return ThreeWay(a.dateTime, b.dateTime);
    case 'G': {  // directories first
      const bool da = a.attributes & kAttrDirectory, db = b.attributes & kAttrDirectory;
      return da == db ? 0 : da ? -1 : 1;
    }
    default: return 0;
  }
}

// The entries in the order /O asks for (else as found, which is by name); ties keep that order.
void Order(const std::string& order, std::vector<DosDirEntry>* entries) {
  if (order.empty()) return;
  std::stable_sort(entries->begin(), entries->end(), [&](const auto& a, const auto& b) {
    for (size_t k = 0; k < order.size(); ++k) {
      const bool reverse = order[k] == '-';
      if (reverse) ++k;
      const int c = CompareBy(order[k], a, b);
      if (c != 0) return reverse ? c > 0 : c < 0;
    }
    return false;
  });
}

// DIR's lines. With /P a screenful (23 lines) at a time, the key that goes on asked for on the
// line after it; the next screenful starts by saying which directory goes on. Ctrl-C at the
// question ends the listing.
class DirOutput {
 public:
  DirOutput(Interpreter& shell, bool paged) : shell_(shell), paged_(paged) {}

  void Say(const std::string& text) {
    if (stopped_) return;
    if (shell_.StopOnInterrupt()) {
      stopped_ = true;
      return;
    }
    shell_.Say(text);
    if (paged_ && ++lines_ % 23 == 0) Pause();
  }
  void SetDirectory(std::string shown) { shownDir_ = std::move(shown); }
  bool stopped() const { return stopped_; }

 private:
  void Pause() {
    shell_.out("Press any key to continue . . .");
    const int key = shell_.session.ReadKey();
    if (key == kKeyCtrlC) {
      shell_.out("^C\r\n");
      shell_.session.NoteInterrupt();
      stopped_ = true;
      return;
    }
    shell_.out("\r\n");
    Say("");
    Say("(continuing " + shownDir_ + ")");
  }

  Interpreter& shell_;
  const bool paged_;
  std::string shownDir_;
  int lines_ = 0;
  bool stopped_ = false;
};

struct DirTotals {
  int files = 0;
  uint64_t bytes = 0;
};

std::string TotalsLine(const DirTotals& totals) {
  return Pad(std::to_string(totals.files), 9, true) + " file(s)" +
         Pad(Thousands(totals.bytes), 15, true) + " bytes";
}

// The directory as "Directory of" names it: C:\ for the root, else without the backslash.
std::string ShownDirectory(std::string_view fullDir) {
  std::string shown(fullDir);
  if (shown.size() > 3) shown.pop_back();
  return shown;
}

// One directory of a listing: the entries of the pattern there that the options show.
std::vector<DosDirEntry> Entries(DosFs& dos, const std::string& pattern, const DirOptions& o,
                                 int* error) {
  std::vector<DosDirEntry> entries;
  DosSearch search;
  DosDirEntry e;
  *error = dos.FindFirst(pattern, kAttrHidden | kAttrSystem | kAttrDirectory, &search, &e);
  for (int r = *error; r == kDosOk; r = dos.FindNext(&search, &e))
    if (Shown(o, e)) entries.push_back(e);
  Order(o.order, &entries);
  return entries;
}

// The subdirectories of dir (a full path ending in a backslash), by name: /S goes into each.
std::vector<std::string> Subdirectories(DosFs& dos, const std::string& dir) {
  std::vector<std::string> subs;
  DosSearch search;
  DosDirEntry e;
  for (int r = dos.FindFirst(dir + "*.*", kAttrHidden | kAttrSystem | kAttrDirectory, &search, &e);
       r == kDosOk; r = dos.FindNext(&search, &e))
    if ((e.attributes & kAttrDirectory) && !IsDotEntry(e)) subs.push_back(dir + e.name + "\\");
  return subs;
}

// The entries of one directory, one a line, five a row (/W) or bare names (full paths with
// /S); the files among them counted.
DirTotals ListEntries(DirOutput& out, const DirOptions& o, const std::string& dir,
                      const std::vector<DosDirEntry>& entries) {
  DirTotals totals;
  std::string row;
  int inRow = 0;
  for (const DosDirEntry& e : entries) {
    if (o.bare) {
      if (IsDotEntry(e)) continue;
      const std::string name = o.recurse ? dir + e.name : e.name;
      out.Say(o.lower ? AsciiLower(name) : name);
    } else if (o.wide) {
      row += WideName(e, o.lower);
      if (++inRow == 5) {
        out.Say(std::string(Trim(row)));
        row.clear();
        inRow = 0;
      }
    } else {
      out.Say(EntryLine(e, o.lower));
    }
    if (!(e.attributes & kAttrDirectory)) {
      ++totals.files;
      totals.bytes += e.size;
    }
  }
  if (!row.empty()) out.Say(std::string(Trim(row)));
  return totals;
}

}  // namespace

std::string VolumeLine(DosFs& dos, char letter) {
  const std::string label = dos.Label(letter);
  return label.empty() ? std::string(" Volume in drive ") + letter + " has no label"
                       : std::string(" Volume in drive ") + letter + " is " + label;
}

std::string SerialLine(DosFs& dos, char letter) {
  char serial[48];
  const uint32_t n = dos.SerialNumber(letter);
  std::snprintf(serial, sizeof serial, " Volume Serial Number is %04X-%04X", n >> 16, n & 0xFFFF);
  return serial;
}

namespace {

// What a listing of one or more directories came to.
struct DirWalk {
  DirTotals all;
  int blocks = 0;            // the directories that had entries to show
  int firstError = kDosOk;   // why the first directory showed nothing, when it did not
};

// A directory's block heading: without /S the first block's is the only one; with it every
// block names its directory.
void SayBlockHeading(DirOutput& out, const DirOptions& o, int blocks, const std::string& dir) {
  if (o.bare || (!o.recurse && blocks > 1)) return;
  if (blocks > 1) out.Say("");
  out.Say(" Directory of " + ShownDirectory(dir));
  out.Say("");
}

// The directories to list, depth first as DOS walks them; each with matches gets its block.
DirWalk ListDirectories(DosFs& dos, DirOutput& out, const DirOptions& o, std::string_view fullDir,
                        std::string_view fullName) {
  std::vector<std::string> pending{std::string(fullDir)};
  DirWalk walk;
  while (!pending.empty() && !out.stopped()) {
    const std::string dir = pending.front();
    pending.erase(pending.begin());
    if (o.recurse) {
      std::vector<std::string> subs = Subdirectories(dos, dir);
      pending.insert(pending.begin(), subs.begin(), subs.end());
    }
    int error = kDosOk;
    const std::vector<DosDirEntry> entries = Entries(dos, dir + std::string(fullName), o, &error);
    if (walk.blocks == 0 && error != kDosOk) walk.firstError = error;
    if (entries.empty()) continue;
    ++walk.blocks;
    out.SetDirectory(ShownDirectory(dir));
    SayBlockHeading(out, o, walk.blocks, dir);
    const DirTotals totals = ListEntries(out, o, dir, entries);
    walk.all.files += totals.files;
    walk.all.bytes += totals.bytes;
    if (!o.bare) out.Say(TotalsLine(totals));
  }
  return walk;
}

// Nothing matched anywhere: the heading still names the directory, then why.
int SayNothingFound(Interpreter& shell, DirOutput& out, const DirOptions& o,
                    std::string_view fullDir, int firstError) {
  if (!o.bare && !o.recurse) {
    out.Say(" Directory of " + ShownDirectory(fullDir));
    out.Say("");
  }
  shell.Complain(firstError == kDosPathNotFound || firstError == kDosInvalidDrive
                     ? "Path not found"
                     : "File not found");
  return 1;
}

}  // namespace

int Dir(Interpreter& shell, const CommandArgs& args) {
  DosFs& dos = shell.dos;
  DirOptions o;
  std::string bad;
  if (!ParseDirSwitches(args.switches, &o, &bad)) {
    shell.Complain("Invalid switch - " + bad);
    return 1;
  }
  const std::string pattern = DirPattern(shell, args.words);
  std::string full;
  if (dos.FullPath(pattern, &full) != kDosOk) {
    shell.Complain("Invalid drive specification");
    return 1;
  }
  std::string_view fullDir, fullName;
  SplitDosPath(full, &fullDir, &fullName);
  const char letter = full[0];
  DirOutput out(shell, o.paged);
  out.SetDirectory(ShownDirectory(fullDir));
  if (!o.bare) {
    out.Say("");
    out.Say(VolumeLine(dos, letter));
    out.Say(SerialLine(dos, letter));
  }
  const DirWalk walk = ListDirectories(dos, out, o, fullDir, fullName);
  if (out.stopped()) return 1;
  if (walk.blocks == 0) return SayNothingFound(shell, out, o, fullDir, walk.firstError);
  if (o.bare) return 0;
  if (o.recurse) {
    out.Say("");
    out.Say("Total files listed:");
    out.Say(TotalsLine(walk.all));
  }
  const int64_t free = dos.FreeSpace(letter - 'A' + 1);
  out.Say(Pad(Thousands(free < 0 ? 0 : static_cast<uint64_t>(free)), 32, true) + " bytes free");
  return 0;
}

}  // namespace platform::shell
