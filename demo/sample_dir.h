// The demo data directory the generator fills: one writer per kind of sample, each adding its
// files through SampleDir.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace demo {

class SampleDir {
 public:
  explicit SampleDir(std::filesystem::path root) : root_(std::move(root)) {}
  const std::filesystem::path& root() const { return root_; }

  // Writes a file (a DOS name, upper case) with exactly these bytes; throws on failure.
  void Write(std::string_view dosName, std::string_view bytes) const;

 private:
  std::filesystem::path root_;
};

// Every kind of sample. A new kind gets its own source file and a line in AllSamples.
void WriteTiraxExe(const SampleDir& dir);
void WriteRangeTables(const SampleDir& dir);
void WriteTrajectories(const SampleDir& dir);

// The installation disk's own files (TIRAX.EXE, what the script copies, the two manual halves).
void WriteInstallDisk(const SampleDir& dir);

// Writes every sample into dir.
void WriteAllSamples(const SampleDir& dir);

}  // namespace demo
