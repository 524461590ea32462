/*
 * Carries out DOS file calls on host directories that stand for drives. A path is first parsed
 * into a drive and a list of upper-case 8.3 names; those are then looked up on the host one
 * directory at a time, and the call acts on the host path that comes out, with host errors turned
 * into DOS codes. Open files and devices live in a table indexed by handle. Each drive keeps its
 * own current directory and injected faults, and calls that change something ask about the faults
 * before they touch the host. FromHost builds it all from environment settings and picks the
 * starting drive.
 */
#include "platform/dosfs.h"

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

#include "platform/cp437.h"

namespace platform {
namespace {

// FreeHandle gives out nothing below this and At accepts nothing below it: DOS keeps 0 to 4 for
// the standard devices.
constexpr int kFirstHandle = 5;
// The largest signed 32-bit number, so that a caller keeping the free space in one sees a large
// disk and not a negative size.
constexpr int64_t kMaxReportedFree = 2147483647;

bool IsLower(unsigned char c) {
  return c >= 'a' && c <= 'z';
}
// Only a to z change. CP437 letters from 0x80 up stay as they are, whatever locale the host uses.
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

// One path component as DOS stores it: upper case, the name cut to 8 and the extension to 3
// characters as DOS cuts them. nullopt for a name DOS refuses.
std::optional<std::string> NormalizeName(std::string_view seg, bool wildcards) {
  // Splits at the first dot, so a second dot lands in the extension and is refused, as is an empty
  // name such as ".TXT". "longfilename.text" becomes "LONGFILE.TEX" and "NAME." becomes "NAME".
  // The characters are checked before the cut, so a bad one refuses the name even beyond the
  // eighth place.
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

// The 11 blank-padded characters of an 8.3 name (or pattern, with "*" spread into "?").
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

// Both strings must have the 11 characters that Fields makes. A question mark also matches the
// blank padding, so "A?.TXT" finds A.TXT.
bool MatchFields(const std::string& name, const std::string& pattern) {
  for (size_t i = 0; i < 11; ++i)
    if (pattern[i] != '?' && Upper(pattern[i]) != Upper(name[i])) return false;
  return true;
}

// The label as find-first reports it: split 8.3, "ZIPPED_D.OCS" for ZIPPED_DOCS.
std::string LabelEntryName(const std::string& label) {
  if (label.size() <= 8) return label;
  return label.substr(0, 8) + "." + label.substr(8);
}

// Compares with upper-case extensions, so the name has to be one that NormalizeName has already
// been through.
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

// Climbs until it meets something that exists, then makes the missing directories on the way back
// down. ParentDir returns "/" for "/" and "." for ".", which is where the climb stops. EEXIST
// counts as success because another process may make the directory between the check and the call.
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

uint32_t PackedFromTime(time_t t) {
  return PackDosDateTime(LocalDateTime(t));
}

// A stream for reading a device: nothing comes in.
class EmptyStream : public DeviceStream {
 public:
  // Claims to have taken everything, but DosFs::Write does not get this far: OpenDevice gives
  // these streams read access only, and such handles are refused first.
  int Write(const char*, size_t count, size_t* done) override {
    *done = count;
    return kDosOk;
  }
  int Close() override { return kDosOk; }
};

}  // namespace

// The date goes in the upper 16 bits and the time in the lower, so packed values compare in order
// of time. Years before 1980 become 1 January 1980 at midnight, and years after 2107 are held at
// 2107, the most seven bits can say. Seconds are halved: 14 March 2000, 09:26:11 packs to date
// 10350 and time 19269 and unpacks as 09:26:10.
uint32_t PackDosDateTime(const DateTime& t) {
  if (t.year < 1980) return (1u << 5 | 1u) << 16;
  uint32_t date = static_cast<uint32_t>(std::min(t.year - 1980, 127)) << 9 |
                  static_cast<uint32_t>(t.month) << 5 | static_cast<uint32_t>(t.day);
  uint32_t time = static_cast<uint32_t>(t.hour) << 11 | static_cast<uint32_t>(t.minute) << 5 |
                  static_cast<uint32_t>(t.second / 2);
  return date << 16 | time;
}

DateTime UnpackDosDateTime(uint32_t packed) {
  DateTime d;
  uint32_t date = packed >> 16, time = packed & 0xFFFF;
  d.year = 1980 + static_cast<int>(date >> 9);
  d.month = static_cast<int>(date >> 5 & 15);
  d.day = static_cast<int>(date & 31);
  d.hour = static_cast<int>(time >> 11);
  d.minute = static_cast<int>(time >> 5 & 63);
  d.second = static_cast<int>(time & 31) * 2;
  return d;
}

bool MatchesDosPattern(std::string_view name, std::string_view pattern) {
  return MatchFields(Fields(name, false), Fields(pattern, true));
}

// Decides which host files exist for DOS programs at all. A long name is not cut here but hidden,
// since two long names could be cut to the same one; "README." and names that do not survive the
// trip through CP437 are hidden too. Names in lower case are shown in upper case. A host file
// named like a device is hidden because its name would reach the device instead.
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

// ---------------------------------------------------------------------------------------------

struct Drive {
  std::string root;
  // Set for a root that may not exist yet. Ready makes it when the drive is first needed and then
  // sets `made`, so a root that disappears later is reported as not ready and not made afresh.
  bool createOnFirstUse = false;
  bool made = false;
  std::vector<std::string> cwd;  // DOS names below the root
  std::string label;
  DriveFaults faults;
  // Bytes written on this drive since faults were last injected; set against fullAfterBytes by
  // Write and FreeSpace.
  int64_t writtenUnderFault = 0;
};

// Holds either a host descriptor or a device stream, not both. There is no destructor that closes
// fd, so the descriptor has to be closed by Close, or by Install when no handle is free.
struct OpenFile {
  int fd = -1;
  std::unique_ptr<DeviceStream> device;
  int drive = -1;
  DosAccess access = DosAccess::kRead;
  // Limits the failClose fault to files that were created or written through this handle; closing
  // one that was only read still succeeds.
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
  // Also set for a device, whose hostPath stays empty, so device has to be tested before hostPath
  // is used. A dangling host link leaves this false although hostPath names the link.
  bool exists = false;
  bool isDir = false;
  bool isRoot = false;
  std::optional<DosDevice> device;
  // Filled only for a host file or directory that exists; otherwise it stays zeroed, and its mode
  // bits say nothing.
  struct stat st {};
};

// The state behind DosFs and the steps its calls share: Parse, then Resolve, then CanChange, then
// the host call. Drives are indexed from 0 for A here, while the public calls that take a drive
// number count from 1.
struct DosFs::Impl {
  std::array<std::optional<Drive>, 26> drives;
  std::array<std::optional<OpenFile>, kMaxHandles> handles;

