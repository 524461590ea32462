#include "platform/machine.h"

#include <cstdlib>

namespace platform {

Machine::Machine(Backend& backend_, Environment env_) : backend(backend_), env(std::move(env_)) {
  video.mode = backend.NaturalVideoMode();
  if (auto mode = env.GetHost("DOS_VIDEO_MODE")) {
    int m = std::atoi(mode->c_str());
    if (m == Video::kModeColour || m == Video::kModeMono) video.mode = static_cast<uint8_t>(m);
  }
  if (auto name = env.GetHost("DOS_ADAPTER")) {
    if (auto a = ParseAdapter(*name)) video.adapter = *a;
  }
  // A monochrome adapter has only the monochrome text mode.
  if ((video.adapter == Adapter::kMda || video.adapter == Adapter::kVgaMono) &&
      !env.GetHost("DOS_VIDEO_MODE"))
    video.mode = Video::kModeMono;
}

void Machine::Tone(int hz, int ms) {
  backend.Tone(hz);
  backend.Sleep(video, ms);
  backend.Tone(0);
}

}  // namespace platform
