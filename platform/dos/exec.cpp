#include "platform/dos/exec.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>

#include "platform/bios/cp437.h"
#include "platform/machine.h"

namespace platform {
namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The last name of a DOS path and the directory part before it (with its trailing backslash).
void SplitDir(std::string_view path, std::string_view* dir, std::string_view* name) {
  size_t cut = path.find_last_of('\\');
  if (cut == std::string_view::npos && path.size() >= 2 && path[1] == ':') cut = 1;
  if (cut == std::string_view::npos) {
    *dir = {};
    *name = path;
  } else {
    *dir = path.substr(0, cut + 1);
    *name = path.substr(cut + 1);
  }
}

bool HasExtension(std::string_view name) {
  return name.find('.') != std::string_view::npos;
}

bool IsFile(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Finds a program as DOS does: in the named directory, else in the current one and then in the
// DOS directories of PATH; without an extension as .COM, .EXE, .BAT (and as it stands, for host
// programs that carry none). 2 when it is nowhere, 3 when a named directory is missing.
int FindProgram(DosFs& dos, const Environment& env, std::string_view program, std::string* hostPath,
                std::string* dosPath) {
  std::string_view dir, name;
  SplitDir(program, &dir, &name);
  if (name.empty()) return kDosFileNotFound;
  std::vector<std::string> dirs;
  dirs.emplace_back(dir);
  if (dir.empty()) {
    std::string path = env.Get("PATH").value_or("");
    size_t pos = 0;
    while (pos <= path.size()) {
      size_t end = path.find(';', pos);
      if (end == std::string::npos) end = path.size();
      std::string entry(Trim(std::string_view(path).substr(pos, end - pos)));
      pos = end + 1;
      // Only DOS directories: a host PATH ("/usr/bin:/bin") names none.
      if (entry.empty() || entry.find('/') != std::string::npos) continue;
      if (entry.back() != '\\') entry += '\\';
      dirs.push_back(entry);
    }
  }
  std::vector<std::string> names;
  if (HasExtension(name)) {
    names.emplace_back(name);
  } else {
    for (const char* ext : {".COM", ".EXE", ".BAT", ""}) names.push_back(std::string(name) + ext);
  }
  int result = kDosFileNotFound;
  for (size_t d = 0; d < dirs.size(); ++d) {
    for (const std::string& n : names) {
      std::string candidate = dirs[d] + n;
      std::string host;
      int e = dos.HostPathOf(candidate, &host);
      if (e == kDosOk && IsFile(host)) {
        *hostPath = host;
        *dosPath = candidate;
        return kDosOk;
      }
      if (d == 0 && !dir.empty() && e != kDosOk && e != kDosFileNotFound) result = e;
    }
  }
  return result == kDosInvalidDrive ? kDosPathNotFound : result;
}

bool IsInterpreter(std::string_view program) {
  std::string_view dir, name;
  SplitDir(Trim(program), &dir, &name);
  std::string n = Upper(name);
  return n == "COMMAND.COM" || n == "COMMAND";
}

// stdoutPath (may be null): a host file the program's standard output is appended to; empty: the
// output goes to context.output (a device such as PRN, which has no host file).
int RunHost(const ExecContext& context, const std::string& hostPath, std::string_view tail,
            int* exitCode, const std::string* stdoutPath) {
  int outputPipe[2] = {-1, -1};
  if (stdoutPath && stdoutPath->empty() && pipe2(outputPipe, O_CLOEXEC) != 0)
    return DosCodeFromErrno(errno);
  std::vector<std::string> args;
  args.push_back(hostPath);
  for (const std::string& a : SplitCommandTail(tail)) args.push_back(Cp437TextToUtf8(a));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : context.env.HostVariables())
    envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string cwd = context.dos.HostCurrentDirectory();
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  if (outputPipe[1] >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
  } else if (stdoutPath) {
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath->c_str(), O_WRONLY | O_APPEND, 0);
  }
  // The child starts with the signals as a fresh program has them; the parent, as system() does,
  // lets the keyboard's interrupt and quit go to the child alone while it waits.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  struct sigaction ignore {
  }, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (context.backend) context.backend->Suspend();
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  pid_t pid;
  int err = posix_spawn(&pid, hostPath.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (outputPipe[1] >= 0) close(outputPipe[1]);
  int status = 0;
  if (err == 0) {
    // Output for a device reaches it while the program runs.
    char buffer[4096];
    while (outputPipe[0] >= 0) {
      ssize_t n = read(outputPipe[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (context.output) context.output(std::string_view(buffer, static_cast<size_t>(n)));
    }
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (outputPipe[0] >= 0) close(outputPipe[0]);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  if (context.backend) context.backend->Resume();
  if (err != 0) return err == ENOENT ? kDosFileNotFound : DosCodeFromErrno(err);
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
  return kDosOk;
}

constexpr int kMaxBatchDepth = 16;

// A batch file without "#!" is run here, line by line, as the command interpreter runs it; %0 to
// %9 are the file and its arguments. Lines are not echoed.
int RunBatch(const ExecContext& context, const std::string& hostPath, const std::string& dosPath,
             std::string_view tail, int* exitCode) {
  // A batch file that starts itself would go on until the stack ran out.
  static thread_local int depth = 0;
  if (depth >= kMaxBatchDepth) return kDosNotEnoughMemory;
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return kDosAccessDenied;
  ++depth;
  struct Leave {
    ~Leave() { --depth; }
  } leave;
  std::vector<std::string> args = SplitCommandTail(tail);
  args.insert(args.begin(), dosPath);
  std::string line;
  int last = 0;
  while (std::getline(in, line)) {
    std::string expanded;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '%' && i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9') {
        size_t k = static_cast<size_t>(line[i + 1] - '0');
        if (k < args.size()) expanded += args[k];
        ++i;
      } else if (line[i] == '%' && i + 1 < line.size() && line[i + 1] == '%') {
        expanded += '%';
        ++i;
      } else {
        expanded += line[i];
      }
    }
    std::string_view cmd = Trim(expanded);
    if (!cmd.empty() && cmd[0] == '@') cmd = Trim(cmd.substr(1));
    if (cmd.empty() || cmd[0] == ':') continue;
    std::string word = Upper(cmd.substr(0, cmd.find_first_of(" \t")));
    if (word == "REM" || (word == "ECHO" && (Upper(Trim(cmd.substr(4))) == "OFF" ||
                                             Upper(Trim(cmd.substr(4))) == "ON")))
      continue;
    last = RunCommandLine(context, cmd);
  }
  if (exitCode) *exitCode = last;
  return kDosOk;
}

int Start(const ExecContext& context, std::string_view program, std::string_view tail,
          int* exitCode, const std::string* stdoutPath);

// ---------------------------------------------------------------------------------------------
// The command interpreter.

using Sink = std::function<void(std::string_view)>;

struct Shell {
  const ExecContext& context;
  DosFs& dos;
  Sink out;
  Sink err;
  std::optional<std::string> redirectHost;  // where a host program's output goes under ">"

  void Say(std::string_view text) const { out(std::string(text) + "\r\n"); }
  void Complain(std::string_view text) const { err(std::string(text) + "\r\n"); }

  static std::vector<std::string> Words(std::string_view rest, std::vector<std::string>* switches) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < rest.size()) {
      while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t' || rest[i] == ',' ||
                                 rest[i] == ';' || rest[i] == '='))
        ++i;
      if (i >= rest.size()) break;
      size_t start = i;
      ++i;
      while (i < rest.size() && rest[i] != ' ' && rest[i] != '\t' && rest[i] != '/' &&
             rest[i] != ',' && rest[i] != ';' && rest[i] != '=')
        ++i;
      std::string w(rest.substr(start, i - start));
      if (w[0] == '/')
        switches->push_back(Upper(w));
      else
        words.push_back(w);
    }
    return words;
  }

  static bool HasWildcards(std::string_view s) {
    return s.find_first_of("*?") != std::string_view::npos;
  }

  // The name a copy or rename takes: the target pattern's "?" places take the source's characters.
  static std::string ApplyPattern(const std::string& source, const std::string& pattern) {
    auto fields = [](std::string_view name, bool pat) {
      std::string f(11, ' ');
      size_t dot = name.find('.');
      auto fill = [&](std::string_view part, size_t at, size_t width) {
        for (size_t i = 0; i < part.size() && i < width; ++i) {
          if (pat && part[i] == '*') {
            for (size_t k = i; k < width; ++k) f[at + k] = '?';
            return;
          }
          f[at + i] = part[i];
        }
      };
      fill(name.substr(0, dot), 0, 8);
      if (dot != std::string_view::npos) fill(name.substr(dot + 1), 8, 3);
      return f;
    };
    std::string s = fields(source, false), p = fields(pattern, true);
    for (size_t i = 0; i < 11; ++i)
      if (p[i] == '?') p[i] = s[i];
    auto strip = [](std::string x) {
      while (!x.empty() && x.back() == ' ') x.pop_back();
      return x;
    };
    std::string name = strip(p.substr(0, 8)), ext = strip(p.substr(8));
    return ext.empty() ? name : name + "." + ext;
  }

  bool IsDirectory(std::string_view path) {
    uint8_t attr = 0;
    return dos.GetAttributes(path, &attr) == kDosOk && (attr & kAttrDirectory);
  }

  static std::string Join(std::string_view dir, std::string_view name) {
    std::string d(dir);
    if (!d.empty() && d.back() != '\\' && d.back() != ':') d += '\\';
    return d + std::string(name);
  }

  // The matching ordinary files of a file pattern: the directory part and the names.
  bool Expand(std::string_view pattern, std::string* dir, std::vector<std::string>* names) {
    std::string s(pattern);
    if (!HasWildcards(s) && IsDirectory(s)) s = Join(s, "*.*");
    std::string_view d, n;
    SplitDir(s, &d, &n);
    *dir = std::string(d);
    names->clear();
    if (!HasWildcards(n)) {
      names->emplace_back(Upper(n));
      return true;
    }
    DosSearch search;
    DosDirEntry e;
    for (int r = dos.FindFirst(s, 0, &search, &e); r == kDosOk; r = dos.FindNext(&search, &e))
      names->push_back(e.name);
    return !names->empty();
  }

  int Echo(std::string_view rest) {
    if (rest.empty()) {
      Say("ECHO is on");
      return 0;
    }
    // ECHO ON and ECHO OFF only switch echoing, which one command line does not show.
    std::string word = Upper(Trim(rest));
    if ((rest[0] == ' ' || rest[0] == '\t') && (word == "ON" || word == "OFF")) return 0;
    Say(rest.substr(1));  // the delimiter after ECHO ("ECHO." gives an empty line) is dropped
    return 0;
  }

  int Type(const std::vector<std::string>& words) {
    if (words.empty()) {
      Complain("Required parameter missing");
      return 1;
    }
    int h;
    if (int e = dos.Open(words[0], DosAccess::kRead, &h)) {
      Complain(e == kDosPathNotFound ? "Path not found - " + Upper(words[0])
                                     : "File not found - " + Upper(words[0]));
      return 1;
    }
    char buf[4096];
    size_t n;
    while (dos.Read(h, buf, sizeof buf, &n) == kDosOk && n > 0) out(std::string_view(buf, n));
    dos.Close(h);
    return 0;
  }

  int Del(const std::vector<std::string>& words) {
    if (words.empty()) {
      Complain("Required parameter missing");
      return 1;
    }
    std::string dir;
    std::vector<std::string> names;
    if (!Expand(words[0], &dir, &names)) {
      Complain("File not found");
      return 1;
    }
    int result = 0;
    for (const std::string& n : names) {
      int e = dos.Delete(Join(dir, n));
      if (e == kDosFileNotFound || e == kDosPathNotFound) {
        Complain("File not found");
        result = 1;
      } else if (e) {
        Complain("Access denied");
        result = 1;
      }
    }
    return result;
  }

  int Ren(const std::vector<std::string>& words) {
    if (words.size() < 2) {
      Complain("Required parameter missing");
      return 1;
    }
    std::string_view targetDir, targetName;
    SplitDir(words[1], &targetDir, &targetName);
    if (!targetDir.empty()) {
      Complain("Invalid parameter");
      return 1;
    }
    std::string dir;
    std::vector<std::string> names;
    if (!Expand(words[0], &dir, &names)) {
      Complain("Duplicate file name or file not found");
      return 1;
    }
    int result = 0;
    for (const std::string& n : names) {
      std::string to = ApplyPattern(n, Upper(targetName));
      if (dos.Rename(Join(dir, n), Join(dir, to)) != kDosOk) {
        Complain("Duplicate file name or file not found");
        result = 1;
      }
    }
    return result;
  }

  int Md(const std::vector<std::string>& words) {
    if (words.empty()) {
      Complain("Required parameter missing");
      return 1;
    }
    if (dos.MakeDirectory(words[0]) != kDosOk) {
      Complain("Unable to create directory");
      return 1;
    }
    return 0;
  }

  int Rd(const std::vector<std::string>& words) {
    if (words.empty()) {
      Complain("Required parameter missing");
      return 1;
    }
    if (dos.RemoveDirectory(words[0]) != kDosOk) {
      Complain("Invalid path, not directory,");
      Complain("or directory not empty");
      return 1;
    }
    return 0;
  }

  int Cd(const std::vector<std::string>& words) {
    if (words.empty() || (words[0].size() == 2 && words[0][1] == ':')) {
      int drive = words.empty() ? 0 : Upper(words[0])[0] - 'A' + 1;
      std::string dir;
      if (dos.GetCurrentDirectory(drive, &dir) != kDosOk) {
        Complain("Invalid drive specification");
        return 1;
      }
      char letter = static_cast<char>('A' + (drive ? drive : dos.CurrentDrive()) - 1);
      Say(std::string(1, letter) + ":\\" + dir);
      return 0;
    }
    if (dos.ChangeDirectory(words[0]) != kDosOk) {
      Complain("Invalid directory");
      return 1;
    }
    return 0;
  }

  static std::string Thousands(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
      if (i && (digits.size() - i) % 3 == 0) out += ',';
      out += digits[i];
    }
    return out;
  }

  static std::string Pad(std::string s, size_t width, bool right) {
    if (s.size() >= width) return s;
    return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
  }

  int Dir(const std::vector<std::string>& words, const std::vector<std::string>& switches) {
    bool bare = false;
    for (const std::string& s : switches)
      if (s == "/B") bare = true;
    std::string pattern = words.empty() ? "*.*" : words[0];
    if (!HasWildcards(pattern) && IsDirectory(pattern)) {
      pattern = Join(pattern, "*.*");
    } else {
      std::string_view d, n;
      SplitDir(pattern, &d, &n);
      if (n.empty()) pattern += "*.*";
      // A name without an extension lists every extension of that name.
      else if (!HasExtension(n))
        pattern += ".*";
    }
    std::string full;
    if (dos.FullPath(pattern, &full) != kDosOk) {
      Complain("Invalid drive specification");
      return 1;
    }
    std::string_view fullDir, fullName;
    SplitDir(full, &fullDir, &fullName);
    std::string shownDir(fullDir);
    if (shownDir.size() > 3) shownDir.pop_back();
    char letter = full[0];
    DosSearch search;
    DosDirEntry e;
    int r = dos.FindFirst(pattern, kAttrDirectory, &search, &e);
    if (!bare) {
      std::string label = dos.Label(letter);
      out("\r\n");
      Say(label.empty() ? std::string(" Volume in drive ") + letter + " has no label"
                        : std::string(" Volume in drive ") + letter + " is " + label);
      Say(" Directory of " + shownDir);
      out("\r\n");
    }
    if (r != kDosOk) {
      Complain(r == kDosPathNotFound || r == kDosInvalidDrive ? "Path not found"
                                                              : "File not found");
      return 1;
    }
    int files = 0;
    uint64_t bytes = 0;
    for (; r == kDosOk; r = dos.FindNext(&search, &e)) {
      bool isDir = e.attributes & kAttrDirectory;
      if (bare) {
        if (e.name != "." && e.name != "..") Say(e.name);
        continue;
      }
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
      Say(Pad(base, 8, false) + " " + Pad(ext, 3, false) + " " + size + " " + when);
      if (!isDir) {
        ++files;
        bytes += e.size;
      }
    }
    if (!bare) {
      Say(Pad(std::to_string(files), 9, true) + " file(s)" + Pad(Thousands(bytes), 15, true) +
          " bytes");
      int64_t free = dos.FreeSpace(letter - 'A' + 1);
      Say(Pad(Thousands(free < 0 ? 0 : static_cast<uint64_t>(free)), 32, true) + " bytes free");
    }
    return 0;
  }

  // Copies one file (or device) to an open destination handle; false after a failure it reported.
  bool CopyInto(const std::string& source, int destination, const std::string& destName,
                bool* sourceMissing) {
    int in;
    int e = dos.Open(source, DosAccess::kRead, &in);
    if (e) {
      *sourceMissing = true;
      Complain((e == kDosPathNotFound ? "Path not found - " : "File not found - ") + Upper(source));
      return false;
    }
    char buf[32768];
    size_t n, written;
    bool ok = true;
    while (ok) {
      if (dos.Read(in, buf, sizeof buf, &n) != kDosOk) {
        Complain("Read fault error reading " + Upper(source));
        ok = false;
        break;
      }
      if (n == 0) break;
      int w = dos.Write(destination, buf, n, &written);
      if (w != kDosOk || written < n) {
        if (dos.IsDevice(destination))
          Complain("Write fault error writing device " + destName);
        else if (w == kDosWriteProtected)
          Complain("Write protect error writing drive " + destName.substr(0, 1));
        else
          Complain("Insufficient disk space");
        ok = false;
      }
    }
    if (ok && !dos.IsDevice(destination) && !dos.IsDevice(in)) {
      uint32_t stamp;
      if (dos.GetDateTime(in, &stamp) == kDosOk) dos.SetDateTime(destination, stamp);
    }
    dos.Close(in);
    return ok;
  }

  int Copy(const std::vector<std::string>& words) {
    if (words.empty()) {
      Complain("Required parameter missing");
      return 1;
    }
    std::string srcDir;
    std::vector<std::string> names;
    bool wildcard = HasWildcards(words[0]) || IsDirectory(words[0]);
    int copied = 0;
    auto report = [&](int result) {
      Say(Pad(std::to_string(copied), 9, true) + " file(s) copied");
      return result;
    };
    if (!Expand(words[0], &srcDir, &names)) {
      Complain("File not found - " + Upper(words[0]));
      return report(1);
    }
    std::string target = words.size() > 1 ? words[1] : ".";
    std::string_view tDir, tName;
    SplitDir(target, &tDir, &tName);
    bool toDevice = DeviceFromName(tName).has_value() && !tName.empty();
    bool toDir =
        !toDevice && (tName.empty() || tName == "." || tName == ".." || IsDirectory(target));
    bool toPattern = !toDevice && !toDir && HasWildcards(tName);
    int into = -1;  // one destination file that every source goes into, as DOS joins them
    std::string intoPath;
    int result = 0;
    for (const std::string& name : names) {
      std::string source = Join(srcDir, name);
      std::string dest = toDir       ? Join(target, name)
                         : toPattern ? Join(tDir, ApplyPattern(name, Upper(tName)))
                                     : target;
      std::string srcFull, destFull;
      if (!toDevice && dos.FullPath(source, &srcFull) == kDosOk &&
          dos.FullPath(dest, &destFull) == kDosOk && srcFull == destFull) {
        Complain("File cannot be copied onto itself");
        result = 1;
        continue;
      }
      int probe;
      if (dos.Open(source, DosAccess::kRead, &probe) != kDosOk) {
        Complain("File not found - " + Upper(source));
        result = 1;
        continue;
      }
      dos.Close(probe);
      if (wildcard) Say(Upper(source));
      int h;
      bool join = !toDevice && !toDir && !toPattern && into >= 0;
      if (join) {
        h = into;
      } else if (int e = dos.Create(dest, &h); e != kDosOk) {
        Complain(toDevice ? "Write fault error writing device " + Upper(std::string(tName))
                          : std::string("File creation error"));
        result = 1;
        break;
      }
      bool missing = false;
      bool ok = CopyInto(source, h, toDevice ? Upper(std::string(tName)) : Upper(dest), &missing);
      if (!join && !toDevice && !toDir && !toPattern) {
        into = h;
        intoPath = dest;
      }
      if (!ok) {
        // No half-written file stands in place of a good one.
        if (into == h) into = -1;
        dos.Close(h);
        if (!toDevice) dos.Delete(dest);
        result = 1;
        if (!missing) break;
        continue;
      }
      if (h != into && dos.Close(h) != kDosOk) {
        Complain(toDevice ? "Write fault error writing device " + Upper(std::string(tName))
                          : std::string("Insufficient disk space"));
        if (!toDevice) dos.Delete(dest);
        result = 1;
        break;
      }
      ++copied;
    }
    if (into >= 0 && dos.Close(into) != kDosOk) {
      Complain("Insufficient disk space");
      dos.Delete(intoPath);
      result = 1;
      copied = 0;
    }
    if (into >= 0 && copied > 1) copied = 1;  // joined into one file
    return report(result);
  }

  int Run(std::string_view line);
};

