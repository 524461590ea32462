// Drives: the drive table, labels, faults, the current drive and directory, directories, free
// space, and the drives and settings the host gives.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>

#include "platform/bios/ascii.h"
#include "platform/bios/cp437.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/dosfs_internal.h"

namespace platform {
using namespace dosfs_internal;

// A DosFs owns its state through impl_, which is null only after a move; the destructor and the
// move assignment test for that before they touch the handle table.
DosFs::DosFs() : impl_(std::make_unique<Impl>()) {}
DosFs::DosFs(DosFs&&) noexcept = default;
// Close works through impl_, so this object's own open handles have to be closed before impl_ is
// replaced. The self-assignment test keeps an object from closing its own handles and then moving
// from itself.
DosFs& DosFs::operator=(DosFs&& other) noexcept {
  if (this != &other) {
    // The handles go with the drives they were opened on; nobody is left to hear of a failure.
    if (impl_)
      for (int h = kFirstHandle; h < kMaxHandles; ++h)
        if (impl_->handles[h]) static_cast<void>(Close(h));
    impl_ = std::move(other.impl_);
    devices_ = std::move(other.devices_);
    currentDrive_ = other.currentDrive_;
    versionMajor_ = other.versionMajor_;
    versionMinor_ = other.versionMinor_;
    floppyShared_ = other.floppyShared_;
    floppyLetter_ = other.floppyLetter_;
    search_ = std::move(other.search_);
  }
  return *this;
}
DosFs::~DosFs() {
  if (!impl_) return;
  // Nobody is left to hear of a failure.
  for (int h = kFirstHandle; h < kMaxHandles; ++h)
    if (impl_->handles[h]) static_cast<void>(Close(h));
}

// Gives the index into the drive table, 0 for A to 25 for Z in either case, or -1 for anything
// else, which callers test before they index.
static int LetterIndex(char letter) {
  char c = AsciiUpper(letter);
  return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

// Mapping a letter again builds a fresh Drive, so its current directory starts at the root.
// Trailing slashes are cut from the root, but a lone "/" is kept.
void DosFs::MapDrive(char letter, std::string hostRoot, bool createOnFirstUse) {
  int i = LetterIndex(letter);
  if (i < 0) return;
  while (hostRoot.size() > 1 && hostRoot.back() == '/') hostRoot.pop_back();
  Drive d;
  d.root = std::move(hostRoot);
  d.createOnFirstUse = createOnFirstUse;
  // The label and the faults belong to the letter rather than to the host directory, so they
  // outlive a change of root.
  if (impl_->drives[i]) {
    d.label = impl_->drives[i]->label;
    d.faults = impl_->drives[i]->faults;
  }
  impl_->drives[i] = std::move(d);
}

// Settle runs first, while the drive is still in the table.
void DosFs::UnmapDrive(char letter) {
  impl_->Settle();
  int i = LetterIndex(letter);
  if (i >= 0) impl_->drives[i].reset();
}

bool DosFs::IsMapped(char letter) const {
  int i = LetterIndex(letter);
  return i >= 0 && impl_->drives[i].has_value();
}

std::string DosFs::HostRoot(char letter) const {
  int i = LetterIndex(letter);
  return i >= 0 && impl_->drives[i] ? impl_->drives[i]->root : std::string();
}

bool DosFs::MadeOnFirstUse(char letter) const {
  int i = LetterIndex(letter);
  return i >= 0 && impl_->drives[i] && impl_->drives[i]->createOnFirstUse;
}

// Keeps at most 11 characters, in upper case: "my long label x" becomes "MY LONG LAB". Without a
// drive at the letter nothing happens.
void DosFs::SetLabel(char letter, std::string_view label) {
  if (Drive* d = impl_->DriveAt(LetterIndex(letter))) d->label = AsciiUpper(label.substr(0, 11));
}

std::string DosFs::Label(char letter) const {
  int i = LetterIndex(letter);
  return i >= 0 && impl_->drives[i] ? impl_->drives[i]->label : std::string();
}

void DosFs::SetSerialNumber(char letter, uint32_t serial) {
  if (Drive* d = impl_->DriveAt(LetterIndex(letter))) d->serial = serial;
}

uint32_t DosFs::SerialNumber(char letter) const {
  const int i = LetterIndex(letter);
  if (i < 0 || !impl_->drives[i]) return 0;
  const Drive& d = *impl_->drives[i];
  // A number that was set wins over the derived one, even when it is 0, because the test is
  // whether one was set and not its value.
  if (d.serial) return *d.serial;
  // FNV-1a over the root's device and inode (its path while it does not exist yet).
  struct stat st {};
  std::string identity = d.root;
  // The device and inode stay the same when the root is renamed or reached by another path. A root
  // that does not exist yet is hashed by its path, so its number can change once the directory is
  // made.
  if (stat(d.root.c_str(), &st) == 0)
    identity = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  uint32_t hash = 2166136261u;
  // The product wraps at 32 bits, which the hash relies on; the unsigned type makes that well
  // defined.
  for (unsigned char c : identity) hash = (hash ^ c) * 16777619u;
  return hash;
}

void DosFs::InjectFaults(char letter, const DriveFaults& faults) {
  impl_->Settle();  // what was written before the faults is not under them
  if (Drive* d = impl_->DriveAt(LetterIndex(letter))) {
    d->faults = faults;
    // Both counters start again with each injection, so that fullAfterBytes is measured from this
    // moment and FileCalls counts from here.
    d->writtenUnderFault = 0;
    d->fileCalls = 0;
  }
}

int64_t DosFs::FileCalls(char letter) const {
  const int i = LetterIndex(letter);
  return i >= 0 && impl_->drives[i] ? impl_->drives[i]->fileCalls : 0;
}

// Drives 1 and 2 (A: and B:) are two letters for one shared floppy; both report the letter now in
// use. 0 means that the drive has no such double.
int DosFs::GetLogicalDriveMap(int drive) const {
  if (!floppyShared_ || (drive != 1 && drive != 2)) return 0;
  return floppyLetter_;
}

DosCode DosFs::SetLogicalDriveMap(int drive) {
  if (!floppyShared_ || (drive != 1 && drive != 2)) return kDosInvalidFunction;
  floppyLetter_ = drive;
  return kDosOk;
}

// --- current drive and directory ---

std::string DosFs::CurrentPath() const {
  std::string out(1, static_cast<char>('A' + currentDrive_));
  out += ":\\";
  if (const auto& d = impl_->drives[currentDrive_]) {
    for (size_t i = 0; i < d->cwd.size(); ++i) out += (i ? "\\" : "") + d->cwd[i];
  }
  return out;
}

// The drive and the directory are set in two steps and either may fail without a word, leaving
// that part as it was.
void DosFs::SetCurrentPath(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') {
    int i = LetterIndex(path[0]);
    if (i >= 0) static_cast<void>(SelectDrive(i + 1));
  }
  static_cast<void>(ChangeDirectory(path));
}

// Callers count drives from 1 for A:, while currentDrive_ and the table count from 0.
DosCode DosFs::SelectDrive(int drive) {
  if (drive < 1 || drive > 26 || !impl_->drives[drive - 1]) return kDosInvalidDrive;
  currentDrive_ = drive - 1;
  return kDosOk;
}

DosCode DosFs::ChangeDirectory(std::string_view path) {
  ParsedPath p;
  // The path has to name a directory, so a missing name is reported as a missing path.
  if (DosCode e = impl_->Parse(path, currentDrive_, false, &p))
    return e == kDosFileNotFound ? kDosPathNotFound : e;
  Resolved r;
  if (DosCode e = impl_->ResolveDir(p, &r)) return e;
  // The directory is stored only after it resolved, so a failure leaves the old one in force. It
  // is set on the drive the path names, which need not be the current one, and currentDrive_ does
  // not change.
  impl_->drives[p.drive]->cwd = p.parts;
  return kDosOk;
}

// Drive 0 means the current one and 1 is A:. The result has neither drive letter nor leading
// backslash, so the root gives an empty string.
DosCode DosFs::GetCurrentDirectory(int drive, std::string* dir) const {
  int i = drive == 0 ? currentDrive_ : drive - 1;
  if (i < 0 || i >= 26 || !impl_->drives[i]) return kDosInvalidDrive;
  dir->clear();
  for (const auto& part : impl_->drives[i]->cwd) *dir += (dir->empty() ? "" : "\\") + part;
  return kDosOk;
}

DosCode DosFs::MakeDirectory(std::string_view path) {
  impl_->Settle();
  ParsedPath p;
  if (DosCode e = impl_->Parse(path, currentDrive_, false, &p))
    return e == kDosFileNotFound ? kDosPathNotFound : e;
  Resolved r;
  if (DosCode e = impl_->Resolve(p, &r)) return e;
  if (r.found) return kDosAccessDenied;  // the root, a device or an existing name (a link too)
  // Observers are told only after the checks have passed and before the host directory changes; an
  // error from Announce stops the call with nothing made.
  if (DosCode e = impl_->CanChange(p.drive)) return e;
  if (DosCode e = impl_->Announce(DosChangeObserver::Change::kMakeDirectory, p, r)) return e;
  const bool wasCurrent = impl_->CacheCurrentBefore(r.dir);
  // errno is turned into a DOS code at once, before CacheAfter can make calls that overwrite it.
  const DosCode made = mkdirat(r.dir, r.name.c_str(), 0777) == 0 ? kDosOk : DosCodeFromErrno(errno);
  impl_->CacheAfter(r.dir, wasCurrent, true);  // made under its exact name
  return made;
}

DosCode DosFs::RemoveDirectory(std::string_view path) {
  impl_->Settle();
  ParsedPath p;
  if (DosCode e = impl_->Parse(path, currentDrive_, false, &p))
    return e == kDosFileNotFound ? kDosPathNotFound : e;
  Resolved r;
  if (DosCode e = impl_->ResolveDir(p, &r)) return e;
  if (r.isRoot) return kDosAccessDenied;
  // A directory cannot go while it is, or lies above, the current directory of its drive. With A\B
  // current, removing A or A\B is refused, but A\C is not, since the whole of the removed path
  // must match the start of cwd.
  for (const auto& d : impl_->drives) {
    if (!d) continue;
    const auto& cwd = d->cwd;
    if (&d == &impl_->drives[p.drive] && cwd.size() >= p.parts.size() &&
        std::equal(p.parts.begin(), p.parts.end(), cwd.begin()))
      return kDosCurrentDirectory;
  }
  if (DosCode e = impl_->CanChange(p.drive)) return e;
  if (DosCode e = impl_->Announce(DosChangeObserver::Change::kRemoveDirectory, p, r)) return e;
  const bool wasCurrent = impl_->CacheCurrentBefore(r.dir);
  const DosCode removed =
      unlinkat(r.dir, r.name.c_str(), AT_REMOVEDIR) == 0 ? kDosOk : DosCodeFromErrno(errno);
  impl_->CacheAfter(r.dir, wasCurrent, false);
  // The cache is keyed by device and inode, and a host may give a freed inode number to a new
  // directory, which would then be met with the old one's entries.
  impl_->dirCache.erase({r.st.st_dev, r.st.st_ino});
  return removed;
}

// Returns bytes, or -1 when the drive is not ready or the host cannot tell. Settle comes first so
// that pending work is counted.
int64_t DosFs::FreeSpace(int drive) {
  impl_->Settle();
  int i = drive == 0 ? currentDrive_ : drive - 1;
  if (impl_->Ready(i) != kDosOk) return -1;
  const Drive& d = *impl_->drives[i];
  struct statvfs vfs;
  if (fstatvfs(d.rootFd.get(), &vfs) != 0) return -1;
  int64_t free = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  // hostFreeBytes replaces the host's figure, while fullAfterBytes can only lower it: with a limit
  // of 1000 and 300 already written, at most 700 is reported. A negative value switches either one
  // off.
  if (d.faults.hostFreeBytes >= 0) free = d.faults.hostFreeBytes;
  if (d.faults.fullAfterBytes >= 0)
    free = std::min<int64_t>(free,
                             std::max<int64_t>(0, d.faults.fullAfterBytes - d.writtenUnderFault));
  return std::min(free, kMaxReportedFree);
}

// --- the host settings ---

namespace {

// Resolves links and dots so that paths can be compared as text; empty when the path does not
// exist or cannot be resolved.
std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return std::string();
  std::string out(real);
  free(real);
  return out;
}

// The part of path below root ("" for root itself); nothing when root does not hold it.
std::optional<std::string> PathBelow(const std::string& path, const std::string& root) {
  if (path == root) return std::string();
  // The slash after the root is required, or /home/ab would count as lying below /home/a. The root
  // "/" already ends in one and is cut by a single character.
  if (path.compare(0, root.size(), root) == 0 && (root == "/" || path[root.size()] == '/'))
    return path.substr(root == "/" ? 1 : root.size() + 1);
  return std::nullopt;
}

// The DOS names of the directories of a relative host path; nothing when DOS cannot name one.
std::optional<std::vector<std::string>> DosNamesOf(const std::string& rest) {
  std::vector<std::string> parts;
  for (size_t pos = 0; pos < rest.size();) {
    size_t end = rest.find('/', pos);
    if (end == std::string::npos) end = rest.size();
    auto name = DosNameFromHost(rest.substr(pos, end - pos));
    if (!name) return std::nullopt;
    parts.push_back(*name);
    pos = end + 1;
  }
  return parts;
}

// The drives, labels, serial numbers and version the settings give; C: made on first use in the
// home directory when no setting maps it.
void ApplyDriveSettings(DosFs& fs, const HostSettings& settings) {
  // Drives are mapped before labels and serial numbers are given, because those are stored in the
  // drive itself.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const size_t i = static_cast<size_t>(letter - 'A');
    if (!settings.drives[i].empty()) fs.MapDrive(letter, settings.drives[i]);
  }
  if (!fs.IsMapped('C') && !settings.home.empty())
    fs.MapDrive('C', DefaultDriveC(settings.home), true);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (const auto& label = settings.labels[static_cast<size_t>(letter - 'A')])
      fs.SetLabel(letter, *label);
    if (const auto& serial = settings.serials[static_cast<size_t>(letter - 'A')])
      fs.SetSerialNumber(letter, *serial);
  }
  if (settings.version) fs.SetVersion(settings.version->major, settings.version->minor);
}

