// tirax-screens: draws the screens of a headless run (the DOS_SCREEN dump) as SVG images, one per
// screen, and one HTML page that steps through them with the key that led to each.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/bios/cp437.h"
#include "platform/host/command_line.h"
#include "platform/host/headless.h"
#include "tools/common/host_files.h"
#include "tools/screens/render.h"
#include "tools/screens/screen_dump.h"

namespace {

constexpr platform::ProgramUsage kUsage{
    "tirax-screens",
    "tirax-screens [--keys KEYSCRIPT] [--title TITLE] DUMP OUTDIR\n"
    "tirax-screens --help | --version",
    "Draws every screen of DUMP (the file DOS_SCREEN names in a headless run) as\n"
    "OUTDIR/screen-001.svg, screen-002.svg ..., and all of them as OUTDIR/index.html, a page that\n"
    "steps through the screens. With the run's key script (DOS_KEYS) the page names the key that\n"
    "led to each screen. OUTDIR is made when missing; only those files are written there.\n"};

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "tirax-screens: %s\n", platform::EscapeControls(message).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = platform::HostToolOption(argc, argv, kUsage)) return *status;
  std::string keysPath, title, dumpPath, outDir;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--keys" || arg == "--title") && i + 1 < argc) {
      (arg == "--keys" ? keysPath : title) = argv[++i];
    } else if (arg == "--keys" || arg == "--title") {
      return platform::UsageError(kUsage, "option " + arg + " needs a value");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return platform::UsageError(kUsage, "unknown option " + arg);
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() != 2) return platform::UsageError(kUsage, "a DUMP and an OUTDIR");
  dumpPath = operands[0];
  outDir = operands[1];
  if (title.empty()) title = std::filesystem::path(dumpPath).stem().string();

  std::string text, error;
  if (!ReadFile(dumpPath, &text)) return Fail("cannot read " + dumpPath);
  const auto screens = screens::ParseDump(text, &error);
  if (!screens) return Fail(dumpPath + ": " + error);

  std::vector<std::string> keys;
  if (!keysPath.empty()) {
    std::string script;
    if (!ReadFile(keysPath, &script)) return Fail("cannot read " + keysPath);
    const auto events = platform::ParseKeyScript(script, &error);
    if (!events) return Fail(keysPath + ": " + error);
    for (const auto& key : *events) keys.push_back(platform::KeyScriptName(key));
  }

  std::error_code made;
  std::filesystem::create_directories(outDir, made);
  if (made) return Fail("cannot make " + outDir + ": " + made.message());
  for (size_t i = 0; i < screens->size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "screen-%03zu.svg", i + 1);
    const std::string image =
        screens::RenderSvg((*screens)[i], title + ", screen " + std::to_string(i + 1));
    if (!hostfiles::WriteWholeFile(std::filesystem::path(outDir) / name, image, error))
      return Fail("cannot write " + error);
  }
  const std::filesystem::path page = std::filesystem::path(outDir) / "index.html";
  if (!hostfiles::WriteWholeFile(page, screens::RenderHtml(*screens, keys, title), error))
    return Fail("cannot write " + error);
  std::printf("%zu screen%s drawn into %s\n", screens->size(), screens->size() == 1 ? "" : "s",
              platform::EscapeControls(outDir).c_str());
  return 0;
}
