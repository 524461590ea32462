/*
 * Wires a scripted backend to a machine so that a test can type keys, run programs and read the
 * screen back. The constructor parses the key script, starts time at the fixed moment and installs
 * callbacks for console output and program runs. Mapping the first drive also connects the printer
 * and serial ports to files, which DeviceOutput reads.
 */
#include "platform/fake/fake_machine.h"

#include <stdexcept>

#include "platform/bios/cp437.h"
#include "platform/shell/shell.h"

namespace platform::fake {
namespace {

std::vector<KeyEvent> MustParse(std::string_view script) {
  std::string error;
  auto keys = ParseKeyScript(script, &error);
  if (!keys) throw std::invalid_argument("bad key script in test: " + error);
  return *keys;
}

}  // namespace

DateTime FixedStart() {
  return *ParseDateTime("2026-12-20 14:30:00");
}

FakeMachine::FakeMachine(std::string_view keyScript, Environment env)
    : backend(MustParse(keyScript), FixedStart()), machine(backend, std::move(env)) {
  // Tests never see the host's drives or working directory.
  machine.dos = DosFs();
  // This callback and the runner below capture this, so they hold only while the object keeps its
  // address.
  machine.dos.devices().SetConsole([this](std::string_view text) { machine.console.Write(text); });
  machine.programRunner = [this](std::string_view program, std::string_view tail, int* exitCode) {
    // Recorded before the fake check, so faked runs are listed too.
    programRuns.push_back({std::string(program), std::string(tail)});
    if (fakeRun_) {
      // A fake run that gives an error leaves the caller's exit code untouched.
      if (exitCode && fakeError_ == 0) *exitCode = fakeExit_;
      return fakeError_;
    }
    ExecContext context{machine.dos,
                        machine.env,
                        &backend,
                        [this](std::string_view text) { machine.console.Write(text); },
                        {}};
    // With a failure handler set, text sent to errors is dropped.
    if (machine.commandFailed) {
      context.failed = machine.commandFailed;
      context.errors = [](std::string_view) {};
    }
    return RunProgram(context, program, tail, exitCode);
  };
}

std::string FakeMachine::DeviceOutput(DosDevice device) const {
  return devicesDir_ ? devicesDir_->Read(DeviceName(device)) : std::string();
}

const std::string& FakeMachine::MapTempDrive(char letter) {
  if (!devicesDir_) {
    devicesDir_ = std::make_unique<TempDir>("devices");
    for (DosDevice d :
         {DosDevice::kLpt1, DosDevice::kLpt2, DosDevice::kLpt3, DosDevice::kCom1, DosDevice::kCom2})
      machine.dos.devices().SetTarget(d, devicesDir_->At(DeviceName(d)));
  }
  // Held by pointer, so the TempDir stays put when the vector grows for a later drive.
  tempDirs_.push_back(std::make_unique<TempDir>(std::string("drive-") + letter));
  machine.dos.MapDrive(letter, tempDirs_.back()->path());
  return tempDirs_.back()->path();
}

void FakeMachine::Type(std::string_view keyScript) {
  backend.AddKeys(MustParse(keyScript));
}

std::string FakeMachine::RowBytes(int row) const {
  std::string out;
  // Row 25 here is row 24 in Video.
  for (int c = 0; c < Video::kColumns; ++c)
    out += static_cast<char>(machine.video.CharAt(row - 1, c));
  return out;
}

std::string FakeMachine::Row(int row) const {
  return Cp437ToUtf8(RowBytes(row));
}

}  // namespace platform::fake