// Takes the redirections out of a command line: "> name" and ">> name".
bool TakeRedirection(std::string* line, std::string* target, bool* append) {
  size_t at = line->find('>');
  if (at == std::string::npos) return false;
  *append = at + 1 < line->size() && (*line)[at + 1] == '>';
  size_t start = at + (*append ? 2 : 1);
  while (start < line->size() && ((*line)[start] == ' ' || (*line)[start] == '\t')) ++start;
  size_t end = start;
  while (end < line->size() && (*line)[end] != ' ' && (*line)[end] != '\t' && (*line)[end] != '>' &&
         (*line)[end] != '<' && (*line)[end] != '|')
    ++end;
  *target = line->substr(start, end - start);
  line->erase(at, end - at);
  return true;
}

int Shell::Run(std::string_view rawLine) {
  std::string line(Trim(rawLine));
  std::string target;
  bool append = false;
  std::string redirectTo;
  bool redirected = false;
  while (TakeRedirection(&line, &target, &append)) {
    redirectTo = target;
    redirected = true;
  }
  int handle = -1;
  if (redirected) {
    if (redirectTo.empty()) {
      Complain("Syntax error");
      return 1;
    }
    int e = append ? dos.Open(redirectTo, DosAccess::kWrite, &handle) : kDosFileNotFound;
    if (e == kDosOk)
      dos.Seek(handle, 0, DosSeekFrom::kEnd, nullptr);
    else if (dos.Create(redirectTo, &handle) != kDosOk) {
      Complain("File creation error");
      return 1;
    }
    std::string host;
    if (DeviceFromName(redirectTo.substr(redirectTo.find_last_of("\\:") + 1)) == DosDevice::kNul)
      redirectHost = "/dev/null";
    else if (dos.IsDevice(handle))
      redirectHost = std::string();  // through the device's handle
    else if (dos.HostPathOf(redirectTo, &host) == kDosOk)
      redirectHost = host;
    out = [this, handle](std::string_view text) {
      size_t done;
      dos.Write(handle, text.data(), text.size(), &done);
    };
  }
  std::string_view cmd = Trim(line);
  int result = 0;
  size_t wordEnd = 0;
  while (wordEnd < cmd.size() &&
         std::string_view(" \t/\\.,;=+").find(cmd[wordEnd]) == std::string_view::npos)
    ++wordEnd;
  std::string word = Upper(cmd.substr(0, wordEnd));
  std::string_view rest = cmd.substr(wordEnd);
  std::vector<std::string> switches;
  std::vector<std::string> words = Words(rest, &switches);
  if (cmd.empty() || word == "REM") {
    result = 0;
  } else if (word.size() == 2 && word[1] == ':' && Trim(rest).empty()) {
    if (dos.SelectDrive(word[0] - 'A' + 1) != kDosOk) {
      Complain("Invalid drive specification");
      result = 1;
    }
  } else if (word == "ECHO") {
    result = Echo(rest);
  } else if (word == "TYPE") {
    result = Type(words);
  } else if (word == "DEL" || word == "ERASE") {
    result = Del(words);
  } else if (word == "REN" || word == "RENAME") {
    result = Ren(words);
  } else if (word == "MD" || word == "MKDIR") {
    result = Md(words);
  } else if (word == "RD" || word == "RMDIR") {
    result = Rd(words);
  } else if (word == "CD" || word == "CHDIR") {
    result = Cd(words);
  } else if (word == "DIR") {
    result = Dir(words, switches);
  } else if (word == "COPY") {
    result = Copy(words);
  } else {
    size_t programEnd = cmd.find_first_of(" \t/");
    std::string program(cmd.substr(0, programEnd));
    std::string tail(programEnd == std::string_view::npos ? "" : cmd.substr(programEnd));
    ExecContext child = context;
    child.output = out;
    child.errors = err;
    int exitCode = 0;
    int e = Start(child, program, tail, &exitCode, redirectHost ? &*redirectHost : nullptr);
    if (e == kDosFileNotFound || e == kDosPathNotFound) {
      Complain("Bad command or file name");
      result = 1;
    } else if (e == kDosNotEnoughMemory) {
      Complain("Insufficient memory");
      result = 1;
    } else if (e) {
      Complain("Access denied");
      result = 1;
    } else {
      result = exitCode;
    }
  }
  if (handle >= 0) dos.Close(handle);
  return result;
}

}  // namespace

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t' || tail[i] == '\r')) ++i;
    if (i >= tail.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < tail.size() && (quoted || (tail[i] != ' ' && tail[i] != '\t' && tail[i] != '\r'))) {
      if (tail[i] == '"')
        quoted = !quoted;
      else
        arg += tail[i];
      ++i;
    }
    args.push_back(arg);
  }
  return args;
}

