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
  explicit HostFd(int fd) : fd_(fd) {}
  HostFd(HostFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  HostFd& operator=(HostFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~HostFd() { Reset(); }
  int get() const { return fd_; }
  // Gives the descriptor up to the caller, who closes it.
  int Release() { return std::exchange(fd_, -1); }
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
  std::optional<uint32_t> serial;
  DriveFaults faults;
  int64_t writtenUnderFault = 0;
  int64_t fileCalls = 0;  // since the faults were injected
  std::string realRoot;   // the root with every host link resolved, once it is ready
  HostFd rootFd;          // the root directory, kept open once it was found ready
};

// What a handle reads ahead of the program or holds back from the host, so that many small
// transfers cost the host a few large ones. Reading: the bytes [begin, end) are the file's next
// ones, the descriptor stands past them. Writing: the bytes [0, end) belong at `start`, where
// the descriptor stands, and the file's room for them is reserved on the disk up to `reserved`,
// so that a full disk is told at the Write that fills it and never later.
struct TransferBuffer {
  enum class Mode { kNone, kReading, kWriting };
  Mode mode = Mode::kNone;
  std::unique_ptr<char[]> data;  // kTransferBytes, made on first use
  size_t begin = 0, end = 0;
  size_t nextRead = 0;  // how much the next read ahead takes; it grows while reads follow on
  off_t start = 0;
  off_t reserved = -1;  // -1: nothing reserved beyond the file's end
  int runs = 0;         // transfers in a row that followed one another, no seek between
  bool unreservable = false;  // the host file system cannot reserve room: writes go through
};

// The largest piece a handle reads ahead or holds back.
inline constexpr size_t kTransferBytes = 256 * 1024;

struct OpenFile {
  int fd = -1;
  std::unique_ptr<DeviceStream> device;
  int drive = -1;
  DosAccess access = DosAccess::kRead;
  bool written = false;
  bool unnamed = false;  // made by CreateUnnamed and not yet named
  std::string hostPath;  // for the change observer: the file as it was opened
  std::string dosPath;
  std::optional<HostFileId> id;  // the host file, once looked at
  TransferBuffer buffer;
  DosCode lateError = kDosOk;  // a held write that failed on its way to the host: told at the next
                               // Write or at Close
};

// A DOS path taken apart: its drive and its names from the root.
struct ParsedPath {
  int drive = 0;
  std::vector<std::string> parts;
};

// A parsed path looked up on the host, walked from the drive's root descriptor: every directory
// above the last name exists, and `dir` is the one holding the last name, open. What is done to
// the name is done relative to `dir`, so that nothing renamed or linked on the way meanwhile can
// lead the operation elsewhere.
struct Resolved {
  int dir = -1;          // the directory holding the last name (the root's own for the root)
  HostFd ownDir;         // dir, when it is not the drive's root descriptor
  std::string below;     // host path of dir below the root ("" for the root), links as named
  std::string name;      // host name of the last name: the existing entry or the name to make
  bool exists = false;   // an entry that DOS can use (links followed)
  bool found = false;    // any host entry under the name, a dangling link too
  bool outside = false;  // the name is a link that leads out of the drive or nowhere
  bool isLink = false;   // the name itself is a host link
  bool isDir = false;
  bool isRoot = false;
  // The lookup of the name found dir's name cache current (or read it afresh): a change made
  // next needs no look at the directory to know it (CacheCurrentBefore).
  bool cacheCurrent = false;
  std::optional<DosDevice> device;
  struct stat st {};  // the entry's (a link's target's, once followed)
  std::string BelowRoot() const { return below.empty() ? name : below + "/" + name; }
};

// What a lookup learnt of one host directory: the DOS names whose host names are not their exact
// upper-case form (those are found by one stat), valid while the directory's identity and change
// times stay as they were.
struct DirCache {
  struct timespec modified {
  }, changed{};
  std::unordered_map<std::string, std::string> variants;  // DOS name -> its host name
};

// A host directory by identity.
struct DirKey {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const DirKey&) const = default;
};
struct DirKeyHash {
  size_t operator()(const DirKey& k) const {
    return std::hash<uint64_t>()(static_cast<uint64_t>(k.inode) * 1000003u ^
                                 static_cast<uint64_t>(k.device));
  }
};

