// Directory search: DOS wildcard patterns, find-first and find-next.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

#include "platform/bios/ascii.h"
#include "platform/bios/cp437.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/dosfs_internal.h"

namespace platform {
using namespace dosfs_internal;

namespace dosfs_internal {

std::string Fields(std::string_view name, bool pattern) {
  std::string out(11, ' ');
  if (name == "." || name == "..") {
    out.replace(0, name.size(), name);
    return out;
  }
  size_t dot = name.find('.');
  auto fill = [&](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      if (pattern && part[i] == '*') {
        for (size_t k = i; k < width; ++k) out[at + k] = '?';
        return;
      }
      out[at + i] = part[i];
    }
  };
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) fill(name.substr(dot + 1), 8, 3);
  return out;
}

bool MatchFields(const std::string& name, const std::string& pattern) {
  for (size_t i = 0; i < 11; ++i)
    if (pattern[i] != '?' && AsciiUpper(pattern[i]) != AsciiUpper(name[i])) return false;
  return true;
}

// The label as find-first reports it: split 8.3, "ZIPPED_D.OCS" for ZIPPED_DOCS.
static std::string LabelEntryName(const std::string& label) {
  if (label.size() <= 8) return label;
  return label.substr(0, 8) + "." + label.substr(8);
}

// The volume label as an entry, when the pattern (in fields) takes it.
static void AddLabelEntry(const std::string& label, const std::string& pat,
                          std::vector<DosDirEntry>* out) {
  DosDirEntry e;
  e.name = LabelEntryName(label);
  e.attributes = kAttrVolume;
  std::string fields(11, ' ');
  fields.replace(0, std::min<size_t>(label.size(), 11), label.substr(0, 11));
  if (MatchFields(fields, pat)) out->push_back(e);
}

// "." and ".." of a directory below the root, dated as the host has them.
static void AddDotEntries(int listedFd, const std::string& pat, std::vector<DosDirEntry>* out) {
  for (const char* dots : {".", ".."}) {
    DosDirEntry e;
    e.name = dots;
    e.attributes = kAttrDirectory;
    struct stat st;
    if (fstatat(listedFd, dots, &st, 0) == 0) e.dateTime = PackedFromTime(st.st_mtime);
    if (MatchFields(Fields(dots, false), pat)) out->push_back(e);
  }
}

// The directory's names the pattern lets through, each DOS name with the host name it stands
// for; names DOS cannot show go to *unreachableNames. Of two host names that show as one DOS name
// the one that is that name itself wins, else the first in byte order.
static std::map<std::string, std::string> MatchingNames(
    DIR* d, const std::string& pat, std::vector<std::string>* unreachableNames) {
  std::map<std::string, std::string> names;  // DOS name -> host name
  while (dirent* e = readdir(d)) {
    auto shown = DosNameFromHost(e->d_name);
    if (!shown) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        unreachableNames->push_back(e->d_name);
      continue;
    }
    // Matched by name first: only the entries the pattern lets through cost a stat.
    if (!MatchFields(Fields(*shown, false), pat)) continue;
    auto it = names.find(*shown);
    std::string host = e->d_name;
    if (it == names.end())
      names.emplace(*shown, host);
    else if (host == Cp437TextToUtf8(*shown) ||
             (it->second != Cp437TextToUtf8(*shown) && host < it->second))
      it->second = host;
  }
  return names;
}

