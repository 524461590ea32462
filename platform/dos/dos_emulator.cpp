#include "platform/dos/dos_emulator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace platform {
namespace {

std::string UpperExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.find_last_of("\\:");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return {};
  std::string ext(name.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ext;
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
  return controlDir + "/drive-" + static_cast<char>(letter - 'A' + 'a');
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
  c += ":done\r\n";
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

}  // namespace platform