// A work file the layer made, kept by its directory's descriptor and host name, so that putting
// it in place or removing it reaches the file that was made even when the path to its directory
// has changed since.
struct WorkRecord {
  HostFd dir;
  std::string below;  // the directory below the root, as it was walked
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
};

struct DosFs::Impl {
  std::array<std::optional<Drive>, 26> drives;
  std::array<std::optional<OpenFile>, kMaxHandles> handles;
  std::unordered_map<DirKey, DirCache, DirKeyHash> dirCache;
  // The host names no DOS name stands for in the directory the last search read, with that
  // directory's identity and change times from before the reading: a listing counting what it
  // cannot show need not read the directory again (the layer itself never makes such names).
  struct {
    bool valid = false;
    DirKey key;
    struct timespec modified {
    }, changed{};
    std::vector<std::string> names;
  } unreachable;
  std::unordered_map<std::string, WorkRecord> workFiles;  // by full DOS path
  DosChangeObserver* observer = nullptr;

  // The host path of a resolved name, for the change observer (which keeps its records by it).
  std::string HostPath(int drive, const Resolved& r) const;
  // Announces a change to the observer: 0, or the code it refuses the change with.
  [[nodiscard]] DosCode Announce(DosChangeObserver::Change change, const ParsedPath& p,
                                 const Resolved& r);
  void Announced(const std::string& hostPath) {
    if (observer) observer->AfterChange(hostPath);
  }

  Drive* DriveAt(int index);

  // The drive ready for use: mapped, its root made when it is made on first use, and present.
  // *rootSt, when given, is the root's status as this look found it.
  [[nodiscard]] DosCode Ready(int index, struct stat* rootSt = nullptr);

  [[nodiscard]] DosCode Parse(std::string_view path, int currentDrive, bool lastIsPattern,
                              ParsedPath* out) const;

  // The host name of a DOS name in an open host directory: an exact upper-case match first,
  // else the first visible name that shows as it. *st is the entry's own status (no link
  // followed) when one is found. dirSt, when given, is the directory's status as the caller has
  // just found it; *cacheCurrent says whether the name cache was found current (or read afresh).
  std::optional<std::string> Lookup(int dirFd, const std::string& dosName, struct stat* st,
                                    const struct stat* dirSt, bool* cacheCurrent);
  // The host name other than the exact upper-case one that shows as dosName, from the cache.
  std::optional<std::string> Variant(int dirFd, const std::string& dosName,
                                     const struct stat* dirSt = nullptr);
  // The directory's cache, read again when the directory changed since; nullptr when it cannot be
  // read. dirSt, when given, is the directory's status just taken (it is not looked at again).
  DirCache* CacheOf(int dirFd, const struct stat* dirSt = nullptr);
  // Around a change the layer itself makes in a host directory: Before says whether the cache
  // was current; After keeps it (with the new change times) when it was and the change only
  // touched exact upper-case names, and drops it otherwise.
  bool CacheCurrentBefore(int dirFd);
  void CacheAfter(int dirFd, bool wasCurrent, bool exactNamesOnly);

  // One file-layer call on a drive, counted for the fault seam: 0, or the injected failure.
  [[nodiscard]] DosCode Tick(int drive);
  // Before a file is given the new name p (resolved as r): 0, 80 when the name exists, or the code
  // the change is refused with; announced to the observer when it may go ahead.
  [[nodiscard]] DosCode NamingChecks(const ParsedPath& p, const Resolved& r);
  // Renames a resolved name to a resolved new one, never replacing what is there.
  [[nodiscard]] DosCode MoveNoReplace(const Resolved& from, const Resolved& to);

