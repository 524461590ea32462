#include "demo/sample_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "platform/bios/ascii.h"
#include "tools/common/host_files.h"

namespace demo {
namespace {

[[noreturn]] void Fail(const std::filesystem::path& path, int error) {
  throw std::runtime_error(path.string() + ": " + std::strerror(error));
}

// Programs run on the host as DOS runs them: by their extension.
bool Executable(const std::string& dosName) {
  const std::string upper = platform::AsciiUpper(dosName);
  for (const char* ext : {".EXE", ".COM", ".BAT"})
    if (upper.ends_with(ext)) return true;
  return false;
}

}  // namespace

void SampleDir::Write(std::string_view dosName, std::string_view bytes) {
  files_[std::string(dosName)] = std::string(bytes);
}

void SampleDir::Commit(bool replace) const {
  std::filesystem::create_directories(root_);
  std::map<std::string, std::filesystem::path> present;  // upper-cased name -> host name
  for (const auto& entry : std::filesystem::directory_iterator(root_))
    present[platform::AsciiUpper(entry.path().filename().string())] = entry.path();
  if (!replace) {
    for (const auto& [name, bytes] : files_) {
      if (auto it = present.find(platform::AsciiUpper(name)); it != present.end())
        throw std::runtime_error(it->second.string() + " exists (--force replaces it)");
    }
  }
  for (const auto& [name, bytes] : files_) {
    const std::filesystem::path path = root_ / name;
    tools::PendingFile file;
    std::string error;
    if (!file.Create(root_.string(), error)) throw std::runtime_error(error);
    if (Executable(name)) file.MakeExecutable();
    if (!tools::WriteAll(file.Fd(), reinterpret_cast<const uint8_t*>(bytes.data()),
                             bytes.size()))
      Fail(path, errno);
    // Without `replace` the name must still be free: the commit then never replaces.
    if (!file.Commit(path.string(), error, replace)) throw std::runtime_error(error);
    // A name that differs only in case would stand beside ours and hide it from DOS; it goes
    // once ours is in place.
    if (auto it = present.find(platform::AsciiUpper(name));
        it != present.end() && it->second != path) {
      if (unlink(it->second.c_str()) != 0) Fail(it->second, errno);
    }
  }
}

void WriteAllSamples(SampleDir& dir) {
  WriteTiraxExe(dir);
  WriteRangeTables(dir);
  WriteTrajectories(dir);
}

}  // namespace demo
