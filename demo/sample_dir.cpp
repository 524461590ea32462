#include "demo/sample_dir.h"

#include <fstream>
#include <stdexcept>

namespace demo {

void SampleDir::Write(std::string_view dosName, std::string_view bytes) const {
  const std::filesystem::path path = root_ / std::string(dosName);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteAllSamples(const SampleDir& dir) {
  WriteTiraxExe(dir);
  WriteRangeTables(dir);
  WriteTrajectories(dir);
}

}  // namespace demo