  // Walks the directories from the drive's root; the last name may or may not exist. With
  // lookLast false the last name is not looked up (r->name is its exact form): for the callers
  // that open it at once.
  [[nodiscard]] DosCode Resolve(const ParsedPath& p, Resolved* r, bool lookLast = true);
  // Resolve's steps. EnterDirectory opens the next directory on the way down in r's place: its
  // exact name or a case variant, or a host link that stays inside the drive. LookUpLast looks up
  // the last name in r->dir (dirSt as for Lookup) and fills what r tells of it.
  [[nodiscard]] DosCode EnterDirectory(const Drive& drive, const std::string& dosName, Resolved* r);
  void LookUpLast(const Drive& drive, const std::string& last, const struct stat* dirSt,
                  Resolved* r);

  // Every directory of the path, the last one included, must exist.
  [[nodiscard]] DosCode ResolveDir(const ParsedPath& p, Resolved* r);

  // Opens the resolved last name with flags: the entry itself, or where its link leads while
  // that is inside the drive. Returns an errno value (0 for success); EXDEV when it leads out.
  int OpenResolved(int drive, const Resolved& r, int flags, HostFd* out);

  // Opens the last name of a path resolved without looking it up: the exact name, a case
  // variant, or where a link leads inside the drive; fills r's name, found, isLink and outside.
  // Returns an errno value.
  int OpenLast(int drive, const std::string& dosName, int flags, Resolved* r, HostFd* out);

  // The work file recorded under a path, if it is one the layer made.
  WorkRecord* WorkAt(const ParsedPath& p);
  // A resolved name standing for a recorded work file (looked up again relative to its
  // directory); 2 when it is gone.
  [[nodiscard]] DosCode ResolveWork(const WorkRecord& w, Resolved* r);

  int FreeHandle() const;

  // --- Transfers by handle (transfers.cpp) ---
  // The handle whose writes are held back, -1 for none: one at a time, so that what reaches the
  // host comes in the order the program wrote it.
  int heldWriter = -1;
  // The held writes reach the host, and room reserved past the file's end is given back: before
  // anything that looks at a file by name, at a handle's dates or position, or hands files to a
  // host program.
  void Settle();
  // Reads up to count bytes through the handle, from what it read ahead where it reads on.
  [[nodiscard]] DosCode ReadThrough(int handle, OpenFile& f, char* out, size_t count, size_t* done);
  // Writes count bytes through the handle, held back where its writes follow on and the host has
  // room reserved for them.
  [[nodiscard]] DosCode WriteThrough(int handle, OpenFile& f, const char* data, size_t count,
                                     size_t* done);
  // Before a seek or a close: the handle's held writes reach the host (a failure is kept as its
  // lateError), its read-ahead is dropped with the descriptor set back where the program stands.
  void SettleHandle(OpenFile& f);
  // A handle's file changed through it (written or emptied): what other handles read ahead of
  // the same file is dropped.
  void ChangedThrough(int handle, OpenFile& f);
  HostFileId IdOf(OpenFile& f);

  OpenFile* At(int handle);

  // Fault checks for a change on a drive.
  [[nodiscard]] DosCode CanChange(int drive);

  [[nodiscard]] DosCode Install(OpenFile file, int* handle);

  [[nodiscard]] DosCode OpenDevice(const Devices& devices, DosDevice dev, bool forWrite, int drive,
                                   int* handle);

  void CollectEntries(const ParsedPath& dirPath, const Resolved& dir, const std::string& pattern,
                      uint8_t mask, std::vector<DosDirEntry>* out);
};

namespace dosfs_internal {

// Opens `below` (a relative host path) beneath the root directory rootFd with flags, following
// host links only while they stay beneath it; an absolute link is taken when it names a place
// under realRoot or root. Returns an errno value: 0, EXDEV for a link that leads out, ELOOP for
// too many links.
int OpenBeneath(int rootFd, const std::string& realRoot, const std::string& root,
                const std::string& below, int flags, HostFd* out);
// Whether the kernel's own resolution beneath a directory is used (when it has one); tests turn
// it off to run the walk one name at a time that stands in for it.
void UseKernelBeneath(bool use);
// The key of a full DOS path in the work file records.
std::string WorkKey(const ParsedPath& p);

}  // namespace dosfs_internal

}  // namespace platform
