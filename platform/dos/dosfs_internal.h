// What the sources of the DOS file layer share: the name rules, the tables of drives and handles,
// and the resolution of DOS paths to host paths. Not for use outside platform/dos.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dos/dosfs.h"

namespace platform {
namespace dosfs_internal {

inline constexpr int kFirstHandle = 5;
inline constexpr int64_t kMaxReportedFree = 2147483647;

char Upper(char c);
std::string UpperAscii(std::string_view s);
// One path component as DOS stores it: upper case, the name cut to 8 and the extension to 3
// characters as DOS cuts them. nullopt for a name DOS refuses.
std::optional<std::string> NormalizeName(std::string_view seg, bool wildcards);
// The 11 blank-padded characters of an 8.3 name (or pattern, with "*" spread into "?").
std::string Fields(std::string_view name, bool pattern);
bool MatchFields(const std::string& name, const std::string& pattern);
bool IsExecutableExtension(const std::string& dosName);
std::string ParentDir(const std::string& path);
int MakeDirs(const std::string& path);
uint32_t PackedFromTime(time_t t);

}  // namespace dosfs_internal

// A host descriptor, closed with its holder; moved, never copied.
class HostFd {
 public:
  HostFd() = default;
  HostFd(HostFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  HostFd& operator=(HostFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~HostFd() { Reset(); }
  int get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Drive {
  std::string root;
  bool createOnFirstUse = false;
  bool made = false;
  std::vector<std::string> cwd;  // DOS names below the root
  std::string label;
  DriveFaults faults;
  int64_t writtenUnderFault = 0;
  int64_t fileCalls = 0;  // since the faults were injected
  std::string realRoot;   // the root with every host link resolved, once it is ready
  HostFd rootFd;          // the root directory, kept open once it was found ready
};

struct OpenFile {
  int fd = -1;
  std::unique_ptr<DeviceStream> device;
  int drive = -1;
  DosAccess access = DosAccess::kRead;
  bool written = false;
};

// A DOS path taken apart: its drive and its names from the root.
struct ParsedPath {
  int drive = 0;
  std::vector<std::string> parts;
};

// A parsed path looked up on the host: every directory above the last name exists.
struct Resolved {
  std::string hostDir;   // host directory holding the last name (the root for the root)
  std::string hostPath;  // host path of the last name: the existing entry or the name to make
  bool exists = false;   // an entry that DOS can use (links followed)
  bool found = false;    // any host entry under the name, a dangling link too
  bool outside = false;  // the name is a link that leads out of the drive or nowhere
  bool isLink = false;   // the name itself is a host link (hostPath is the link)
  bool isDir = false;
  bool isRoot = false;
  std::optional<DosDevice> device;
  struct stat st {};
};

// What a lookup learnt of one host directory: the DOS names whose host names are not their exact
// upper-case form (those are found by one stat), valid while the directory's identity and change
// times stay as they were.
struct DirCache {
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec modified {
  }, changed{};
  std::unordered_map<std::string, std::string> variants;  // DOS name -> its host name
};

struct DosFs::Impl {
  std::array<std::optional<Drive>, 26> drives;
  std::array<std::optional<OpenFile>, kMaxHandles> handles;
  std::unordered_map<std::string, DirCache> dirCache;  // by host directory

  Drive* DriveAt(int index);

  // The drive ready for use: mapped, its root made when it is made on first use, and present.
  int Ready(int index);

  int Parse(std::string_view path, int currentDrive, bool lastIsPattern, ParsedPath* out) const;

  // The host name of a DOS name in a host directory: an exact upper-case match first, else the
  // first visible name that shows as it.
  // *st is the entry's own status (lstat) when one is found.
  std::optional<std::string> Lookup(const std::string& hostDir, const std::string& dosName,
                                    struct stat* st);
  // The directory's cache, read again when the directory changed since; nullptr when it cannot be
  // read.
  DirCache* CacheOf(const std::string& hostDir);
  // Around a change the layer itself makes in a host directory: Before says whether the cache
  // was current; After keeps it (with the new change times) when it was and the change only
  // touched exact upper-case names, and drops it otherwise.
  bool CacheCurrentBefore(const std::string& hostDir);
  void CacheAfter(const std::string& hostDir, bool wasCurrent, bool exactNamesOnly);

  // One file-layer call on a drive, counted for the fault seam: 0, or the injected failure.
  int Tick(int drive);
  // Renames a resolved name to a resolved new one, never replacing what is there.
  int MoveNoReplace(const Resolved& from, const Resolved& to);

  // Looks the directories up; the last name may or may not exist.
  int Resolve(const ParsedPath& p, Resolved* r);

  // Every directory of the path, the last one included, must exist.
  int ResolveDir(const ParsedPath& p, Resolved* r);

  int FreeHandle() const;

  OpenFile* At(int handle);

  // Fault checks for a change on a drive.
  int CanChange(int drive);

  int Install(OpenFile file, int* handle);

  int OpenDevice(const Devices& devices, DosDevice dev, bool forWrite, int drive, int* handle);

  void CollectEntries(const ParsedPath& dirPath, const Resolved& dir, const std::string& pattern,
                      uint8_t mask, std::vector<DosDirEntry>* out);
};

}  // namespace platform
