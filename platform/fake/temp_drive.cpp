/*
 * Makes real directories and a size-limited tmpfs for tests, and takes them away in the
 * destructors. TempDir throws when it cannot make its directory, while SmallDisk records the
 * reason and leaves its path empty, so a test can tell that there is no disk.
 */
#include "platform/fake/temp_drive.h"

#include <ftw.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace platform::fake {
namespace {

// Entries can be removed only from a directory its owner may write to and search, so this pass
// runs before RemoveOne.
int MakeWritable(const char* path, const struct stat* st, int type, struct FTW*) {
  if (type == FTW_D || type == FTW_DNR) chmod(path, st->st_mode | S_IRWXU);
  return 0;
}

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

}  // namespace

TempDir::TempDir(std::string_view tag) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/tirax-" + std::string(tag) + "-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
  path_ = pattern;
}

TempDir::~TempDir() {
  nftw(path_.c_str(), MakeWritable, 16, FTW_PHYS);
  // FTW_DEPTH visits the contents before their directory, since remove takes only an empty one.
  // FTW_PHYS keeps the walk from following links out of the tree.
  nftw(path_.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

void TempDir::Write(std::string_view relative, std::string_view content) const {
  std::string full = At(relative);
  // The search starts behind the root's own slash: for SUB/A.TXT only SUB is made. A mkdir that
  // fails because the directory exists does no harm.
  for (size_t slash = full.find('/', path_.size() + 1); slash != std::string::npos;
       slash = full.find('/', slash + 1))
    mkdir(full.substr(0, slash).c_str(), 0777);
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + full);
}

std::string TempDir::Read(std::string_view relative) const {
  std::ifstream in(At(relative), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::Exists(std::string_view relative) const {
  struct stat st;
  // lstat looks at the link itself, so a link whose target is missing still exists.
  return lstat(At(relative).c_str(), &st) == 0;
}

SmallDisk::SmallDisk(std::string_view size) {
  char pattern[] = "/tmp/tirax-small-disk-XXXXXX";
  if (!mkdtemp(pattern)) {
    refused_ = std::strerror(errno);
    return;
  }
  path_ = pattern;
  const std::string options = "size=" + std::string(size);
  if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    // The reason is taken before rmdir can change errno. The cleared path tells the destructor
    // that nothing is mounted.
    refused_ = std::strerror(errno);
    rmdir(path_.c_str());
    path_.clear();
  }
}

SmallDisk::~SmallDisk() {
  if (path_.empty()) return;
  // MNT_DETACH takes the mount out of the tree even while files on it are open, so the mount point
  // can be removed.
  umount2(path_.c_str(), MNT_DETACH);
  rmdir(path_.c_str());
}

}  // namespace platform::fake
