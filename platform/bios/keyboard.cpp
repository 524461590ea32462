#include "platform/bios/keyboard.h"

namespace platform {

uint8_t Keyboard::ReadKey() {
  if (pendingScan_) {
    uint8_t scan = *pendingScan_;
    pendingScan_.reset();
    return scan;
  }
  KeyEvent k = ReadEvent();
  if (k.Extended()) pendingScan_ = k.scan;
  return k.ch;
}

KeyEvent Keyboard::ReadEvent() {
  if (pendingScan_) {
    // Half of an extended key was read as codes; hand out the rest as a key of its own.
    KeyEvent k{*pendingScan_, 0};
    pendingScan_.reset();
    return k;
  }
  if (ahead_) {
    KeyEvent k = *ahead_;
    ahead_.reset();
    return k;
  }
  for (;;) {
    if (auto k = backend_.TakeKey(video_, -1)) return *k;
  }
}

bool Keyboard::KeyPressed() {
  if (pendingScan_ || ahead_) return true;
  ahead_ = backend_.TakeKey(video_, 0);
  return ahead_.has_value();
}

bool Keyboard::WaitForKey(int ms) {
  if (pendingScan_ || ahead_) return true;
  ahead_ = backend_.TakeKey(video_, ms < 0 ? 0 : ms);
  return ahead_.has_value();
}

void Keyboard::Flush() {
  pendingScan_.reset();
  ahead_.reset();
}

}  // namespace platform
