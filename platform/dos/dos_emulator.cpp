#include "platform/dos/dos_emulator.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/bios/ascii.h"
#include "platform/dos/dos_errors.h"

namespace platform {
namespace {

std::string UpperExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.find_last_of("\\:");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return {};
  return AsciiUpper(name.substr(dot + 1));
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A command name as the host's shell finds it: a path as it stands, a bare name on PATH.
std::optional<std::string> FindHostCommand(const std::string& command, const std::string& path) {
  if (command.find('/') != std::string::npos) {
    if (IsExecutableFile(command)) return command;
    return std::nullopt;
  }
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find(':', pos);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(pos, end - pos);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + command;
    if (IsExecutableFile(candidate)) return candidate;
    pos = end + 1;
  }
  return std::nullopt;
}

// SDL drivers that draw without a window system: a test's dummy, the console's own.
constexpr std::array<std::string_view, 7> kDriversWithoutDisplay = {
    "dummy", "offscreen", "kmsdrm", "fbcon", "directfb", "aalib", "caca"};

bool NonEmpty(const std::optional<std::string>& value) { return value && !value->empty(); }

// The emulator's batch language expands %; the text is meant literally.
std::string Literal(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// A control directory's drive: the last letter neither the session nor the emulator uses (it
// keeps Z: for its own commands).
char ControlLetter(const EmulatorRun& run) {
  for (char letter = 'Y'; letter > 'C'; --letter) {
    const bool used = std::any_of(run.drives.begin(), run.drives.end(),
                                  [&](const EmulatorRun::Drive& d) { return d.letter == letter; });
    if (!used) return letter;
  }
  return 0;
}

}  // namespace

bool IsDosExecutable(std::string_view name, std::string_view firstBytes) {
  const std::string ext = UpperExtension(name);
  if (ext == "EXE")
    return firstBytes.starts_with("MZ") || firstBytes.starts_with("ZM");
  if (ext == "COM")
    return !firstBytes.starts_with("\x7F" "ELF") && !firstBytes.starts_with("#!");
  return false;
}

EmulatorChoice ChooseEmulator(const EmulatorHost& host) {
  EmulatorChoice choice;
  std::string command = "dosbox";
  if (host.setting) {
    if (*host.setting == "off") {
      choice.state = EmulatorChoice::State::kTurnedOff;
      return choice;
    }
    if (!host.setting->empty()) command = *host.setting;
  }
  const std::optional<std::string> found = FindHostCommand(command, host.path);
  if (!found) {
    choice.state = EmulatorChoice::State::kNotInstalled;
    choice.command = command;
    return choice;
  }
  choice.command = *found;
  const bool driverWithoutDisplay =
      host.sdlVideoDriver &&
      std::find(kDriversWithoutDisplay.begin(), kDriversWithoutDisplay.end(),
                *host.sdlVideoDriver) != kDriversWithoutDisplay.end();
  if (!NonEmpty(host.display) && !NonEmpty(host.waylandDisplay) && !driverWithoutDisplay) {
    choice.state = EmulatorChoice::State::kNoDisplay;
    return choice;
  }
  choice.state = EmulatorChoice::State::kReady;
  return choice;
}

std::string CannotRunMessage(std::string_view programName, const EmulatorChoice& choice) {
  const std::string name(programName);
  switch (choice.state) {
    case EmulatorChoice::State::kTurnedOff:
      return name + " is a DOS program; it cannot run here (DOS_EMULATOR is off)";
    case EmulatorChoice::State::kNotInstalled:
      if (choice.command == "dosbox")
        return name + " is a DOS program: install dosbox to run it";
      return name + " is a DOS program: the emulator DOS_EMULATOR names (" + choice.command +
             ") is not installed";
    case EmulatorChoice::State::kNoDisplay:
      return name + " is a DOS program: running it in " + choice.command.substr(
                 choice.command.rfind('/') + 1) + " needs a graphical display (DISPLAY)";
    case EmulatorChoice::State::kReady:
      break;
  }
  return name + " is a DOS program";
}

std::string EmulatorDriveLink(const std::string& controlDir, char letter) {
  return controlDir + "/drive-" + AsciiLower(letter);
}

std::string EmulatorConfig(const EmulatorRun& run, const std::string& controlDir) {
  const char control = ControlLetter(run);
  std::string c;
  // The window as the user's own settings have it; MIDI only where asked for, since a missing
  // sequencer ends the emulator at start.
  c += "[sdl]\nfullscreen=false\noutput=surface\n";
  c += "[midi]\nmpu401=none\nmididevice=none\n";
  c += "[autoexec]\n@echo off\n";
  c += std::string("mount ") + control + " \"" + controlDir + "\" > nul\n";
  c += std::string(1, control) + ":\\" + kEmulatorBatchFile + "\n";
  c += "exit\n";
  return c;
}

std::string EmulatorBatch(const EmulatorRun& run, const std::string& controlDir) {
  const char control = ControlLetter(run);
  std::string c = "@echo off\r\n";
  // Quiet mounts: the user sees the program, not the set-up.
  for (const EmulatorRun::Drive& d : run.drives) {
    c += std::string("mount ") + d.letter + " \"" + EmulatorDriveLink(controlDir, d.letter) + "\"";
    if (!d.label.empty()) c += " -label " + d.label;
    c += " > nul\r\n";
  }
  for (const EmulatorRun::Drive& d : run.drives) {
    if (d.currentDir.empty()) continue;
    c += std::string(1, d.letter) + ":\r\ncd \\" + Literal(d.currentDir) + "\r\n";
  }
  for (const auto& [name, value] : run.environment) {
    // The emulator's own command interpreter stays its COMSPEC; text the batch language would
    // take as a redirection cannot be set through it.
    if (name == "COMSPEC" || name.find_first_of("<>|= ") != std::string::npos ||
        value.find_first_of("<>|") != std::string::npos)
      continue;
    c += "set " + Literal(name) + "=" + Literal(value) + "\r\n";
  }
  c += std::string(1, run.currentDrive) + ":\r\n";
  c += Literal(run.program);
  if (!run.tail.empty()) c += " " + Literal(run.tail);
  if (run.captureOutput) c += std::string(" > ") + control + ":\\" + kEmulatorOutputFile;
  c += "\r\n";
  // ERRORLEVEL n holds for every level from n up, so the first of the falling tests that holds
  // names the level.
  for (int level = 255; level >= 0; --level)
    c += "if errorlevel " + std::to_string(level) + " goto level" + std::to_string(level) +
         "\r\n";
  for (int level = 255; level >= 0; --level) {
    c += ":level" + std::to_string(level) + "\r\n";
    c += "echo " + std::to_string(level) + "> " + control + ":\\" + kEmulatorExitFile + "\r\n";
    c += "goto done\r\n";
  }
  // The start-up lines do not come back from a batch file they start, so it ends the emulator.
  c += ":done\r\nexit\r\n";
  return c;
}

std::optional<int> ParseEmulatorExitCode(std::string_view text) {
  int value = 0;
  size_t digits = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') break;
    value = value * 10 + (ch - '0');
    if (++digits > 3 || value > 255) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return value;
}

namespace {

// Writes text to the file opened with flags (closed after); true when all of it went.
bool WriteAll(const std::string& path, int flags, std::string_view text) {
  const int fd = open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return close(fd) == 0 && done == text.size();
}

bool WriteWhole(const std::string& path, std::string_view text) {
  return WriteAll(path, O_CREAT | O_EXCL | O_NOFOLLOW, text);
}

// The file as it stands, or nothing when it is not there (a link is not followed).
std::optional<std::string> ReadWhole(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string text;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
  }
  close(fd);
  return text;
}

// Takes the control directory away: what stands in it (the drives' links themselves, never what
// they lead to; files the program left on the control drive), then the directory.
void RemoveControlDir(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") unlinkat(dirfd(d), name.c_str(), 0);
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

// The last line the emulator wrote to its log, for a message when it failed.
std::string LastLine(std::string_view log) {
  while (!log.empty() && (log.back() == '\n' || log.back() == '\r')) log.remove_suffix(1);
  const size_t start = log.find_last_of('\n');
  return std::string(start == std::string_view::npos ? log : log.substr(start + 1));
}

}  // namespace

EmulatorHost EmulatorHostOf(const Environment& env) {
  EmulatorHost host;
  host.setting = env.GetHost(kEmulatorSetting);
  host.path = env.GetHost("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  host.display = env.GetHost("DISPLAY");
  host.waylandDisplay = env.GetHost("WAYLAND_DISPLAY");
  host.sdlVideoDriver = env.GetHost("SDL_VIDEODRIVER");
  return host;
}

namespace {

// The emulator's log, beside the configuration in the control directory.
constexpr const char* kEmulatorLogFile = "emulator.log";

// The drives there are to mount, each with its current directory.
std::vector<EmulatorRun::Drive> MountedDrives(DosFs& dos) {
  std::vector<EmulatorRun::Drive> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!dos.IsMapped(letter)) continue;
    const std::string root = dos.HostRoot(letter);
    struct stat st {};
    // A drive made on first use that nobody has used yet is not there to mount.
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    std::string current;
    if (dos.GetCurrentDirectory(letter - 'A' + 1, &current) != kDosOk) current.clear();
    drives.push_back({letter, root, dos.Label(letter), current});
  }
  return drives;
}

// What the emulator is to run, and in what surroundings.
EmulatorRun RunOf(const ExecContext& context, const std::string& dosPath, std::string_view tail,
                  bool captureOutput) {
  EmulatorRun run;
  run.drives = MountedDrives(context.dos);
  run.currentDrive = static_cast<char>('A' + context.dos.CurrentDrive() - 1);
  run.program = dosPath;
  while (!tail.empty() && (tail.front() == ' ' || tail.front() == '\t')) tail.remove_prefix(1);
  run.tail = std::string(tail);
  run.environment = context.env.DosVariables();
  run.captureOutput = captureOutput;
  return run;
}

// A fresh control directory with the drives' links, the configuration, the batch file and an
// empty log in it; 0, or the DOS error with nothing left behind.
DosCode MakeControlDir(const ExecContext& context, const EmulatorRun& run, std::string* control) {
  std::string tmp = context.env.GetHost("TMPDIR").value_or("/tmp");
  if (tmp.empty() || tmp.find('"') != std::string::npos) tmp = "/tmp";
  *control = tmp + "/tirax-dos-XXXXXX";
  if (!mkdtemp(control->data())) return DosCodeFromErrno(errno);
  for (const EmulatorRun::Drive& d : run.drives) {
    if (symlink(d.hostRoot.c_str(), EmulatorDriveLink(*control, d.letter).c_str()) != 0) {
      const DosCode e = DosCodeFromErrno(errno);
      RemoveControlDir(*control);
      return e;
    }
  }
  if (!WriteWhole(*control + "/" + kEmulatorConfigFile, EmulatorConfig(run, *control)) ||
      !WriteWhole(*control + "/" + kEmulatorBatchFile, EmulatorBatch(run, *control)) ||
      !WriteWhole(*control + "/" + kEmulatorLogFile, "")) {
    const DosCode e = DosCodeFromErrno(errno ? errno : EIO);
    RemoveControlDir(*control);
    return e;
  }
  return kDosOk;
}

// The program's output where a host program's would go: appended to the file, or to the device.
void PassOnOutput(const ExecContext& context, const std::string* stdoutPath,
                  const std::string& output) {
  if (stdoutPath && !stdoutPath->empty()) {
    WriteAll(*stdoutPath, O_APPEND, output);
  } else if (stdoutPath && context.output) {
    context.output(output);
  }
}

// Closed before the program ended, or the emulator could not start: said, with the last line of
// the emulator's log when it failed.
void SayUnfinished(const ExecContext& context, const std::string& dosPath,
                   const std::string& command, int status, const std::string& logText) {
  std::string_view dir, name;
  SplitDosPath(dosPath, &dir, &name);
  std::string why =
      std::string(name) + " did not finish in " + command.substr(command.rfind('/') + 1);
  const std::string last = LastLine(logText);
  if (status != 0 && !last.empty()) why += ": " + last;
  const auto& say = context.errors ? context.errors : context.output;
  if (say) say(why + "\r\n");
}

}  // namespace

