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
#include "platform/dos/dosfs.h"
#include "platform/dos/dosfs_internal.h"

namespace platform {
using namespace dosfs_internal;

namespace dosfs_internal {

bool IsLower(unsigned char c) {
  return c >= 'a' && c <= 'z';
}
char Upper(char c) {
  return IsLower(static_cast<unsigned char>(c)) ? static_cast<char>(c - 32) : c;
}
std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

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
  std::string out = UpperAscii(name.substr(0, 8));
  if (!ext.empty()) out += "." + UpperAscii(ext.substr(0, 3));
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
int DosFs::Impl::Ready(int index) {
  Drive* d = DriveAt(index);
  if (!d) return kDosInvalidDrive;
  if (d->faults.notReady) return kDosDriveNotReady;
  if (d->createOnFirstUse && !d->made) {
    if (MakeDirs(d->root) == 0) d->made = true;
  }
  struct stat st;
  // Once found, the root stays open: while that directory is still linked (a removed one has no
  // links left), one fstat stands for the walk down the root's path on every call.
  if (d->rootFd.get() >= 0 && fstat(d->rootFd.get(), &st) == 0 && st.st_nlink > 0) return kDosOk;
  d->rootFd.Reset();
  if (stat(d->root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kDosDriveNotReady;
  if (d->realRoot.empty()) {
    char* real = realpath(d->root.c_str(), nullptr);
    if (!real) return kDosDriveNotReady;
    d->realRoot = real;
    free(real);
  }
  d->rootFd.Reset(open(d->root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return kDosOk;
}

int DosFs::Impl::Parse(std::string_view path, int currentDrive, bool lastIsPattern,
                       ParsedPath* out) const {
  out->drive = currentDrive;
  if (path.size() >= 2 && path[1] == ':') {
    unsigned char c = static_cast<unsigned char>(Upper(path[0]));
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
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      if (!out->parts.empty()) out->parts.pop_back();
      continue;
    }
    if (last && seg.size() > 1 && seg.back() == ':' && DeviceFromName(seg)) seg.remove_suffix(1);
    auto name = NormalizeName(seg, last && lastIsPattern);
    if (!name) return last ? kDosFileNotFound : kDosPathNotFound;
    out->parts.push_back(*name);
  }
  return kDosOk;
}

namespace {

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool CacheMatches(const DirCache& c, const struct stat& st) {
  return c.device == st.st_dev && c.inode == st.st_ino && SameTime(c.modified, st.st_mtim) &&
         SameTime(c.changed, st.st_ctim);
}

void Stamp(DirCache* c, const struct stat& st) {
  c->device = st.st_dev;
  c->inode = st.st_ino;
  c->modified = st.st_mtim;
  c->changed = st.st_ctim;
}

// Directories a run keeps in its cache at most; past that the cache starts afresh.
constexpr size_t kCachedDirectories = 256;

// A host path that leads to `real` lies inside the drive whose resolved root is `root`.
bool Inside(const std::string& real, const std::string& root) {
  if (root == "/") return true;
  return real == root || (real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
                          real[root.size()] == '/');
}

// Where a host link leads, when that is inside the drive; nullopt when outside or nowhere.
std::optional<std::string> ContainedTarget(const std::string& link, const std::string& root) {
  char* real = realpath(link.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string target(real);
  free(real);
  if (!Inside(target, root)) return std::nullopt;
  return target;
}

}  // namespace

DirCache* DosFs::Impl::CacheOf(const std::string& hostDir) {
  struct stat st;
  if (stat(hostDir.c_str(), &st) != 0) {
    dirCache.erase(hostDir);
    return nullptr;
  }
  auto it = dirCache.find(hostDir);
  if (it != dirCache.end() && CacheMatches(it->second, st)) return &it->second;
  DIR* dir = opendir(hostDir.c_str());
  if (!dir) return nullptr;
  if (it == dirCache.end()) {
    if (dirCache.size() >= kCachedDirectories) dirCache.clear();
    it = dirCache.emplace(hostDir, DirCache{}).first;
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

bool DosFs::Impl::CacheCurrentBefore(const std::string& hostDir) {
  auto it = dirCache.find(hostDir);
  if (it == dirCache.end()) return false;
  struct stat st;
  return stat(hostDir.c_str(), &st) == 0 && CacheMatches(it->second, st);
}

void DosFs::Impl::CacheAfter(const std::string& hostDir, bool wasCurrent, bool exactNamesOnly) {
  auto it = dirCache.find(hostDir);
  if (it == dirCache.end()) return;
  struct stat st;
  if (wasCurrent && exactNamesOnly && stat(hostDir.c_str(), &st) == 0)
    Stamp(&it->second, st);
  else
    dirCache.erase(it);
}

std::optional<std::string> DosFs::Impl::Lookup(const std::string& hostDir,
                                               const std::string& dosName, struct stat* st) {
  std::string exact = Cp437TextToUtf8(dosName);
  if (lstat((hostDir + "/" + exact).c_str(), st) == 0) return exact;
  for (int attempt = 0; attempt < 2; ++attempt) {
    DirCache* c = CacheOf(hostDir);
    if (!c) return std::nullopt;
    auto it = c->variants.find(dosName);
    if (it == c->variants.end()) return std::nullopt;
    if (lstat((hostDir + "/" + it->second).c_str(), st) == 0) return it->second;
    dirCache.erase(hostDir);  // gone since: read the directory again
  }
  return std::nullopt;
}

// Looks the directories up; the last name may or may not exist. Every directory on the way stays
// inside the drive's root (a link leading out is 5); the last name is marked when it does not.
int DosFs::Impl::Resolve(const ParsedPath& p, Resolved* r) {
  if (int e = Ready(p.drive)) return e;
  const std::string& root = drives[p.drive]->realRoot;
  std::string dir = drives[p.drive]->root;
  if (p.parts.empty()) {
    r->hostDir = r->hostPath = dir;
    r->exists = r->found = r->isDir = r->isRoot = true;
    stat(dir.c_str(), &r->st);
    return kDosOk;
  }
  for (size_t i = 0; i + 1 < p.parts.size(); ++i) {
    struct stat st;
    auto host = Lookup(dir, p.parts[i], &st);
    if (!host) return kDosPathNotFound;
    std::string next = dir + "/" + *host;
    if (S_ISLNK(st.st_mode)) {
      auto target = ContainedTarget(next, root);
      if (!target) return kDosAccessDenied;
      next = *target;
      if (stat(next.c_str(), &st) != 0) return kDosPathNotFound;
    }
    if (!S_ISDIR(st.st_mode)) return kDosPathNotFound;
    dir = std::move(next);
  }
  r->hostDir = dir;
  const std::string& last = p.parts.back();
  if (auto dev = DeviceFromName(last)) {
    r->device = dev;
    r->exists = r->found = true;
    return kDosOk;
  }
  auto host = Lookup(dir, last, &r->st);
  r->hostPath = dir + "/" + (host ? *host : Cp437TextToUtf8(last));
  if (!host) return kDosOk;
  r->found = true;
  if (S_ISLNK(r->st.st_mode)) {
    r->isLink = true;
    if (!ContainedTarget(r->hostPath, root)) {
      r->outside = true;
      return kDosOk;
    }
    if (stat(r->hostPath.c_str(), &r->st) != 0) return kDosOk;
  }
  r->exists = true;
  r->isDir = S_ISDIR(r->st.st_mode);
  return kDosOk;
}

// Every directory of the path, the last one included, must exist.
int DosFs::Impl::ResolveDir(const ParsedPath& p, Resolved* r) {
  if (int e = Resolve(p, r)) return e;
  if (r->outside) return kDosAccessDenied;
  if (!r->exists || !r->isDir) return kDosPathNotFound;
  return kDosOk;
}

int DosFs::FullPath(std::string_view path, std::string* full) const {
  ParsedPath p;
  if (int e = impl_->Parse(path, currentDrive_, true, &p)) return e;
  *full = std::string(1, static_cast<char>('A' + p.drive)) + ":";
  if (p.parts.empty()) *full += "\\";
  for (const auto& part : p.parts) *full += "\\" + part;
  return kDosOk;
}

// --- the host edge ---

int DosFs::HostPathOf(std::string_view path, std::string* hostPath) {
  ParsedPath p;
  if (int e = impl_->Parse(path, currentDrive_, false, &p)) return e;
  Resolved r;
  if (int e = impl_->Resolve(p, &r)) return e;
  if (r.outside) return kDosAccessDenied;
  if (r.device || !r.exists) return kDosFileNotFound;
  *hostPath = r.hostPath;
  return kDosOk;
}

std::string DosFs::HostCurrentDirectory() {
  ParsedPath p;
  p.drive = currentDrive_;
  if (!impl_->drives[currentDrive_]) return std::string();
  p.parts = impl_->drives[currentDrive_]->cwd;
  Resolved r;
  if (impl_->ResolveDir(p, &r) == kDosOk) return r.hostPath;
  if (impl_->Ready(currentDrive_) == kDosOk) return impl_->drives[currentDrive_]->root;
  return std::string();
}

}  // namespace platform
