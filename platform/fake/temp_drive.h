// Real files for tests: a temporary host directory (removed with everything in it at the end),
// to be mapped as a DOS drive, and a small disk that fills up.
#pragma once

#include <string>
#include <string_view>

namespace platform::fake {

class TempDir {
 public:
  // The directory is made under TMPDIR (or /tmp) with tag in its name.
  explicit TempDir(std::string_view tag = "dos");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Host path of a file below the directory ("SUB/A.TXT").
  std::string At(std::string_view relative) const { return path_ + "/" + std::string(relative); }
  // Writes a host file (directories on the way are made), and reads one back ("" when missing).
  void Write(std::string_view relative, std::string_view content) const;
  std::string Read(std::string_view relative) const;
  bool Exists(std::string_view relative) const;

 private:
  std::string path_;
};

// A small tmpfs of its own (size as mount takes it: "1m"), mounted for the holder's life where the
// machine lets us (as root); path() is empty otherwise and refused() says why.
class SmallDisk {
 public:
  explicit SmallDisk(std::string_view size = "1m");
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  const std::string& path() const { return path_; }
  const std::string& refused() const { return refused_; }

 private:
  std::string path_, refused_;
};

}  // namespace platform::fake
