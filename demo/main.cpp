// Writes the demo data directory: a stand-in TIRAX.EXE with its colour record, and the data files
// TIRAX leaves behind, for the utilities to work on. With --disk: the installation disk's files.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "demo/sample_dir.h"
#include "platform/host/command_line.h"

namespace {

constexpr platform::ProgramUsage kUsage{
    "tirax-demo-data",
    "tirax-demo-data [--disk] [--force] [--] DIRECTORY\n"
    "tirax-demo-data --help | --version",
    "Writes the demo data into DIRECTORY (made when missing): a stand-in TIRAX.EXE with its\n"
    "colour record, trajectory files and range tables. --disk writes the files of the demo\n"
    "installation disk instead, with the installed programs beside this one under their DOS\n"
    "names (INSTALL.EXE, TRAJCONV.EXE, DOPEVIEW.EXE). No existing file is replaced unless\n"
    "--force is given.\n"};

// An installed disk needs the programs it installs: those installed beside the generator go onto
// it under their DOS names. (In the build tree they live elsewhere; the demo-disk target copies
// them.)
void AddInstalledPrograms(demo::SampleDir& dir) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return;
  const std::filesystem::path bin = std::filesystem::path(std::string(self, n)).parent_path();
  const std::pair<const char*, const char*> programs[] = {
      {"tirax-install", "INSTALL.EXE"}, {"trajconv", "TRAJCONV.EXE"}, {"dopeview", "DOPEVIEW.EXE"}};
  for (const auto& [host, dos] : programs) {
    std::ifstream in(bin / host, std::ios::binary);
    if (!in) continue;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.bad()) dir.Write(dos, bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = platform::HostToolOption(argc, argv, kUsage)) return *status;
  bool disk = false;
  bool force = false;
  const char* target = nullptr;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--disk") {
      disk = true;
    } else if (options && arg == "--force") {
      force = true;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      // Never a directory: a mistyped option must not become a directory of that name.
      return platform::UsageError(kUsage, "unknown option " + std::string(arg));
    } else if (target) {
      return platform::UsageError(kUsage, "one DIRECTORY only");
    } else {
      target = argv[i];
    }
  }
  if (!target) return platform::UsageError(kUsage, "no DIRECTORY given");
  try {
    demo::SampleDir dir(target);
    if (disk) {
      demo::WriteInstallDisk(dir);
      AddInstalledPrograms(dir);
    } else
      demo::WriteAllSamples(dir);
    dir.Commit(force);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tirax-demo-data: %s\n", e.what());
    return 1;
  }
  return 0;
}
