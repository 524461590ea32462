// The keyboard as DOS programs read it: one code at a time, an extended key as 0 and then its
// scan code on the next read.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/bios/backend.h"

namespace platform {

class Keyboard {
 public:
  Keyboard(Backend& backend, const Video& video) : backend_(backend), video_(video) {}

  // Blocking read of one code.
  uint8_t ReadKey();
  // Blocking read of one whole key (an extended key's 0 and scan code together).
  KeyEvent ReadEvent();
  // Whether a code is waiting; consumes nothing.
  bool KeyPressed();
  // Waits at most ms for a key; true when one is waiting then. Consumes nothing.
  bool WaitForKey(int ms);
  // Drops whatever is waiting, as programs do before a question.
  void Flush();

 private:
  Backend& backend_;
  const Video& video_;
  std::optional<KeyEvent> ahead_;
  std::optional<uint8_t> pendingScan_;
};

}  // namespace platform
