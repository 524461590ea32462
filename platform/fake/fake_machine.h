// A machine for tests: keys typed from a key script, virtual time starting at a fixed moment, and
// the screen readable cell by cell. Its DOS has no drive until the test maps one (MapTempDrive);
// the current drive is C: at its root.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/temp_drive.h"
#include "platform/host/headless.h"
#include "platform/machine.h"

namespace platform::fake {

// 20 Dec 2026, 14:30:00: a fixed start so that anything showing the time is repeatable.
DateTime FixedStart();

class FakeMachine {
 public:
  explicit FakeMachine(std::string_view keyScript = "", Environment env = {});

  // Queues more keys (key script notation); a bad script fails the test.
  void Type(std::string_view keyScript);

  // Row (1..25) as UTF-8 glyphs, and as the CP437 bytes of the screen memory.
  std::string Row(int row) const;
  std::string RowBytes(int row) const;
  uint8_t CharAt(int column, int row) const { return machine.video.CharAt(row - 1, column - 1); }
  uint8_t AttrAt(int column, int row) const { return machine.video.AttrAt(row - 1, column - 1); }
  std::string Screen() const { return FormatScreen(machine.video); }

  // Maps a new temporary directory (removed with the machine) as a drive; returns its host path.
  const std::string& MapTempDrive(char letter);
  // What the programs sent to a printer or serial port: once a drive is mapped, each port writes
  // to a file of its own (before that, the ports are not connected and give 160).
  std::string DeviceOutput(DosDevice device = DosDevice::kLpt1) const;

  // Every program run through RunProgram(machine, ...), in order. Runs take place as on the host
  // (the interpreter, programs on the mapped drives) unless FakeProgramRuns says otherwise.
  struct ProgramRun {
    std::string program, tail;
  };
  std::vector<ProgramRun> programRuns;
  // Runs no program from now on: each run gives dosError (0: it "ran", with exitCode).
  void FakeProgramRuns(int dosError, int exitCode = 0) {
    fakeRun_ = true;
    fakeError_ = dosError;
    fakeExit_ = exitCode;
  }

  ScriptedBackend backend;
  Machine machine;

 private:
  std::vector<std::unique_ptr<TempDir>> tempDirs_;
  std::unique_ptr<TempDir> devicesDir_;
  bool fakeRun_ = false;
  int fakeError_ = 0, fakeExit_ = 0;
};

}  // namespace platform::fake
