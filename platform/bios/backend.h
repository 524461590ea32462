// What differs between the real host (a terminal), headless runs (a key script, virtual time) and
// tests: where the screen is shown, where keys come from, how time passes, the speaker, and
// handing the terminal to a child program.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/bios/clock.h"
#include "platform/bios/keys.h"
#include "platform/bios/video.h"

namespace platform {

class Backend {
 public:
  virtual ~Backend() = default;

  // Brings what the user sees up to date with the screen memory and the cursor.
  virtual void Present(const Video& video) = 0;

  // Takes the next key, waiting at most timeoutMs (negative: without limit); the screen is current
  // while it waits. nullopt when the time ran out.
  virtual std::optional<KeyEvent> TakeKey(const Video& video, int timeoutMs) = 0;

  // A pause that no key ends; the screen is current while it lasts.
  virtual void Sleep(const Video& video, int ms) = 0;

  // Milliseconds of a monotonic clock, and the local date and time.
  virtual int64_t MonotonicMs() = 0;
  virtual DateTime Now() = 0;

  // The speaker: a tone of hz until the next call; 0 is silence.
  virtual void Tone(int hz) = 0;

  // Around a child program that uses the terminal itself.
  virtual void Suspend() {}
  virtual void Resume() {}

  // The console's break check: while on (as DOS starts), the break key (Ctrl-C) ends the program;
  // while off it arrives as the key code 3.
  virtual void SetBreakCheck(bool /*on*/) {}

  // The video mode this display suggests: 3, or 7 where it shows no colours.
  virtual uint8_t NaturalVideoMode() const { return Video::kModeColour; }
};

}  // namespace platform
