// tirax-screens: draws the screens of a headless run (the DOS_SCREEN dump) as SVG images, one per
// screen, and one HTML page that steps through them with the key that led to each.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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

struct Options {
  std::string keysPath, title, dumpPath, outDir;
};

// The command line read into *options; the exit status when it is not one to run.
std::optional<int> ReadOptions(int argc, char** argv, Options* options) {
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--keys" || arg == "--title") && i + 1 < argc) {
      (arg == "--keys" ? options->keysPath : options->title) = argv[++i];
    } else if (arg == "--keys" || arg == "--title") {
      return platform::UsageError(kUsage, "option " + arg + " needs a value");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return platform::UsageError(kUsage, "unknown option " + arg);
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() != 2) return platform::UsageError(kUsage, "a DUMP and an OUTDIR");
  options->dumpPath = operands[0];
  options->outDir = operands[1];
  if (options->title.empty())
    options->title = std::filesystem::path(options->dumpPath).stem().string();
  return std::nullopt;
}

// The names of the keys of the script at path, for the page; false with *error set when it cannot
// be read.
bool ReadKeyNames(const std::string& path, std::vector<std::string>* keys, std::string* error) {
  std::string script;
  if (!ReadFile(path, &script)) {
    *error = "cannot read " + path;
    return false;
  }
  const auto events = platform::ParseKeyScript(script, error);
  if (!events) {
    *error = path + ": " + *error;
    return false;
  }
  for (const auto& key : *events) keys->push_back(platform::KeyScriptName(key));
  return true;
}

// Each screen as an image of its own in outDir, then the page that shows them in turn; false with
// *error set at the first that cannot be written.
bool WritePages(const std::vector<screens::Screen>& all, const std::vector<std::string>& keys,
                const Options& options, std::string* error) {
  std::error_code made;
  std::filesystem::create_directories(options.outDir, made);
  if (made) {
    *error = "cannot make " + options.outDir + ": " + made.message();
    return false;
  }
  for (size_t i = 0; i < all.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "screen-%03zu.svg", i + 1);
    const std::string image =
        screens::RenderSvg(all[i], options.title + ", screen " + std::to_string(i + 1));
    if (!tools::WriteWholeFile(std::filesystem::path(options.outDir) / name, image, *error)) {
      *error = "cannot write " + *error;
      return false;
    }
  }
  const std::filesystem::path page = std::filesystem::path(options.outDir) / "index.html";
  if (!tools::WriteWholeFile(page, screens::RenderHtml(all, keys, options.title), *error)) {
    *error = "cannot write " + *error;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = platform::HostToolOption(argc, argv, kUsage)) return *status;
  Options options;
  if (auto status = ReadOptions(argc, argv, &options)) return *status;

  std::string text, error;
  if (!ReadFile(options.dumpPath, &text)) return Fail("cannot read " + options.dumpPath);
  const auto screens = screens::ParseDump(text, &error);
  if (!screens) return Fail(options.dumpPath + ": " + error);
  std::vector<std::string> keys;
  if (!options.keysPath.empty() && !ReadKeyNames(options.keysPath, &keys, &error))
    return Fail(error);
  if (!WritePages(*screens, keys, options, &error)) return Fail(error);
  std::printf("%zu screen%s drawn into %s\n", screens->size(), screens->size() == 1 ? "" : "s",
              platform::EscapeControls(options.outDir).c_str());
  return 0;
}
