// A machine for tests: keys typed from a key script, virtual time starting at a fixed moment, and
// the screen readable cell by cell.
#pragma once

#include <string>
#include <string_view>

#include "platform/headless.h"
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

  ScriptedBackend backend;
  Machine machine;
};

}  // namespace platform::fake