// The entry for one host name of the directory (below: the directory's path below the root);
// nothing when it is no file or directory of the drive, or a directory the mask leaves out.
static std::optional<DosDirEntry> EntryOf(const Drive& drive, int dirFd, const std::string& below,
                                          const std::string& dosName, const std::string& host,
                                          uint8_t mask) {
  struct stat st;
  if (fstatat(dirFd, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  if (S_ISLNK(st.st_mode)) {
    // A link shows as what it leads to inside the drive; one that leads out or nowhere is
    // not a file of the drive.
    HostFd target;
    if (OpenBeneath(drive.rootFd.get(), drive.realRoot, drive.root,
                    below.empty() ? host : below + "/" + host, O_PATH, &target) != 0 ||
        fstat(target.get(), &st) != 0)
      return std::nullopt;
  }
  DosDirEntry e;
  e.name = dosName;
  if (S_ISDIR(st.st_mode)) {
    if (!(mask & kAttrDirectory)) return std::nullopt;
    e.attributes = kAttrDirectory;
  } else if (!S_ISREG(st.st_mode)) {
    return std::nullopt;  // a FIFO, socket or device is no file DOS could read
  } else {
    e.attributes = kAttrArchive;
    e.size = static_cast<uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
  }
  if (!(st.st_mode & S_IWUSR)) e.attributes |= kAttrReadOnly;
  e.dateTime = PackedFromTime(st.st_mtime);
  return e;
}

}  // namespace dosfs_internal

bool MatchesDosPattern(std::string_view name, std::string_view pattern) {
  return MatchFields(Fields(name, false), Fields(pattern, true));
}

void DosFs::Impl::CollectEntries(const ParsedPath& dirPath, const Resolved& dir,
                                 const std::string& pattern, uint8_t mask,
                                 std::vector<DosDirEntry>* out) {
  const std::string pat = Fields(pattern, true);
  const Drive& drive = *drives[dirPath.drive];
  if ((mask & kAttrVolume) && dir.isRoot && !drive.label.empty())
    AddLabelEntry(drive.label, pat, out);
  if (mask == kAttrVolume) return;
  // The directory itself, read through a descriptor of its own.
  HostFd listed;
  if (OpenResolved(dirPath.drive, dir, O_RDONLY | O_DIRECTORY, &listed) != 0) return;
  if ((mask & kAttrDirectory) && !dir.isRoot) AddDotEntries(listed.get(), pat, out);
  std::unique_ptr<DIR, int (*)(DIR*)> reading(fdopendir(listed.get()), closedir);
  if (!reading) return;
  const int dirFd = listed.Release();  // closed with its reading
  struct stat dirSt;
  const bool stamped = fstat(dirFd, &dirSt) == 0;  // before the reading, as the caches are
  std::vector<std::string> unreachableNames;
  const std::map<std::string, std::string> names =
      MatchingNames(reading.get(), pat, &unreachableNames);
  unreachable.valid = stamped;
  if (stamped) {
    unreachable.key = {dirSt.st_dev, dirSt.st_ino};
    unreachable.modified = dirSt.st_mtim;
    unreachable.changed = dirSt.st_ctim;
    unreachable.names = std::move(unreachableNames);
  }
  const std::string below = dir.isRoot ? std::string() : dir.BelowRoot();
  for (const auto& [dosName, host] : names)
    if (auto e = EntryOf(drive, dirFd, below, dosName, host, mask)) out->push_back(*e);
}

// --- directory search ---

std::optional<std::vector<std::string>> DosFs::UnreachableNamesHere() {
  const auto& u = impl_->unreachable;
  if (!u.valid) return std::nullopt;
  const std::string here = HostCurrentDirectory();
  struct stat st;
  if (here.empty() || stat(here.c_str(), &st) != 0) return std::nullopt;
  auto same = [](const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  if (st.st_dev != u.key.device || st.st_ino != u.key.inode || !same(st.st_mtim, u.modified) ||
      !same(st.st_ctim, u.changed))
    return std::nullopt;
  return u.names;
}

DosCode DosFs::FindFirst(std::string_view pattern, uint8_t mask, DosDirEntry* entry) {
  return FindFirst(pattern, mask, &search_, entry);
}

DosCode DosFs::FindNext(DosDirEntry* entry) {
  return FindNext(&search_, entry);
}

DosCode DosFs::FindFirst(std::string_view pattern, uint8_t mask, DosSearch* search,
                         DosDirEntry* entry) {
  impl_->Settle();  // sizes and dates as written
  search->entries_.clear();
  search->next_ = 0;
  size_t cut = pattern.find_last_of('\\');
  std::string_view dirPart, namePart;
  if (cut != std::string_view::npos) {
    dirPart = pattern.substr(0, cut + 1);
    namePart = pattern.substr(cut + 1);
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    dirPart = pattern.substr(0, 2);
    namePart = pattern.substr(2);
  } else {
    namePart = pattern;
  }
  ParsedPath p;
  if (DosCode e = impl_->Parse(dirPart, currentDrive_, false, &p))
    return e == kDosFileNotFound ? kDosPathNotFound : e;
  Resolved dir;
  if (DosCode e = impl_->ResolveDir(p, &dir)) return e;
  if (namePart.empty()) return kDosNoMoreFiles;
  std::string name;
  if (namePart == "." || namePart == "..") {
    name = std::string(namePart);
  } else {
    auto n = NormalizeName(namePart, true);
    if (!n) return kDosFileNotFound;
    name = *n;
  }
  impl_->CollectEntries(p, dir, name, mask, &search->entries_);
  return FindNext(search, entry);
}

DosCode DosFs::FindNext(DosSearch* search, DosDirEntry* entry) {
  if (search->next_ >= search->entries_.size()) return kDosNoMoreFiles;
  *entry = search->entries_[search->next_++];
  return kDosOk;
}

}  // namespace platform