// A drive and the DOS names of the directories below its root.
struct DrivePlace {
  int drive = -1;
  std::vector<std::string> dirs;
};

// The mapped drive whose root holds the host directory most closely, by names DOS can show;
// drive -1 when none does.
DrivePlace DriveHolding(const DosFs& fs, const std::string& cwd) {
  DrivePlace best;
  size_t bestLen = 0;
  for (int i = 0; i < 26 && !cwd.empty(); ++i) {
    const char letter = static_cast<char>('A' + i);
    if (!fs.IsMapped(letter)) continue;
    const std::string root = RealPath(fs.HostRoot(letter));
    // A root that does not exist yet, such as a C: still to be made on first use, resolves to
    // nothing and cannot hold the directory.
    const auto rest = root.empty() ? std::nullopt : PathBelow(cwd, root);
    const auto parts = rest ? DosNamesOf(*rest) : std::nullopt;
    // Of the roots /home/u and /home/u/dos, the second wins for /home/u/dos/src because it is
    // longer. Between equal roots the earlier letter stays.
    if (parts && (best.drive < 0 || root.size() > bestLen)) {
      best = {i, *parts};
      bestLen = root.size();
    }
  }
  return best;
}

}  // namespace

DosFs DosFs::FromHost(const HostSettings& settings, const Environment& env) {
  const std::string& hostWorkingDir = settings.workingDir;
  DosFs fs;
  ApplyDriveSettings(fs, settings);
  std::string beside = fs.IsMapped('C') ? ParentDir(fs.HostRoot('C')) : hostWorkingDir;
  fs.devices_.Configure(settings, env, beside);

  // The start drive: the mapped drive whose root holds the working directory most closely; else
  // the working directory becomes the first free letter.
  const std::string cwd = RealPath(hostWorkingDir);
  DrivePlace start = DriveHolding(fs, cwd);
  // The search for a free letter begins at A:, so with only C: mapped the working directory
  // becomes A:. If no letter is free, or the directory cannot be resolved, currentDrive_ keeps its
  // initial value.
  for (int i = 0; i < 26 && start.drive < 0 && !cwd.empty(); ++i) {
    if (fs.impl_->drives[i]) continue;
    fs.MapDrive(static_cast<char>('A' + i), cwd);
    start.drive = i;
  }
  if (start.drive >= 0) {
    fs.currentDrive_ = start.drive;
    // The names came from a resolved host path, so they are stored directly; for a drive mapped
    // just above they are empty, which is its root.
    fs.impl_->drives[start.drive]->cwd = std::move(start.dirs);
  }
  return fs;
}

}  // namespace platform