  Drive* DriveAt(int index) {
    if (index < 0 || index >= 26 || !drives[index]) return nullptr;
    return &*drives[index];
  }

  // The drive ready for use: mapped, its root made when it is made on first use, and present.
  int Ready(int index) {
    Drive* d = DriveAt(index);
    if (!d) return kDosInvalidDrive;
    if (d->faults.notReady) return kDosDriveNotReady;
    // A failure to make the root is not reported here: the stat below finds nothing and answers
    // that the drive is not ready, and the next call tries again.
    if (d->createOnFirstUse && !d->made) {
      if (MakeDirs(d->root) == 0) d->made = true;
    }
    struct stat st;
    if (stat(d->root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kDosDriveNotReady;
    return kDosOk;
  }

  // Works on the text and the stored current directories alone, so the path need not exist.
  // Without a leading backslash the names start from the current directory of the path's own
  // drive: with \SUB current on C, "C:..\A.TXT" gives just A.TXT. A ".." at the root is ignored.
  // Wildcards pass only in the last name, and only when lastIsPattern is set.
  int Parse(std::string_view path, int currentDrive, bool lastIsPattern, ParsedPath* out) const {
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
      // Lets a device be written with its colon, which NormalizeName would refuse as a character
      // of a name.
      if (last && seg.size() > 1 && seg.back() == ':' && DeviceFromName(seg)) seg.remove_suffix(1);
      auto name = NormalizeName(seg, last && lastIsPattern);
      // The code tells where the bad name stood. Callers that need a directory, or are about to
      // make the name, turn "file not found" into "path not found".
      if (!name) return last ? kDosFileNotFound : kDosPathNotFound;
      out->parts.push_back(*name);
    }
    return kDosOk;
  }

  // The host name of a DOS name in a host directory: an exact upper-case match first, else the
  // first visible name that shows as it.
  static std::optional<std::string> Lookup(const std::string& hostDir, const std::string& dosName) {
    std::string exact = Cp437TextToUtf8(dosName);
    struct stat st;
    // lstat and not stat, so that a dangling link counts as taking the name. Resolve then reports
    // the name as not existing but keeps the link's path.
    if (lstat((hostDir + "/" + exact).c_str(), &st) == 0) return exact;
    DIR* dir = opendir(hostDir.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* e = readdir(dir)) {
      auto shown = DosNameFromHost(e->d_name);
      // Directory order is up to the host, so the smallest name wins: with "Readme" and "readme"
      // present, README leads to "Readme" each time. CollectEntries chooses by the same rule, so a
      // listed file is the one that opens.
      if (shown && *shown == dosName && (!best || e->d_name < *best)) best = e->d_name;
    }
    closedir(dir);
    return best;
  }

  // Looks the directories up; the last name may or may not exist.
  int Resolve(const ParsedPath& p, Resolved* r) {
    if (int e = Ready(p.drive)) return e;
    std::string dir = drives[p.drive]->root;
    // No names left means the root itself, which Ready has just found to be a directory.
    if (p.parts.empty()) {
      r->hostDir = r->hostPath = dir;
      r->exists = r->isDir = r->isRoot = true;
      stat(dir.c_str(), &r->st);
      return kDosOk;
    }
    for (size_t i = 0; i + 1 < p.parts.size(); ++i) {
      auto host = Lookup(dir, p.parts[i]);
      struct stat st;
      if (!host || stat((dir + "/" + *host).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return kDosPathNotFound;
      dir += "/" + *host;
    }
    r->hostDir = dir;
    const std::string& last = p.parts.back();
    // Tested before the host lookup, so a device name reaches the device whatever the directory
    // holds; the directories before it still have to exist.
    if (auto dev = DeviceFromName(last)) {
      r->device = dev;
      r->exists = true;
      return kDosOk;
    }
    auto host = Lookup(dir, last);
    // A name that exists keeps its host spelling; one still to be made is spelled as DOS has it,
    // in upper case.
    r->hostPath = dir + "/" + (host ? *host : Cp437TextToUtf8(last));
    if (host && stat(r->hostPath.c_str(), &r->st) == 0) {
      r->exists = true;
      r->isDir = S_ISDIR(r->st.st_mode);
    }
    return kDosOk;
  }

  // Every directory of the path, the last one included, must exist.
  int ResolveDir(const ParsedPath& p, Resolved* r) {
    if (int e = Resolve(p, r)) return e;
    if (!r->exists || !r->isDir) return kDosPathNotFound;
    return kDosOk;
  }

  // Gives the lowest free handle, as DOS does, or -1 when the table is full.
  int FreeHandle() const {
    for (int h = kFirstHandle; h < kMaxHandles; ++h)
      if (!handles[h]) return h;
    return -1;
  }

  OpenFile* At(int handle) {
    if (handle < kFirstHandle || handle >= kMaxHandles || !handles[handle]) return nullptr;
    return &*handles[handle];
  }

  // Fault checks for a change on a drive.
  int CanChange(int drive) {
    // Looks only at the injected faults; the host's own permissions show when the host call is
    // made. A drive unmapped while a file on it is open gives an invalid drive here, so that file
    // can no longer be written.
    Drive* d = DriveAt(drive);
    if (!d) return kDosInvalidDrive;
    if (d->faults.notReady) return kDosDriveNotReady;
    if (d->faults.writeProtected) return kDosWriteProtected;
    return kDosOk;
  }

  // Takes over the file whether it succeeds or not: with no handle free it closes the descriptor
  // itself, so callers have nothing to undo.
  int Install(OpenFile file, int* handle) {
    int h = FreeHandle();
    if (h < 0) {
      if (file.fd >= 0) close(file.fd);
      return kDosTooManyOpenFiles;
    }
    handles[h] = std::move(file);
    *handle = h;
    return kDosOk;
  }

  int OpenDevice(const Devices& devices, DosDevice dev, bool forWrite, int drive, int* handle) {
    // Checked before the device is opened, so that no device is started for a stream nobody could
    // use.
    if (FreeHandle() < 0) return kDosTooManyOpenFiles;
    OpenFile file;
    file.drive = drive;
    file.access = forWrite ? DosAccess::kReadWrite : DosAccess::kRead;
    if (forWrite) {
      if (int e = devices.Open(dev, &file.device)) return e;
    } else {
      file.device = std::make_unique<EmptyStream>();
    }
    return Install(std::move(file), handle);
  }

  // Gathers the whole listing at once, so files made or deleted during a search do not disturb it.
  // The label comes first, then the dot entries, then the files and directories in order of their
  // DOS names.
  void CollectEntries(const ParsedPath& dirPath, const Resolved& dir, const std::string& pattern,
                      uint8_t mask, std::vector<DosDirEntry>* out) {
    const std::string pat = Fields(pattern, true);
    const Drive& drive = *drives[dirPath.drive];
    if ((mask & kAttrVolume) && dir.isRoot && !drive.label.empty()) {
      DosDirEntry e;
      e.name = LabelEntryName(drive.label);
      e.attributes = kAttrVolume;
      // Padded as a whole, without the dot that LabelEntryName puts in, so the ninth to eleventh
      // characters fall into the extension columns of the pattern.
      std::string fields(11, ' ');
      fields.replace(0, std::min<size_t>(drive.label.size(), 11), drive.label.substr(0, 11));
      if (MatchFields(fields, pat)) out->push_back(e);
    }
    // A search for the volume attribute alone wants the label and nothing else; together with
    // other bits it adds the label to the files.
    if (mask == kAttrVolume) return;
    if ((mask & kAttrDirectory) && !dir.isRoot) {
      for (const char* dots : {".", ".."}) {
        DosDirEntry e;
        e.name = dots;
        e.attributes = kAttrDirectory;
        struct stat st;
        // The parent is taken from the host path. Its time is all that is needed, and a directory
        // below the root has its parent at or below the root.
        std::string host = std::string(dots) == "." ? dir.hostPath : ParentDir(dir.hostPath);
        if (stat(host.c_str(), &st) == 0) e.dateTime = PackedFromTime(st.st_mtime);
        if (MatchFields(Fields(dots, false), pat)) out->push_back(e);
      }
    }
    DIR* d = opendir(dir.hostPath.c_str());
    if (!d) return;
    std::map<std::string, std::string> names;  // DOS name -> host name
    while (dirent* e = readdir(d)) {
      auto shown = DosNameFromHost(e->d_name);
      if (!shown) continue;
      // Several host names can show as one DOS name, which must be listed once. The exact
      // upper-case spelling wins, then the smallest, as in Lookup.
      auto it = names.find(*shown);
      std::string host = e->d_name;
      if (it == names.end())
        names.emplace(*shown, host);
      else if (host == Cp437TextToUtf8(*shown) ||
               (it->second != Cp437TextToUtf8(*shown) && host < it->second))
        it->second = host;
    }
    closedir(d);
    for (const auto& [dosName, host] : names) {
      struct stat st;
      // A dangling link cannot be opened, so it is left out of the listing.
      if (stat((dir.hostPath + "/" + host).c_str(), &st) != 0) continue;
      DosDirEntry e;
      e.name = dosName;
      if (S_ISDIR(st.st_mode)) {
        if (!(mask & kAttrDirectory)) continue;
        e.attributes = kAttrDirectory;
      } else {
        e.attributes = kAttrArchive;
        // A DOS size has 32 bits; larger files are shown at the top of that range instead of
        // wrapping round to a small number.
        e.size = static_cast<uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
      }
      if (!(st.st_mode & S_IWUSR)) e.attributes |= kAttrReadOnly;
      e.dateTime = PackedFromTime(st.st_mtime);
      if (MatchFields(Fields(dosName, false), pat)) out->push_back(e);
    }
  }
};

// ---------------------------------------------------------------------------------------------

DosFs::DosFs() : impl_(std::make_unique<Impl>()) {}
DosFs::DosFs(DosFs&&) noexcept = default;
DosFs& DosFs::operator=(DosFs&& other) noexcept {
  if (this != &other) {
    // OpenFile does not close its descriptor when destroyed, so the files open here are closed
    // before the table is replaced. An object that was moved from has no table and skips this.
    if (impl_)
      for (int h = kFirstHandle; h < kMaxHandles; ++h)
        if (impl_->handles[h]) Close(h);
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
  for (int h = kFirstHandle; h < kMaxHandles; ++h)
    if (impl_->handles[h]) Close(h);
}

static int LetterIndex(char letter) {
  char c = Upper(letter);
  return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

void DosFs::MapDrive(char letter, std::string hostRoot, bool createOnFirstUse) {
  int i = LetterIndex(letter);
  if (i < 0) return;
  while (hostRoot.size() > 1 && hostRoot.back() == '/') hostRoot.pop_back();
  Drive d;
  d.root = std::move(hostRoot);
  d.createOnFirstUse = createOnFirstUse;
  // Mapping a letter again keeps its label and faults, but its current directory goes back to the
  // root, since the old one may not exist under the new root.
  if (impl_->drives[i]) {
    d.label = impl_->drives[i]->label;
    d.faults = impl_->drives[i]->faults;
  }
  impl_->drives[i] = std::move(d);
}

void DosFs::UnmapDrive(char letter) {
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

void DosFs::SetLabel(char letter, std::string_view label) {
  // Cut to the 11 characters a DOS label can have. A letter that is not mapped is ignored, so
  // drives must be mapped before they are labelled.
  if (Drive* d = impl_->DriveAt(LetterIndex(letter))) d->label = UpperAscii(label.substr(0, 11));
}

std::string DosFs::Label(char letter) const {
  int i = LetterIndex(letter);
  return i >= 0 && impl_->drives[i] ? impl_->drives[i]->label : std::string();
}

void DosFs::InjectFaults(char letter, const DriveFaults& faults) {
  if (Drive* d = impl_->DriveAt(LetterIndex(letter))) {
    d->faults = faults;
    // The count starts again with each injection, so fullAfterBytes means bytes from this moment
    // on.
    d->writtenUnderFault = 0;
  }
}

int DosFs::GetLogicalDriveMap(int drive) const {
  if (!floppyShared_ || (drive != 1 && drive != 2)) return 0;
  return floppyLetter_;
}

int DosFs::SetLogicalDriveMap(int drive) {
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

// Changes drive and directory together, which ChangeDirectory does not do. Errors are dropped: if
// only the directory is missing, the drive has still changed.
void DosFs::SetCurrentPath(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') {
    int i = LetterIndex(path[0]);
    if (i >= 0) SelectDrive(i + 1);
  }
  ChangeDirectory(path);
}

int DosFs::SelectDrive(int drive) {
  if (drive < 1 || drive > 26 || !impl_->drives[drive - 1]) return kDosInvalidDrive;
  currentDrive_ = drive - 1;
  return kDosOk;
}

int DosFs::ChangeDirectory(std::string_view path) {
  ParsedPath p;
  if (int e = impl_->Parse(path, currentDrive_, false, &p))
    return e == kDosFileNotFound ? kDosPathNotFound : e;
  Resolved r;
  if (int e = impl_->ResolveDir(p, &r)) return e;
  // Sets the directory of the path's own drive and leaves the current drive alone, as CD does. It
  // is kept as parsed names, so later relative paths start from it without parsing it again.
  impl_->drives[p.drive]->cwd = p.parts;
  return kDosOk;
}

int DosFs::GetCurrentDirectory(int drive, std::string* dir) const {
  // Drive 0 is the current one and 1 is A. The result has neither letter nor leading backslash, so
  // the root gives an empty string.
  int i = drive == 0 ? currentDrive_ : drive - 1;
  if (i < 0 || i >= 26 || !impl_->drives[i]) return kDosInvalidDrive;
  dir->clear();
  for (const auto& part : impl_->drives[i]->cwd) *dir += (dir->empty() ? "" : "\\") + part;
  return kDosOk;
}

int DosFs::MakeDirectory(std::string_view path) {
  ParsedPath p;
  if (int e = impl_->Parse(path, currentDrive_, false, &p))
    return e == kDosFileNotFound ? kDosPathNotFound : e;
  Resolved r;
  if (int e = impl_->Resolve(p, &r)) return e;
  if (r.exists) return kDosAccessDenied;  // the root, a device or an existing name
  if (int e = impl_->CanChange(p.drive)) return e;
  if (mkdir(r.hostPath.c_str(), 0777) != 0) return DosCodeFromErrno(errno);
  return kDosOk;
}

int DosFs::RemoveDirectory(std::string_view path) {
  ParsedPath p;
  if (int e = impl_->Parse(path, currentDrive_, false, &p))
    return e == kDosFileNotFound ? kDosPathNotFound : e;
  Resolved r;
  if (int e = impl_->ResolveDir(p, &r)) return e;
  if (r.isRoot) return kDosAccessDenied;
  // Refuses to remove a drive's current directory or one above it: with \A\B current, both \A and
  // \A\B are refused, while \A\C is not. Both lists hold normalized names, so comparing them from
  // the front is enough.
  for (const auto& d : impl_->drives) {
    if (!d) continue;
    const auto& cwd = d->cwd;
    if (&d == &impl_->drives[p.drive] && cwd.size() >= p.parts.size() &&
        std::equal(p.parts.begin(), p.parts.end(), cwd.begin()))
      return kDosCurrentDirectory;
  }
  if (int e = impl_->CanChange(p.drive)) return e;
  if (rmdir(r.hostPath.c_str()) != 0) return DosCodeFromErrno(errno);
  return kDosOk;
}

int64_t DosFs::FreeSpace(int drive) {
  int i = drive == 0 ? currentDrive_ : drive - 1;
  if (impl_->Ready(i) != kDosOk) return -1;
  const Drive& d = *impl_->drives[i];
  struct statvfs vfs;
  if (statvfs(d.root.c_str(), &vfs) != 0) return -1;
  int64_t free = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  // hostFreeBytes takes the place of the real figure, and fullAfterBytes then caps it at what
  // Write would still accept: a limit of 1000 with 400 written leaves at most 600.
  if (d.faults.hostFreeBytes >= 0) free = d.faults.hostFreeBytes;
  if (d.faults.fullAfterBytes >= 0)
    free = std::min<int64_t>(free,
                             std::max<int64_t>(0, d.faults.fullAfterBytes - d.writtenUnderFault));
  return std::min(free, kMaxReportedFree);
}

// --- files by handle ---

int DosFs::Open(std::string_view path, DosAccess access, int* handle) {
  ParsedPath p;
  if (int e = impl_->Parse(path, currentDrive_, false, &p)) return e;
  Resolved r;
  if (int e = impl_->Resolve(p, &r)) return e;
  bool writing = access != DosAccess::kRead;
  if (r.device) return impl_->OpenDevice(devices_, *r.device, writing, p.drive, handle);
  if (!r.exists) return kDosFileNotFound;
  if (r.isDir) return kDosAccessDenied;
  if (writing) {
    if (int e = impl_->CanChange(p.drive)) return e;
    // Asked here and not left to open, because a host user with full privileges could open the
    // file for writing all the same.
    if (!(r.st.st_mode & S_IWUSR)) return kDosAccessDenied;  // the read-only attribute
  }
  if (impl_->FreeHandle() < 0) return kDosTooManyOpenFiles;
  int flags = access == DosAccess::kRead    ? O_RDONLY
              : access == DosAccess::kWrite ? O_WRONLY
                                            : O_RDWR;
  int fd = open(r.hostPath.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return DosCodeFromErrno(errno);
  OpenFile file;
  file.fd = fd;
  file.drive = p.drive;
  file.access = access;
  return impl_->Install(std::move(file), handle);
}

int DosFs::Create(std::string_view path, int* handle) {
  ParsedPath p;
  if (int e = impl_->Parse(path, currentDrive_, false, &p))
    return e == kDosFileNotFound ? kDosPathNotFound : e;
  Resolved r;
  if (int e = impl_->Resolve(p, &r)) return e;
  if (r.device) return impl_->OpenDevice(devices_, *r.device, true, p.drive, handle);
  if (r.isDir) return kDosAccessDenied;
  if (int e = impl_->CanChange(p.drive)) return e;
  if (r.exists && !(r.st.st_mode & S_IWUSR)) return kDosAccessDenied;  // the read-only attribute
  // Must come before the open: O_TRUNC would empty an existing file even if no handle could then
  // be given for it.
  if (impl_->FreeHandle() < 0) return kDosTooManyOpenFiles;
  // A new name is made here and nowhere else: never through a dangling host link.
  int fd = open(r.hostPath.c_str(),
                O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | (r.exists ? 0 : O_EXCL), 0666);
  if (fd < 0) return DosCodeFromErrno(errno);
  if (IsExecutableExtension(p.parts.back())) {
    struct stat st;
    // Whoever may read the file may also run it: 0644 becomes 0755 and 0600 becomes 0700. The mode
    // is read back from the new file, so the host's umask has already been applied.
    if (fstat(fd, &st) == 0) fchmod(fd, st.st_mode | ((st.st_mode & 0444) >> 2));
  }
  OpenFile file;
  file.fd = fd;
  file.drive = p.drive;
  file.access = DosAccess::kReadWrite;
  // Making or emptying the file is a change in itself, so an injected close failure applies even
  // if nothing is written afterwards.
  file.written = true;
  return impl_->Install(std::move(file), handle);
}

int DosFs::Read(int handle, void* buffer, size_t count, size_t* done) {
  *done = 0;
  OpenFile* f = impl_->At(handle);
  if (!f) return kDosFileNotOpen;
  if (f->access == DosAccess::kWrite) return kDosAccessDenied;
  if (f->device) return f->device->Read(static_cast<char*>(buffer), count, done);
  if (Drive* d = impl_->DriveAt(f->drive); d && d->faults.notReady) return kDosDriveNotReady;
  // The host may deliver less than was asked for, so this goes on until the buffer is full or the
  // file ends. Fewer bytes with kDosOk therefore mean the end of the file, and zero means it was
  // already there.
  while (*done < count) {
    ssize_t n = read(f->fd, static_cast<char*>(buffer) + *done, count - *done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosCodeFromErrno(errno);
    }
    if (n == 0) break;
    *done += static_cast<size_t>(n);
  }
  return kDosOk;
}

int DosFs::Write(int handle, const void* data, size_t count, size_t* done) {
  *done = 0;
  OpenFile* f = impl_->At(handle);
  if (!f) return kDosFileNotOpen;
  if (f->access == DosAccess::kRead) return kDosAccessDenied;
  if (f->device) return f->device->Write(static_cast<const char*>(data), count, done);
  if (int e = impl_->CanChange(f->drive)) return e;
  f->written = true;
  if (count == 0) {
    // As on DOS, writing nothing sets the end of the file at the current position.
    off_t at = lseek(f->fd, 0, SEEK_CUR);
    if (at < 0 || ftruncate(f->fd, at) != 0) return DosCodeFromErrno(errno);
    return kDosOk;
  }
  Drive* d = impl_->DriveAt(f->drive);
  size_t allowed = count;
  if (d && d->faults.fullAfterBytes >= 0) {
    // Writes what still fits and then reports a full disk: with room for 100, a write of 300 puts
    // 100 bytes in the file, sets done to 100 and returns kDosDiskWrite.
    int64_t room = std::max<int64_t>(0, d->faults.fullAfterBytes - d->writtenUnderFault);
    allowed = static_cast<size_t>(std::min<int64_t>(room, static_cast<int64_t>(count)));
  }
  while (*done < allowed) {
    ssize_t n = write(f->fd, static_cast<const char*>(data) + *done, allowed - *done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosCodeFromErrno(errno);
    }
    *done += static_cast<size_t>(n);
    if (d) d->writtenUnderFault += n;
  }
  return *done < count ? kDosDiskWrite : kDosOk;
}

int DosFs::Seek(int handle, int64_t offset, DosSeekFrom from, int64_t* position) {
  OpenFile* f = impl_->At(handle);
  if (!f) return kDosFileNotOpen;
  if (f->device) {
    // A device has no position, so a seek succeeds and answers 0.
    if (position) *position = 0;
    return kDosOk;
  }
  int whence = from == DosSeekFrom::kStart     ? SEEK_SET
               : from == DosSeekFrom::kCurrent ? SEEK_CUR
                                               : SEEK_END;
  // The position may lie beyond the end. The file grows only when something is written there, or
  // when a write of zero bytes sets its end.
  off_t at = lseek(f->fd, static_cast<off_t>(offset), whence);
  if (at < 0) return DosCodeFromErrno(errno);
  if (position) *position = at;
  return kDosOk;
}

int DosFs::Close(int handle) {
  OpenFile* f = impl_->At(handle);
  if (!f) return kDosFileNotOpen;
  OpenFile file = std::move(*f);
  // The handle is free again before the close is tried, so it is gone even when an error comes
  // back; closing it a second time gives kDosFileNotOpen.
  impl_->handles[handle].reset();
  if (file.device) return file.device->Close();
  int result = close(file.fd) == 0 ? kDosOk : DosCodeFromErrno(errno);
  // The host file really is closed by now; the fault changes only the answer, so no descriptor is
  // lost.
  if (Drive* d = impl_->DriveAt(file.drive); d && d->faults.failClose && file.written)
    return kDosDiskWrite;
  return result;
}

int DosFs::GetDateTime(int handle, uint32_t* packed) {
  OpenFile* f = impl_->At(handle);
  if (!f) return kDosFileNotOpen;
  if (f->device) {
    *packed = PackedFromTime(time(nullptr));
    return kDosOk;
  }
  struct stat st;
  if (fstat(f->fd, &st) != 0) return DosCodeFromErrno(errno);
  *packed = PackedFromTime(st.st_mtime);
  return kDosOk;
}

// A later write makes the host set the time anew, so a file is to be dated after its last write.
int DosFs::SetDateTime(int handle, uint32_t packed) {
  OpenFile* f = impl_->At(handle);
  if (!f) return kDosFileNotOpen;
  if (f->device) return kDosOk;
  if (int e = impl_->CanChange(f->drive)) return e;
  DateTime d = UnpackDosDateTime(packed);
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  tm.tm_hour = d.hour;
  tm.tm_min = d.minute;
  tm.tm_sec = d.second;
  // The packed time is local and does not say whether summer time applied; -1 leaves that to the
  // host's time zone rules.
  tm.tm_isdst = -1;
  time_t t = mktime(&tm);
  if (t == static_cast<time_t>(-1)) return kDosInvalidFunction;
  // Both the access and the modification time are set, because a DOS file has the one date.
  struct timespec times[2] = {{t, 0}, {t, 0}};
  if (futimens(f->fd, times) != 0) return DosCodeFromErrno(errno);
  return kDosOk;
}

bool DosFs::IsDevice(int handle) const {
  OpenFile* f = impl_->At(handle);
  return f && f->device != nullptr;
}

// --- files by name ---

int DosFs::Delete(std::string_view path) {
  ParsedPath p;
  if (int e = impl_->Parse(path, currentDrive_, false, &p)) return e;
  Resolved r;
  if (int e = impl_->Resolve(p, &r)) return e;
  if (r.device || r.isDir) return kDosAccessDenied;
  if (!r.exists) return kDosFileNotFound;
  if (int e = impl_->CanChange(p.drive)) return e;
  // The host asks only for write permission on the directory when it unlinks a file, so a
  // read-only file has to be protected here.
  if (!(r.st.st_mode & S_IWUSR)) return kDosAccessDenied;  // the read-only attribute
  if (unlink(r.hostPath.c_str()) != 0) return DosCodeFromErrno(errno);
  return kDosOk;
}

// Both names of a rename or a replace: one drive, and a source that exists and is neither a
// device nor a root.
static int ResolveMove(DosFs::Impl& impl, int currentDrive, std::string_view from,
                       std::string_view to, ParsedPath* pf, ParsedPath* pt, Resolved* rf,
                       Resolved* rt) {
  if (int e = impl.Parse(from, currentDrive, false, pf)) return e;
  if (int e = impl.Parse(to, currentDrive, false, pt))
    return e == kDosFileNotFound ? kDosPathNotFound : e;
  // Compared by letter before anything is looked up. Two letters count as two devices even if
  // their roots lie on one host file system.
  if (pf->drive != pt->drive) return kDosNotSameDevice;
  if (int e = impl.Resolve(*pf, rf)) return e;
  if (rf->device || rf->isRoot) return kDosAccessDenied;
  if (!rf->exists) return kDosFileNotFound;
  return impl.Resolve(*pt, rt);
}

int DosFs::Rename(std::string_view from, std::string_view to) {
  ParsedPath pf, pt;
  Resolved rf, rt;
  if (int e = ResolveMove(*impl_, currentDrive_, from, to, &pf, &pt, &rf, &rt)) return e;
  if (rt.exists || rt.isRoot) return kDosAccessDenied;  // never replace, never a device
  if (int e = impl_->CanChange(pf.drive)) return e;
  if (impl_->drives[pf.drive]->faults.failRename) return kDosAccessDenied;
  if (renameat2(AT_FDCWD, rf.hostPath.c_str(), AT_FDCWD, rt.hostPath.c_str(), RENAME_NOREPLACE) ==
      0)
    return kDosOk;
  // These two codes can mean that the flag is not known here, so the slower ways below are tried;
  // other errors are the real answer.
  if (errno != EINVAL && errno != ENOSYS) return DosCodeFromErrno(errno);
  // A file system without the no-replace rename: a hard link cannot replace either.
  if (!rf.isDir) {
    if (link(rf.hostPath.c_str(), rt.hostPath.c_str()) != 0) return DosCodeFromErrno(errno);
    if (unlink(rf.hostPath.c_str()) != 0) {
      int e = errno;
      // The file has both names at this point. Taking the new one away again leaves things as they
      // were before the call, and errno is saved first because this unlink may change it.
      unlink(rt.hostPath.c_str());
      return DosCodeFromErrno(e);
    }
    return kDosOk;
  }
  struct stat st;
  // Directories cannot be hard-linked. lstat also sees a dangling link, which Resolve reports as a
  // name that does not exist.
  if (lstat(rt.hostPath.c_str(), &st) == 0) return kDosAccessDenied;
  if (rename(rf.hostPath.c_str(), rt.hostPath.c_str()) != 0) return DosCodeFromErrno(errno);
  return kDosOk;
}

// Unlike Rename, accepts a target that exists, but only a plain file without the read-only
// attribute. The host rename swaps the content in one step, so the target's name holds either the
// old file or the new one. An existing target keeps its host spelling.
int DosFs::ReplaceFile(std::string_view from, std::string_view to) {
  ParsedPath pf, pt;
  Resolved rf, rt;
  if (int e = ResolveMove(*impl_, currentDrive_, from, to, &pf, &pt, &rf, &rt)) return e;
  if (rf.isDir) return kDosAccessDenied;
  if (rt.device || rt.isRoot || rt.isDir) return kDosAccessDenied;
  if (rt.exists && !(rt.st.st_mode & S_IWUSR)) return kDosAccessDenied;  // the read-only attribute
  if (int e = impl_->CanChange(pf.drive)) return e;
  if (impl_->drives[pf.drive]->faults.failRename) return kDosAccessDenied;
  // The permissions go on the new content before it takes the name, so that the name never
  // stands for a file without them (a batch file stays executable).
  if (rt.exists) chmod(rf.hostPath.c_str(), rt.st.st_mode & 07777);
  if (rename(rf.hostPath.c_str(), rt.hostPath.c_str()) != 0) return DosCodeFromErrno(errno);
  return kDosOk;
}

int DosFs::GetAttributes(std::string_view path, uint8_t* attributes) {
  ParsedPath p;
  if (int e = impl_->Parse(path, currentDrive_, false, &p)) return e;
  Resolved r;
  if (int e = impl_->Resolve(p, &r)) return e;
  if (r.device) {
    *attributes = 0;
    // A device is reported as found, with no attributes, although no host file stands behind it.
    return kDosOk;
  }
  if (!r.exists) return kDosFileNotFound;
  *attributes = r.isDir ? kAttrDirectory : kAttrArchive;
  if (!(r.st.st_mode & S_IWUSR)) *attributes |= kAttrReadOnly;
  return kDosOk;
}

// Does not ask whether the path exists, and takes wildcards in the last name: with \SUB current on
// C, "*.TXT" gives "C:\SUB\*.TXT", and the root gives "C:\".
int DosFs::FullPath(std::string_view path, std::string* full) const {
  ParsedPath p;
  if (int e = impl_->Parse(path, currentDrive_, true, &p)) return e;
  *full = std::string(1, static_cast<char>('A' + p.drive)) + ":";
  if (p.parts.empty()) *full += "\\";
  for (const auto& part : p.parts) *full += "\\" + part;
  return kDosOk;
}

// --- directory search ---

int DosFs::FindFirst(std::string_view pattern, uint8_t mask, DosDirEntry* entry) {
  // Uses the one search kept in this object, so starting another this way drops the first. Nested
  // searches need a DosSearch of their own.
  return FindFirst(pattern, mask, &search_, entry);
}

int DosFs::FindNext(DosDirEntry* entry) {
  return FindNext(&search_, entry);
}

int DosFs::FindFirst(std::string_view pattern, uint8_t mask, DosSearch* search,
                     DosDirEntry* entry) {
  search->entries_.clear();
  search->next_ = 0;
  size_t cut = pattern.find_last_of('\\');
  std::string_view dirPart, namePart;
  if (cut != std::string_view::npos) {
    // The backslash stays on the directory part, so "\*.*" searches the root; cut off, it would
    // leave an empty path, which means the current directory.
    dirPart = pattern.substr(0, cut + 1);
    namePart = pattern.substr(cut + 1);
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    dirPart = pattern.substr(0, 2);
    namePart = pattern.substr(2);
  } else {
    namePart = pattern;
  }
  ParsedPath p;
  if (int e = impl_->Parse(dirPart, currentDrive_, false, &p))
    return e == kDosFileNotFound ? kDosPathNotFound : e;
  Resolved dir;
  if (int e = impl_->ResolveDir(p, &dir)) return e;
  if (namePart.empty()) return kDosNoMoreFiles;
  std::string name;
  // NormalizeName refuses these two because they have nothing before the first dot, yet they can
  // be looked for in any directory below the root.
  if (namePart == "." || namePart == "..") {
    name = std::string(namePart);
  } else {
    auto n = NormalizeName(namePart, true);
    if (!n) return kDosFileNotFound;
    name = *n;
  }
  impl_->CollectEntries(p, dir, name, mask, &search->entries_);
  // The first entry is handed out like the later ones, so a search without a match ends in
  // kDosNoMoreFiles and not in kDosFileNotFound.
  return FindNext(search, entry);
}

int DosFs::FindNext(DosSearch* search, DosDirEntry* entry) {
  if (search->next_ >= search->entries_.size()) return kDosNoMoreFiles;
  *entry = search->entries_[search->next_++];
  return kDosOk;
}

// --- the host edge ---

int DosFs::HostPathOf(std::string_view path, std::string* hostPath) {
  ParsedPath p;
  if (int e = impl_->Parse(path, currentDrive_, false, &p)) return e;
  Resolved r;
  if (int e = impl_->Resolve(p, &r)) return e;
  if (r.device || !r.exists) return kDosFileNotFound;
  *hostPath = r.hostPath;
  return kDosOk;
}

// If the current directory has gone from the host, the drive's root stands in for it; an empty
// string means that not even the root can be used.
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

// --- the host settings ---

namespace {

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return std::string();
  std::string out(real);
  free(real);
  return out;
}

// DOS_VERSION: "3.30" is 3 and 30, "5.0" is 5 and 0, "3.3" is 3 and 30 (hundredths, as DOS counts).
bool ParseVersion(const std::string& text, int* major, int* minor) {
  size_t dot = text.find('.');
  std::string a = text.substr(0, dot), b = dot == std::string::npos ? "" : text.substr(dot + 1);
  // At most two characters on either side, so stoi cannot overflow once the digits are checked.
  // ".3" and "3.301" are refused, and major and minor are then left untouched.
  if (a.empty() || a.size() > 2 || b.size() > 2) return false;
  for (char c : a + b)
    if (c < '0' || c > '9') return false;
  *major = std::stoi(a);
  *minor = b.empty() ? 0 : std::stoi(b.size() == 1 ? b + "0" : b);
  return true;
}

}  // namespace

// The order matters: drives are mapped before they are labelled, since SetLabel ignores unmapped
// letters, and the devices are set up once the root of C is known. The starting drive comes last,
// because it is chosen among the mapped ones.
DosFs DosFs::FromHost(const Environment& env, const std::string& hostWorkingDir) {
  DosFs fs;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string key = std::string("DOS_DRIVE_") + letter;
    if (auto root = env.GetHost(key); root && !root->empty()) {
      std::string r = *root;
      if (r[0] != '/') r = hostWorkingDir + "/" + r;
      fs.MapDrive(letter, r);
    }
  }
  // Used only when no setting names a C drive. The directory is not made now but when the drive is
  // first used.
  if (!fs.IsMapped('C')) {
    if (auto home = env.GetHost("HOME"); home && !home->empty())
      fs.MapDrive('C', *home + "/dos/c", true);
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (auto label = env.Get(std::string("DOS_LABEL_") + letter)) fs.SetLabel(letter, *label);
  }
  if (auto v = env.GetHost("DOS_VERSION")) {
    int major, minor;
    if (ParseVersion(*v, &major, &minor)) fs.SetVersion(major, minor);
  }
  std::string beside = fs.IsMapped('C') ? ParentDir(fs.HostRoot('C')) : hostWorkingDir;
  fs.devices_.Configure(env, beside);

  // The start drive: the mapped drive whose root holds the working directory most closely.
  std::string cwd = RealPath(hostWorkingDir);
  int best = -1;
  size_t bestLen = 0;
  std::vector<std::string> bestParts;
  if (!cwd.empty()) {
    for (int i = 0; i < 26; ++i) {
      if (!fs.impl_->drives[i]) continue;
      // Both sides are compared as real paths, so links on the way do not hide that one lies in
      // the other. A root that does not exist yet gives an empty string and is passed over.
      std::string root = RealPath(fs.impl_->drives[i]->root);
      if (root.empty()) continue;
      // What is left of the working directory below the root. The match must end at a slash, or a
      // root of /a/b would seem to hold /a/bc.
      std::string rest;
      if (cwd == root) {
        rest = "";
      } else if (cwd.compare(0, root.size(), root) == 0 &&
                 (root == "/" || cwd[root.size()] == '/')) {
        rest = cwd.substr(root == "/" ? 1 : root.size() + 1);
      } else {
        continue;
      }
      std::vector<std::string> parts;
      // Each directory on the way down must have a DOS name, or no DOS path could lead there; one
      // called "documents", with nine letters, rules the drive out.
      bool visible = true;
      size_t pos = 0;
      while (visible && pos < rest.size()) {
        size_t end = rest.find('/', pos);
        if (end == std::string::npos) end = rest.size();
        auto name = DosNameFromHost(rest.substr(pos, end - pos));
        if (name)
          parts.push_back(*name);
        else
          visible = false;
        pos = end + 1;
      }
      // The longest root wins, and the earlier letter on a tie: with C at /dos and D at /dos/work,
      // starting in /dos/work/src gives D:\SRC and not C:\WORK\SRC.
      if (visible && (best < 0 || root.size() > bestLen)) {
        best = i;
        bestLen = root.size();
        bestParts = parts;
      }
    }
    // No drive shows the working directory, so the first free letter is mapped to it and the start
    // is that drive's root; bestParts is still empty here.
    if (best < 0) {
      for (int i = 0; i < 26; ++i) {
        if (!fs.impl_->drives[i]) {
          fs.MapDrive(static_cast<char>('A' + i), cwd);
          best = i;
          break;
        }
      }
    }
  }
  if (best >= 0) {
    fs.currentDrive_ = best;
    fs.impl_->drives[best]->cwd = bestParts;
  }
  return fs;
}

}  // namespace platform
