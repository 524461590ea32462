#include "platform/machine.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

std::string HostWorkingDirectory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

}  // namespace

Machine::Machine(Backend& backend_, Environment env_)
    : backend(backend_), env(std::move(env_)), dos(DosFs::FromHost(env, HostWorkingDirectory())) {
  dos.devices().SetConsole([this](std::string_view text) { console.Write(text); });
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
