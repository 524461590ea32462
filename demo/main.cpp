// Writes the demo data directory: a stand-in TIRAX.EXE with its colour record, and the data files
// TIRAX leaves behind, for the utilities to work on. With --disk: the installation disk's files.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "demo/sample_dir.h"

int main(int argc, char** argv) {
  const bool disk = argc == 3 && std::strcmp(argv[1], "--disk") == 0;
  if (argc != 2 && !disk) {
    std::fprintf(stderr, "usage: %s [--disk] DIRECTORY\n", argc > 0 ? argv[0] : "tirax-demo-data");
    return 2;
  }
  const char* target = argv[argc - 1];
  try {
    std::filesystem::create_directories(target);
    const demo::SampleDir dir(target);
    if (disk)
      demo::WriteInstallDisk(dir);
    else
      demo::WriteAllSamples(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tirax-demo-data: %s\n", e.what());
    return 1;
  }
  return 0;
}
