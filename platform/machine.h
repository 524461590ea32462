// One program's view of the PC: the devices and services it is written against, wired to one
// backend. main builds it; tests build it over the fake backend.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios/backend.h"
#include "platform/bios/console.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/video.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/environment.h"
#include "platform/dos/host_settings.h"

namespace platform {

class Machine {
 public:
  // The video mode comes from DOS_VIDEO_MODE, else from the display; the adapter from DOS_ADAPTER.
  // The drives, devices and start directory come from the host settings (see DosFs::FromHost);
  // CON writes to the console.
  Machine(Backend& backend, Environment env, const HostSettings& settings);
  // The same with the settings of env and the working directory now; a bad setting throws
  // std::invalid_argument (start-up reports them itself, before it builds the machine).
  Machine(Backend& backend, Environment env);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Backend& backend;
  Environment env;
  Video video;
  Console console{video};
  Keyboard keyboard{backend, video};
  DosFs dos;
  // Where RunProgram(Machine&, ...) sends program runs; unset: they run (the interpreter here,
  // other programs on the host). Tests put a recorder in its place. Same results as RunProgram.
  std::function<int(std::string_view program, std::string_view tail, int* exitCode)> programRunner;
  // While set, the command lines RunProgram has the interpreter run tell their failures here
  // (ExecContext::failed) in place of writing the interpreter's messages on the screen.
  std::function<void(int dosError, std::string_view name)> commandFailed;
  // What the program has to tell the host's user that its screens cannot (where on the host
  // something went), in UTF-8 as the host's names are: said on standard error, a line each, once the screen has been
  // given back, after where the printer ports' output went.
  std::vector<std::string> hostNotes;

  // A pause no key ends.
  void Delay(int ms) { backend.Sleep(video, ms); }
  // A pause that a key ends (the key stays waiting); true when a key ended it.
  bool PauseOrKey(int ms) { return keyboard.WaitForKey(ms); }
  void Sound(int hz) { backend.Tone(hz); }
  void NoSound() { backend.Tone(0); }
  // A tone of hz for ms, then silence.
  void Tone(int hz, int ms);
  DateTime Now() { return backend.Now(); }
  // Shows the screen as it stands now, for long work that takes no keys.
  void Present() { backend.Present(video); }
};

}  // namespace platform
