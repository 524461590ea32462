// Shows arbitrary text files in the viewer and pages, searches and prints them with arbitrary
// keys: the first byte is how many of the following bytes are keys, the rest is the file. Lines
// of any length, any bytes and any line ends must neither crash the viewer nor take it outside
// the screen.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "install/console/text_viewer.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/machine.h"

namespace {

const char* const kPrompts[] = {
    " Press: ESC - return, F8 - print file, F4 - search for text.",
    " Press: PgDn - next page, ESC - return, F4 - search, F8 - print",
    " Press: PgUp - previous page, ESC - return, F4 - search, F8 - print",
    " Press: PgUp/PgDn - previous/next page, ESC - return, F8 - print",
    " Please select a printer port:  A=LPT1  B=LPT2  C=LPT3  D=COM1  E=COM2",
    " Enter text to search for: ------------------------------",
    " Press a key to continue display of search results, ESC to stop",
};

std::string& DrivePath() {
  static std::string path;
  return path;
}

void RemoveDrive() {
  unlink((DrivePath() + "/VIEW.TXT").c_str());
  rmdir(DrivePath().c_str());
}

// One directory for the whole run, made on first use and removed when the fuzzer exits.
const std::string& Drive() {
  if (DrivePath().empty()) {
    std::string dir = "/tmp/tirax-viewer-fuzz-XXXXXX";
    if (!mkdtemp(dir.data())) abort();
    DrivePath() = dir;
    atexit(RemoveDrive);
  }
  return DrivePath();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t keyBytes = std::min<size_t>(data[0], size - 1);
  std::vector<platform::KeyEvent> keys;
  for (size_t i = 1; i <= keyBytes; ++i) {
    if (data[i] == 0 && i + 1 <= keyBytes)
      keys.push_back(platform::key::Extended(data[++i]));
    else
      keys.push_back(platform::key::Char(data[i]));
  }
  FILE* f = fopen((Drive() + "/VIEW.TXT").c_str(), "wb");
  if (!f) abort();
  fwrite(data + 1 + keyBytes, 1, size - 1 - keyBytes, f);
  fclose(f);

  platform::ScriptedBackend backend(keys, *platform::ParseDateTime("2026-12-20 14:30:00"));
  platform::Machine machine(backend, platform::Environment{});
  machine.dos = platform::DosFs();
  machine.dos.MapDrive('C', Drive());
  machine.dos.devices().SetTarget(platform::DosDevice::kLpt1, "/dev/null");
  console::ConsoleState state(machine);
  console::EditField field;
  console::ViewerContext context{state,
                                 {},
                                 field,
                                 [](int i) { return std::string(kPrompts[i]); },
                                 [](int16_t, std::string_view) { return false; },
                                 nullptr};
  try {
    console::TextViewer(context, "C:\\VIEW.TXT");
  } catch (const platform::ProgramExit&) {
  }
  return 0;
}
