// Real DOS executables cannot run on the host; they are handed to a PC emulator (dosbox unless
// DOS_EMULATOR names another command or turns this off), which is given the session's drives,
// its current drive and directory, the program's command tail and the DOS environment, runs the
// program and ends with it. What the program leaves in ERRORLEVEL comes back as its exit code.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dosfs.h"
#include "platform/dos/environment.h"
#include "platform/dos/exec.h"

namespace platform {

inline constexpr const char* kEmulatorSetting = "DOS_EMULATOR";

// Whether the file is a program for DOS rather than for the host: an .EXE with the DOS header's
// signature, or a .COM that is neither a host executable (ELF) nor a script (#!). name is the DOS
// name, for its extension.
bool IsDosExecutable(std::string_view name, std::string_view firstBytes);

// What runs DOS programs here.
struct EmulatorChoice {
  enum class State {
    kReady,         // command is the emulator's host path
    kTurnedOff,     // DOS_EMULATOR=off
    kNotInstalled,  // no such command (command: the name that was looked for)
    kNoDisplay,     // nothing can show the emulator's window
  };
  State state = State::kNotInstalled;
  std::string command;
};

// The host's view that the choice depends on; each value as the host environment holds it.
struct EmulatorHost {
  std::optional<std::string> setting;  // DOS_EMULATOR
  std::string path;                    // the host's PATH
  std::optional<std::string> display, waylandDisplay, sdlVideoDriver;
};

// Unset DOS_EMULATOR: dosbox from the host's PATH. "off": none. Else the command it names, a
// path or a name found on PATH. A window needs DISPLAY or WAYLAND_DISPLAY, unless SDL is told to
// use a driver that draws without one (dummy, offscreen, a console driver).
EmulatorChoice ChooseEmulator(const EmulatorHost& host);

// The host's view as the environment's host variables hold it.
EmulatorHost EmulatorHostOf(const Environment& env);

// The one-line message for a DOS program that cannot be run, naming it (its DOS name).
std::string CannotRunMessage(std::string_view programName, const EmulatorChoice& choice);

// One program run in the emulator.
struct EmulatorRun {
  struct Drive {
    char letter;           // 'A' .. 'Z'
    std::string hostRoot;  // the host directory that is its root
    std::string label;     // CP437; empty for none
    std::string currentDir;  // below the root, without leading backslash: "TIRAX"
  };
  std::vector<Drive> drives;
  char currentDrive = 'C';
  std::string program;  // its DOS path, "C:\TIRAX\TIRAX.EXE"
  std::string tail;     // the command tail, CP437
  std::vector<std::pair<std::string, std::string>> environment;  // DOS variables, CP437
  // The program's standard output is caught in a file of the control directory, for the
  // interpreter to pass on where the command line sent it; otherwise it is shown in the window.
  bool captureOutput = false;
};

// The emulator's configuration: its own settings, and start-up lines that mount the control
// directory on a letter of its own, run the run's batch file there and end the emulator. The
// emulator reads its configuration with host line ends.
std::string EmulatorConfig(const EmulatorRun& run, const std::string& controlDir);

// The batch file the emulator runs (CP437, DOS line ends; the emulator holds only short start-up
// lines in its configuration): each drive mounted from a link in controlDir (so that no host path
// needs quoting), the drives' current directories, the environment, the program run in the
// current drive, and its ERRORLEVEL written to the control directory.
std::string EmulatorBatch(const EmulatorRun& run, const std::string& controlDir);

// The link EmulatorConfig mounts drive letter from, inside controlDir.
std::string EmulatorDriveLink(const std::string& controlDir, char letter);

// The names of what the run leaves in the control directory.
inline constexpr const char* kEmulatorExitFile = "EXITCODE.TXT";
inline constexpr const char* kEmulatorOutputFile = "OUTPUT.TXT";
inline constexpr const char* kEmulatorConfigFile = "emulator.conf";
inline constexpr const char* kEmulatorBatchFile = "RUN.BAT";

// The ERRORLEVEL the run wrote ("37\r\n"), or nothing when it wrote none (the emulator was
// closed before the program ended).
std::optional<int> ParseEmulatorExitCode(std::string_view text);

// Runs the DOS program at dosPath (as FindProgram found it) in the emulator with the session's
// drives, current directories and DOS environment, and waits for it: 0 when it ran, with its
// ERRORLEVEL in *exitCode; 11 (bad format) when no emulator can run it here, which
// CannotRunMessage explains; another DOS error when the run could not be set up. stdoutPath as
// for StartHostProgram: when given, the program's output is caught and appended to that host
// file (empty: passed to context.output); else it shows in the emulator's window. The drives and
// directories are the session's as before, whatever the program did with the emulator's own.
[[nodiscard]] DosCode StartDosProgram(const ExecContext& context, const std::string& dosPath,
                                      std::string_view tail, int* exitCode,
                                      const std::string* stdoutPath);

}  // namespace platform