int RunCommandLine(const ExecContext& context, std::string_view line) {
  Sink discard = [](std::string_view) {};
  Shell shell{context, context.dos, context.output ? context.output : discard,
              context.errors ? context.errors : (context.output ? context.output : discard),
              std::nullopt};
  return shell.Run(line);
}

namespace {

int Start(const ExecContext& context, std::string_view program, std::string_view tail,
          int* exitCode, const std::string* stdoutPath) {
  program = Trim(program);
  if (IsInterpreter(program)) {
    std::string_view t = TrimLeft(tail);
    int status = 0;
    if (t.size() >= 2 && t[0] == '/' && (t[1] == 'C' || t[1] == 'c'))
      status = RunCommandLine(context, t.substr(2));
    if (exitCode) *exitCode = status;
    return kDosOk;
  }
  std::string hostPath, dosPath;
  if (int e = FindProgram(context.dos, context.env, program, &hostPath, &dosPath)) return e;
  if (Upper(dosPath).ends_with(".BAT")) {
    std::ifstream in(hostPath, std::ios::binary);
    char head[2] = {0, 0};
    in.read(head, 2);
    if (!(head[0] == '#' && head[1] == '!'))
      return RunBatch(context, hostPath, dosPath, tail, exitCode);
  }
  return RunHost(context, hostPath, tail, exitCode, stdoutPath);
}

}  // namespace

int RunProgram(const ExecContext& context, std::string_view program, std::string_view tail,
               int* exitCode) {
  return Start(context, program, tail, exitCode, nullptr);
}

int RunProgram(Machine& machine, std::string_view program, std::string_view tail, int* exitCode) {
  if (machine.programRunner) return machine.programRunner(program, tail, exitCode);
  ExecContext context{machine.dos,
                      machine.env,
                      &machine.backend,
                      [&machine](std::string_view text) { machine.console.Write(text); },
                      {}};
  return RunProgram(context, program, tail, exitCode);
}

}  // namespace platform
