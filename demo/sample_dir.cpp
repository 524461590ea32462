#include "demo/sample_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace demo {
namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

[[noreturn]] void Fail(const std::filesystem::path& path, int error) {
  throw std::runtime_error(path.string() + ": " + std::strerror(error));
}

// Programs run on the host as DOS runs them: by their extension.
bool Executable(const std::string& dosName) {
  const std::string upper = Upper(dosName);
  for (const char* ext : {".EXE", ".COM", ".BAT"})
    if (upper.ends_with(ext)) return true;
  return false;
}

// Writes the bytes to a new file beside `path` and returns its name.
std::filesystem::path WriteBeside(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::path temporary = path;
  temporary += ".partial";
  const mode_t mode = Executable(path.filename().string()) ? 0755 : 0644;
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) Fail(path, errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      close(fd);
      unlink(temporary.c_str());
      Fail(path, error);
    }
    done += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0 || close(fd) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    Fail(path, error);
  }
  return temporary;
}

}  // namespace

void SampleDir::Write(std::string_view dosName, std::string_view bytes) {
  files_[std::string(dosName)] = std::string(bytes);
}

void SampleDir::Commit(bool replace) const {
  std::filesystem::create_directories(root_);
  std::map<std::string, std::filesystem::path> present;  // upper-cased name -> host name
  for (const auto& entry : std::filesystem::directory_iterator(root_))
    present[Upper(entry.path().filename().string())] = entry.path();
  if (!replace) {
    for (const auto& [name, bytes] : files_) {
      if (auto it = present.find(Upper(name)); it != present.end())
        throw std::runtime_error(it->second.string() + " exists (--force replaces it)");
    }
  }
  for (const auto& [name, bytes] : files_) {
    const std::filesystem::path path = root_ / name;
    const std::filesystem::path temporary = WriteBeside(path, bytes);
    // A name that differs only in case would stand beside ours and hide it from DOS.
    if (auto it = present.find(Upper(name)); it != present.end() && it->second != path) {
      if (unlink(it->second.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        Fail(it->second, error);
      }
    }
    // Without `replace` the name must still be free: link() never replaces, rename() does.
    const int status =
        replace ? rename(temporary.c_str(), path.c_str()) : link(temporary.c_str(), path.c_str());
    const int error = errno;
    if (!replace || status != 0) unlink(temporary.c_str());
    if (status != 0) Fail(path, error);
  }
}

void WriteAllSamples(SampleDir& dir) {
  WriteTiraxExe(dir);
  WriteRangeTables(dir);
  WriteTrajectories(dir);
}

}  // namespace demo
