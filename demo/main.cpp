// Writes the demo data directory: a stand-in TIRAX.EXE with its colour record, and the data files
// TIRAX leaves behind, for the utilities to work on.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "demo/sample_dir.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argc > 0 ? argv[0] : "tirax-demo-data");
    return 2;
  }
  try {
    std::filesystem::create_directories(argv[1]);
    demo::WriteAllSamples(demo::SampleDir(argv[1]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tirax-demo-data: %s\n", e.what());
    return 1;
  }
  return 0;
}
