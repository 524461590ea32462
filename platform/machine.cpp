/*
 * Wires a machine to its backend and settles the video mode: the backend's, unless the settings or
 * a monochrome adapter override it.
 */
#include "platform/machine.h"

#include <string>

namespace platform {
// DosFs reads the member env, as env_ is already moved from; env must stay declared before dos.
Machine::Machine(Backend& backend_, Environment env_, const HostSettings& settings)
    : backend(backend_), env(std::move(env_)), dos(DosFs::FromHost(settings, env)) {
  // Captures this, so the machine must not change address.
  dos.devices().SetConsole([this](std::string_view text) { console.Write(text); });
  video.mode = backend.NaturalVideoMode();
  if (settings.videoMode) video.mode = *settings.videoMode;
  if (settings.adapter) video.adapter = *settings.adapter;
  // A monochrome adapter has only the monochrome text mode.
  if ((video.adapter == Adapter::kMda || video.adapter == Adapter::kVgaMono) && !settings.videoMode)
    video.mode = Video::kModeMono;
}

Machine::Machine(Backend& backend_, Environment env_)
    : Machine(backend_, env_, HostSettingsOrThrow(env_, HostWorkingDirectory())) {}

void Machine::Tone(int hz, int ms) {
  backend.Tone(hz);
  backend.Sleep(video, ms);
  backend.Tone(0);
}

}  // namespace platform
