// Runs arbitrary script images: the first 23,709 bytes are the image (short input is padded with
// the fill bytes), the rest are the keys the user types. Whatever the image holds, the engine may
// end the run, but must not read or write outside its areas and the screen.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "install/console/screen.h"
#include "install/engine/interpreter.h"
#include "platform/exit.h"
#include "platform/host/headless.h"
#include "platform/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using script::ScriptImage;
  // A heap block of exactly the image's size, so that any read past it is caught.
  std::vector<uint8_t> bytes(ScriptImage::kSize, ScriptImage::kTextFill);
  std::memset(bytes.data(), ScriptImage::kInstructionFill, ScriptImage::kInstructionBytes);
  const size_t imageBytes = std::min<size_t>(size, ScriptImage::kSize);
  std::memcpy(bytes.data(), data, imageBytes);

  std::vector<platform::KeyEvent> keys;
  for (size_t i = imageBytes; i < size; ++i) {
    if (data[i] == 0 && i + 1 < size) {
      keys.push_back(platform::key::Extended(data[++i]));
    } else {
      keys.push_back(platform::key::Char(data[i]));
    }
  }
  platform::ScriptedBackend backend(keys, *platform::ParseDateTime("2026-12-20 14:30:00"));
  platform::Machine machine(backend, platform::Environment{});
  // Scripts can write, edit and run files: here they find no drive and start no program.
  machine.dos = platform::DosFs();
  machine.programRunner = [](std::string_view, std::string_view, int*) { return 0; };
  const ScriptImage image(std::span<const uint8_t, ScriptImage::kSize>(bytes.data(), bytes.size()));
  engine::Engine e(machine, image);
  console::HideCursor(e.console);
  try {
    // A script may loop for ever without reading a key; a bounded number of turns is enough.
    for (int turn = 0; turn < 2000 && engine::StepScript(e); ++turn) {
    }
  } catch (const platform::ProgramExit&) {
  }
  return 0;
}