DosCode StartDosProgram(const ExecContext& context, const std::string& dosPath,
                        std::string_view tail, int* exitCode, const std::string* stdoutPath) {
  const EmulatorChoice choice = ChooseEmulator(EmulatorHostOf(context.env));
  if (choice.state != EmulatorChoice::State::kReady) return kDosBadFormat;
  const EmulatorRun run = RunOf(context, dosPath, tail, stdoutPath != nullptr);
  std::string control;
  if (const DosCode e = MakeControlDir(context, run, &control)) return e;
  const std::string config = control + "/" + kEmulatorConfigFile;
  const std::string log = control + "/" + kEmulatorLogFile;
  int status = 0;
  const DosCode e =
      StartHostCommand(context, {choice.command, "-conf", config}, &status, &log, &log);
  const std::optional<std::string> level = ReadWhole(control + "/" + kEmulatorExitFile);
  const std::string output = ReadWhole(control + "/" + kEmulatorOutputFile).value_or("");
  const std::string logText = ReadWhole(log).value_or("");
  RemoveControlDir(control);
  if (e != kDosOk) return e;

  PassOnOutput(context, stdoutPath, output);
  const std::optional<int> code = level ? ParseEmulatorExitCode(*level) : std::nullopt;
  if (!code) SayUnfinished(context, dosPath, choice.command, status, logText);
  if (exitCode) *exitCode = code.value_or(255);
  return kDosOk;
}

}  // namespace platform
