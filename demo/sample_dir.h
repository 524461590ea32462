// The demo data directory the generator fills: one writer per kind of sample, each adding its
// files through SampleDir, which writes them all at the end.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace demo {

class SampleDir {
 public:
  explicit SampleDir(std::filesystem::path root) : root_(std::move(root)) {}
  const std::filesystem::path& root() const { return root_; }

  // Adds a file (a DOS name, upper case) with exactly these bytes.
  void Write(std::string_view dosName, std::string_view bytes);

  // Writes every file added. Unless `replace`, nothing is written when any of them exists already
  // (in any case of its name, as DOS would find it). Each file is written beside its place and
  // then takes its name, so none is ever left half written. Throws on failure, naming the file.
  void Commit(bool replace) const;

 private:
  std::filesystem::path root_;
  std::map<std::string, std::string> files_;
};

// Every kind of sample. A new kind gets its own source file and a line in AllSamples.
void WriteTiraxExe(SampleDir& dir);
void WriteRangeTables(SampleDir& dir);
void WriteTrajectories(SampleDir& dir);

// The installation disk's own files (TIRAX.EXE, what the script copies, the two manual halves).
void WriteInstallDisk(SampleDir& dir);

// Writes every sample into dir.
void WriteAllSamples(SampleDir& dir);

}  // namespace demo
