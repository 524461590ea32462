// DOS names and paths: the name rules, and a DOS path taken apart and looked up on the host.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

#include "platform/bios/cp437.h"
#include "platform/bios/ascii.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/dosfs_internal.h"

namespace platform {
using namespace dosfs_internal;

namespace dosfs_internal {

// Characters DOS takes in a file name; everything else (blanks, controls, "/", NUL, the
// punctuation that separates or redirects) it refuses.
bool NameChar(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '-':
    case '@':
    case '^':
    case '_':
    case '`':
    case '{':
    case '}':
    case '~':
      return true;
    default:
      return false;
  }
}

std::optional<std::string> NormalizeName(std::string_view seg, bool wildcards) {
  size_t dot = seg.find('.');
  std::string_view name = seg.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : seg.substr(dot + 1);
  if (name.empty() || ext.find('.') != std::string_view::npos) return std::nullopt;
  auto ok = [&](std::string_view part) {
    for (unsigned char c : part)
      if (!NameChar(c) && !(wildcards && (c == '*' || c == '?'))) return false;
    return true;
  };
  if (!ok(name) || !ok(ext)) return std::nullopt;
  std::string out = AsciiUpper(name.substr(0, 8));
  if (!ext.empty()) out += "." + AsciiUpper(ext.substr(0, 3));
  return out;
}

bool IsExecutableExtension(const std::string& dosName) {
  size_t dot = dosName.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = dosName.substr(dot + 1);
  return ext == "EXE" || ext == "COM" || ext == "BAT";
}

std::string ParentDir(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int MakeDirs(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  std::string parent = ParentDir(path);
  if (parent != path) {
    if (int e = MakeDirs(parent)) return e;
  }
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  return 0;
}

}  // namespace dosfs_internal

std::optional<std::string> DosNameFromHost(std::string_view hostName) {
  if (hostName == "." || hostName == "..") return std::nullopt;
  std::string cp = Utf8ToCp437(hostName);
  if (Cp437TextToUtf8(cp) != hostName) return std::nullopt;  // not representable in CP437
  size_t dot = cp.find('.');
  size_t nameLen = dot == std::string::npos ? cp.size() : dot;
  size_t extLen = dot == std::string::npos ? 0 : cp.size() - dot - 1;
  if (nameLen > 8 || extLen > 3 || (dot != std::string::npos && extLen == 0)) return std::nullopt;
  auto name = NormalizeName(cp, false);
  if (!name || DeviceFromName(*name)) return std::nullopt;
  return name;
}

Drive* DosFs::Impl::DriveAt(int index) {
  if (index < 0 || index >= 26 || !drives[index]) return nullptr;
  return &*drives[index];
}

// The drive ready for use: mapped, its root made when it is made on first use, and present.
DosCode DosFs::Impl::Ready(int index, struct stat* rootSt) {
  Drive* d = DriveAt(index);
  if (!d) return kDosInvalidDrive;
  if (d->faults.notReady) return kDosDriveNotReady;
  if (d->createOnFirstUse && !d->made) {
    if (MakeDirs(d->root) == 0) d->made = true;
  }
  struct stat st;
  // Once found, the root stays open: while that directory is still linked (a removed one has no
  // links left), one fstat stands for the walk down the root's path on every call.
  if (d->rootFd.get() >= 0 && fstat(d->rootFd.get(), &st) == 0 && st.st_nlink > 0) {
    if (rootSt) *rootSt = st;
    return kDosOk;
  }
  d->rootFd.Reset();
  if (stat(d->root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kDosDriveNotReady;
  if (d->realRoot.empty()) {
    char* real = realpath(d->root.c_str(), nullptr);
    if (!real) return kDosDriveNotReady;
    d->realRoot = real;
    free(real);
  }
  // Every path on the drive is walked from this descriptor.
  d->rootFd.Reset(open(d->root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (d->rootFd.get() < 0 || (rootSt && fstat(d->rootFd.get(), rootSt) != 0))
    return kDosDriveNotReady;
  return kDosOk;
}

namespace {

// One name of a path added to the names from the root: "" and "." stay, ".." goes up (never past
// the root), a device's trailing colon goes from the last name.
DosCode AddPathName(std::string_view seg, bool last, bool lastIsPattern,
                    std::vector<std::string>* parts) {
  if (seg.empty() || seg == ".") return kDosOk;
  if (seg == "..") {
    if (!parts->empty()) parts->pop_back();
    return kDosOk;
  }
  if (last && seg.size() > 1 && seg.back() == ':' && DeviceFromName(seg)) seg.remove_suffix(1);
  auto name = NormalizeName(seg, last && lastIsPattern);
  if (!name) return last ? kDosFileNotFound : kDosPathNotFound;
  parts->push_back(*name);
  return kDosOk;
}

}  // namespace

DosCode DosFs::Impl::Parse(std::string_view path, int currentDrive, bool lastIsPattern,
                           ParsedPath* out) const {
  out->drive = currentDrive;
  if (path.size() >= 2 && path[1] == ':') {
    unsigned char c = static_cast<unsigned char>(AsciiUpper(path[0]));
    if (c < 'A' || c > 'Z') return kDosInvalidDrive;
    out->drive = c - 'A';
    path.remove_prefix(2);
  }
  if (!drives[out->drive]) return kDosInvalidDrive;
  out->parts.clear();
  if (path.empty() || path[0] != '\\') out->parts = drives[out->drive]->cwd;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('\\', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view seg = path.substr(pos, end - pos);
    bool last = end == path.size();
    pos = end + 1;
    if (DosCode e = AddPathName(seg, last, lastIsPattern, &out->parts)) return e;
  }
  return kDosOk;
}

namespace {

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool CacheMatches(const DirCache& c, const struct stat& st) {
  return SameTime(c.modified, st.st_mtim) && SameTime(c.changed, st.st_ctim);
}

void Stamp(DirCache* c, const struct stat& st) {
  c->modified = st.st_mtim;
  c->changed = st.st_ctim;
}

// Directories a run keeps in its cache at most; past that the cache starts afresh.
constexpr size_t kCachedDirectories = 256;

DirKey KeyOf(const struct stat& st) {
  return {st.st_dev, st.st_ino};
}

}  // namespace

DirCache* DosFs::Impl::CacheOf(int dirFd, const struct stat* dirSt) {
  struct stat st;
  if (dirSt)
    st = *dirSt;
  else if (fstat(dirFd, &st) != 0)
    return nullptr;
  const DirKey key = KeyOf(st);
  auto it = dirCache.find(key);
  if (it != dirCache.end() && CacheMatches(it->second, st)) return &it->second;
  const int readable = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = readable < 0 ? nullptr : fdopendir(readable);
  if (!dir) {
    if (readable >= 0) close(readable);
    return nullptr;
  }
  if (it == dirCache.end()) {
    if (dirCache.size() >= kCachedDirectories) dirCache.clear();
    it = dirCache.emplace(key, DirCache{}).first;
  }
  DirCache& c = it->second;
  c.variants.clear();
  // Stamped before the reading, so that a change made while it reads is seen next time.
  Stamp(&c, st);
  while (dirent* e = readdir(dir)) {
    auto shown = DosNameFromHost(e->d_name);
    if (!shown || Cp437TextToUtf8(*shown) == e->d_name) continue;
    auto [at, fresh] = c.variants.emplace(*shown, e->d_name);
    if (!fresh && e->d_name < at->second) at->second = e->d_name;
  }
  closedir(dir);
  return &c;
}

bool DosFs::Impl::CacheCurrentBefore(int dirFd) {
  if (dirCache.empty()) return false;
  struct stat st;
  if (fstat(dirFd, &st) != 0) return false;
  auto it = dirCache.find(KeyOf(st));
  return it != dirCache.end() && CacheMatches(it->second, st);
}

void DosFs::Impl::CacheAfter(int dirFd, bool wasCurrent, bool exactNamesOnly) {
  if (dirCache.empty()) return;
  struct stat st;
  if (fstat(dirFd, &st) != 0) return;
  auto it = dirCache.find(KeyOf(st));
  if (it == dirCache.end()) return;
  if (wasCurrent && exactNamesOnly)
    Stamp(&it->second, st);
  else
    dirCache.erase(it);
}

std::optional<std::string> DosFs::Impl::Variant(int dirFd, const std::string& dosName,
                                                const struct stat* dirSt) {
  DirCache* c = CacheOf(dirFd, dirSt);
  if (!c) return std::nullopt;
  auto it = c->variants.find(dosName);
  if (it == c->variants.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> DosFs::Impl::Lookup(int dirFd, const std::string& dosName,
                                               struct stat* st, const struct stat* dirSt,
                                               bool* cacheCurrent) {
  *cacheCurrent = false;
  std::string exact = Cp437TextToUtf8(dosName);
  if (fstatat(dirFd, exact.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0) return exact;
  for (int attempt = 0; attempt < 2; ++attempt) {
    DirCache* c = CacheOf(dirFd, attempt == 0 ? dirSt : nullptr);
    *cacheCurrent = c != nullptr;
    if (!c) return std::nullopt;
    const auto it = c->variants.find(dosName);
    if (it == c->variants.end()) return std::nullopt;
    std::string host = it->second;
    if (fstatat(dirFd, host.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0) return host;
    // Gone since: read the directory again.
    *cacheCurrent = false;
    struct stat now;
    if (fstat(dirFd, &now) == 0) dirCache.erase(KeyOf(now));
  }
  return std::nullopt;
}

int DosFs::Impl::OpenResolved(int drive, const Resolved& r, int flags, HostFd* out) {
  if (r.isRoot) {
    out->Reset(openat(r.dir, ".", flags | O_CLOEXEC));
    return out->get() < 0 ? errno : 0;
  }
  if (!r.isLink) {
    out->Reset(openat(r.dir, r.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
    if (out->get() >= 0) return 0;
    // A link put under the name since it was looked up is followed as any link is; a file or
    // a directory in its place is refused.
    if (errno != ELOOP && errno != ENOTDIR) return errno;
    struct stat st;
    if (fstatat(r.dir, r.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISLNK(st.st_mode)) return ENOTDIR;
  }
  const Drive& d = *drives[drive];
  return OpenBeneath(d.rootFd.get(), d.realRoot, d.root, r.BelowRoot(), flags, out);
}

int DosFs::Impl::OpenLast(int drive, const std::string& dosName, int flags, Resolved* r,
                          HostFd* out) {
  r->name = Cp437TextToUtf8(dosName);
  out->Reset(openat(r->dir, r->name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
  int e = out->get() >= 0 ? 0 : errno;
  // Not under its exact name: a case variant, looked for again once when it went away meanwhile.
  for (int attempt = 0; e == ENOENT && attempt < 2; ++attempt) {
    if (attempt > 0) {
      struct stat dirSt;
      if (fstat(r->dir, &dirSt) == 0) dirCache.erase(KeyOf(dirSt));
    }
    auto host = Variant(r->dir, dosName);
    if (!host) return ENOENT;
    r->name = std::move(*host);
    out->Reset(openat(r->dir, r->name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
    e = out->get() >= 0 ? 0 : errno;
  }
  if (e == 0) {
    r->found = true;
    return 0;
  }
  if (e != ELOOP && e != ENOTDIR) return e;
  struct stat st;
  if (fstatat(r->dir, r->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  r->found = true;
  if (!S_ISLNK(st.st_mode)) return e;
  r->isLink = true;
  const Drive& d = *drives[drive];
  e = OpenBeneath(d.rootFd.get(), d.realRoot, d.root, r->BelowRoot(), flags, out);
  // A link that leads out or nowhere is refused as a whole.
  if (e == EXDEV || e == ELOOP || e == ENOENT) r->outside = true;
  return e;
}

// Walks the directories from the drive's root descriptor, each name opened without following
// it; a host link on the way is followed only while it stays inside the drive (else 5). The
// last name is marked when it is a link that does not.
DosCode DosFs::Impl::Resolve(const ParsedPath& p, Resolved* r, bool lookLast) {
  struct stat rootSt;
  if (DosCode e = Ready(p.drive, &rootSt)) return e;
  const Drive& drive = *drives[p.drive];
  r->dir = drive.rootFd.get();
  r->ownDir.Reset();
  r->below.clear();
  if (p.parts.empty()) {
    r->exists = r->found = r->isDir = r->isRoot = true;
    r->st = rootSt;
    return kDosOk;
  }
  for (size_t i = 0; i + 1 < p.parts.size(); ++i)
    if (DosCode e = EnterDirectory(drive, p.parts[i], r)) return e;
  const std::string& last = p.parts.back();
  if (auto dev = DeviceFromName(last)) {
    r->device = dev;
    r->exists = r->found = true;
    return kDosOk;
  }
  if (!lookLast) {
    r->name = Cp437TextToUtf8(last);
    return kDosOk;
  }
  // The root's status was just taken: its name cache needs no look of its own.
  LookUpLast(drive, last, p.parts.size() == 1 ? &rootSt : nullptr, r);
  return kDosOk;
}

DosCode DosFs::Impl::EnterDirectory(const Drive& drive, const std::string& dosName, Resolved* r) {
  constexpr int kDirFlags = O_PATH | O_DIRECTORY;
  std::string host = Cp437TextToUtf8(dosName);
  HostFd next(openat(r->dir, host.c_str(), kDirFlags | O_NOFOLLOW | O_CLOEXEC));
  if (next.get() < 0 && errno == ENOENT) {
    auto variant = Variant(r->dir, dosName);
    if (!variant) return kDosPathNotFound;
    host = std::move(*variant);
    next.Reset(openat(r->dir, host.c_str(), kDirFlags | O_NOFOLLOW | O_CLOEXEC));
  }
  if (next.get() < 0) {
    if (errno == ENOENT) return kDosPathNotFound;
    if (errno != ENOTDIR) return DosCodeFromErrno(errno);
    // Not a directory itself: a file (no path goes on through it), or a link.
    struct stat st;
    if (fstatat(r->dir, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
      return kDosPathNotFound;
    const std::string below = r->below.empty() ? host : r->below + "/" + host;
    const int e =
        OpenBeneath(drive.rootFd.get(), drive.realRoot, drive.root, below, kDirFlags, &next);
    if (e == ENOTDIR) return kDosPathNotFound;
    if (e != 0) return kDosAccessDenied;  // out of the drive, or nowhere
  }
  r->below = r->below.empty() ? host : r->below + "/" + host;
  r->ownDir = std::move(next);
  r->dir = r->ownDir.get();
  return kDosOk;
}

void DosFs::Impl::LookUpLast(const Drive& drive, const std::string& last,
                             const struct stat* dirSt, Resolved* r) {
  auto host = Lookup(r->dir, last, &r->st, dirSt, &r->cacheCurrent);
  r->name = host ? *host : Cp437TextToUtf8(last);
  if (!host) return;
  r->found = true;
  if (S_ISLNK(r->st.st_mode)) {
    r->isLink = true;
    HostFd target;
    if (OpenBeneath(drive.rootFd.get(), drive.realRoot, drive.root, r->BelowRoot(), O_PATH,
                    &target) != 0) {
      r->outside = true;
      return;
    }
    if (fstat(target.get(), &r->st) != 0) return;
  }
  r->exists = true;
  r->isDir = S_ISDIR(r->st.st_mode);
}

// Every directory of the path, the last one included, must exist.
DosCode DosFs::Impl::ResolveDir(const ParsedPath& p, Resolved* r) {
  if (DosCode e = Resolve(p, r)) return e;
  if (r->outside) return kDosAccessDenied;
  if (!r->exists || !r->isDir) return kDosPathNotFound;
  return kDosOk;
}

// --- work files ---

namespace dosfs_internal {

std::string WorkKey(const ParsedPath& p) {
  std::string key(1, static_cast<char>('A' + p.drive));
  key += ':';
  for (const auto& part : p.parts) key += "\\" + part;
  return key;
}

}  // namespace dosfs_internal

WorkRecord* DosFs::Impl::WorkAt(const ParsedPath& p) {
  if (workFiles.empty()) return nullptr;
  auto it = workFiles.find(WorkKey(p));
  return it == workFiles.end() ? nullptr : &it->second;
}

DosCode DosFs::Impl::ResolveWork(const WorkRecord& w, Resolved* r) {
  r->dir = w.dir.get();
  r->below = w.below;
  r->name = w.name;
  // Only the file that was made: a name taken over by another file since is not the work file.
  if (fstatat(r->dir, r->name.c_str(), &r->st, AT_SYMLINK_NOFOLLOW) != 0 ||
      r->st.st_dev != w.device || r->st.st_ino != w.inode)
    return kDosFileNotFound;
  r->found = r->exists = true;
  return kDosOk;
}

DosCode DosFs::FullPath(std::string_view path, std::string* full) const {
  ParsedPath p;
  if (DosCode e = impl_->Parse(path, currentDrive_, true, &p)) return e;
  *full = std::string(1, static_cast<char>('A' + p.drive)) + ":";
  if (p.parts.empty()) *full += "\\";
  for (const auto& part : p.parts) *full += "\\" + part;
  return kDosOk;
}

// --- the host edge ---

namespace {

std::string HostPathBelow(const Drive& d, const std::string& below) {
  return below.empty() ? d.root : d.root + "/" + below;
}

}  // namespace

DosCode DosFs::HostPathOf(std::string_view path, std::string* hostPath) {
  impl_->Settle();  // the host sees the file as written
  ParsedPath p;
  if (DosCode e = impl_->Parse(path, currentDrive_, false, &p)) return e;
  Resolved r;
  if (DosCode e = impl_->Resolve(p, &r)) return e;
  if (r.outside) return kDosAccessDenied;
  if (r.device || !r.exists) return kDosFileNotFound;
  *hostPath = HostPathBelow(*impl_->drives[p.drive], r.isRoot ? std::string() : r.BelowRoot());
  return kDosOk;
}

std::string DosFs::HostCurrentDirectory() {
  impl_->Settle();
  ParsedPath p;
  p.drive = currentDrive_;
  if (!impl_->drives[currentDrive_]) return std::string();
  p.parts = impl_->drives[currentDrive_]->cwd;
  Resolved r;
  const Drive& d = *impl_->drives[currentDrive_];
  if (impl_->ResolveDir(p, &r) == kDosOk)
    return HostPathBelow(d, r.isRoot ? std::string() : r.BelowRoot());
  if (impl_->Ready(currentDrive_) == kDosOk) return d.root;
  return std::string();
}

}  // namespace platform
