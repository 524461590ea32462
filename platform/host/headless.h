// Headless runs and tests: keys from a key script, virtual time, and the screen dump format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios/backend.h"

namespace platform {

// Parses a key script: characters as they stand (UTF-8 text becomes CP437), <Enter> <Esc> <Tab>
// <Bksp> <Up> <Down> <Left> <Right> <PgUp> <PgDn> <Home> <End> <Ins> <Del> <F1>..<F10> name keys,
// "<<" is a "<", line ends are ignored. nullopt and a message for an unknown key name.
std::optional<std::vector<KeyEvent>> ParseKeyScript(std::string_view text, std::string* error);

// A key as a key script writes it: "<Enter>", "<F4>", "<<", or the character in UTF-8.
std::string KeyScriptName(const KeyEvent& key);

// One screen in the dump format: "--- screen", 25 text lines, 25 attribute lines, the cursor line.
std::string FormatScreen(const Video& video);

// Keys from a list and virtual time. With a dump file, the screen is appended to it each time a key
// is taken. A blocking read with no keys left ends the program with status 3.
class ScriptedBackend : public Backend {
 public:
  ScriptedBackend(std::vector<KeyEvent> keys, DateTime start);

  void SetDumpFile(std::string hostPath) { dumpPath_ = std::move(hostPath); }
  // Appends the screen to the dump file, if there is one; false when it cannot be written.
  bool DumpScreen(const Video& video);
  // Why a screen could not be written, the first time one could not; empty while all could.
  const std::string& DumpError() const { return dumpError_; }

  void AddKeys(const std::vector<KeyEvent>& keys) {
    keys_.insert(keys_.end(), keys.begin(), keys.end());
  }
  size_t KeysLeft() const { return keys_.size() - next_; }

  void Present(const Video& video) override;
  std::optional<KeyEvent> TakeKey(const Video& video, int timeoutMs) override;
  void Sleep(const Video& video, int ms) override;
  int64_t MonotonicMs() override { return nowMs_; }
  DateTime Now() override;
  void Tone(int hz) override;
  uint8_t NaturalVideoMode() const override { return naturalMode_; }
  void SetBreakCheck(bool on) override { breakCheck = on; }

  void SetNaturalVideoMode(uint8_t mode) { naturalMode_ = mode; }

  // What tests look at.
  std::vector<int> tones;  // every Tone call, 0 included
  int presents = 0;
  bool breakCheck = true;

 private:
  std::vector<KeyEvent> keys_;
  size_t next_ = 0;
  int64_t startEpochMs_;
  int64_t nowMs_ = 0;
  int64_t idlePolls_ = 0;
  std::string dumpPath_;
  std::string dumpError_;
  uint8_t naturalMode_ = Video::kModeColour;
};

}  // namespace platform
