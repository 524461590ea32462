// DOS drives, paths, files by handle, directory search, labels, free space and the version, over
// the host's files. Paths and names are CP437 byte strings as the programs hold them; every result
// is a DOS code from dos_errors.h (0 for success), never an exception.
//
// A drive is a host directory. A DOS path resolves inside its drive's root and nowhere else:
// "C:\..\..\X" is "C:\X", "/" and NUL are not separators but refused characters. Lookup is
// case-insensitive, names are shown and created in upper case, host files without a valid 8.3
// name are invisible, and device names (PRN, LPT1, NUL, CON ...) are devices in every directory
// and with any extension. Host links are followed only while they lead to a place inside the
// drive's root: every directory on the way and the last name itself; a link that leads outside
// (or nowhere) gives 5 to every operation, and a name that is a link is replaced, never written
// through. Name lookups keep what they learn of each directory, checked against the directory's
// change time, so that a directory of thousands of files costs no rescans.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios/clock.h"
#include "platform/dos/devices.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/environment.h"
#include "platform/dos/host_settings.h"

namespace platform {

// Attribute bits of a directory entry and of a search mask.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;
inline constexpr uint8_t kAttrAll = 0x3F;

// One entry a directory search returns.
struct DosDirEntry {
  std::string name;        // "TIRAX.EXE", "README", ".", "..", or a label as "ZIPPED_D.OCS"
  uint8_t attributes = 0;  // kAttr bits
  uint32_t size = 0;       // bytes; 0 for directories and the label
  uint32_t dateTime = 0;   // packed DOS date (high word) and time (low word)
};

// The state of one directory search, as DOS keeps it in the disk transfer area. Searches with
// their own state do not disturb each other.
class DosSearch {
 private:
  friend class DosFs;
  std::vector<DosDirEntry> entries_;
  size_t next_ = 0;
};

enum class DosAccess { kRead, kWrite, kReadWrite };
enum class DosSeekFrom { kStart, kCurrent, kEnd };

// Failures a test injects into one drive (the files themselves stay real).
struct DriveFaults {
  bool writeProtected = false;  // every change on the drive gives 150
  bool notReady = false;        // every access to the drive gives 152; free space -1
  int64_t fullAfterBytes = -1;  // bytes the drive still takes (all handles together); then 101
  bool failRename = false;      // rename gives 5 and changes nothing
  bool failClose = false;       // close of a handle that was written to gives 101 (it is closed)
  int64_t hostFreeBytes = -1;   // free space as the host reports it, in place of the real figure
  // The failCall-th file-layer call on the drive (counted from 1 since the faults were injected:
  // open, create, read, write, close, rename, replace, delete) fails with failCode and changes
  // nothing; a close still releases its handle. -1: none fails.
  int64_t failCall = -1;
  DosCode failCode = kDosHardwareFailure;
};

// The host file a name or handle stands for (device and inode): two DOS names that reach one host
// file (two drives on one directory, a link) have the same identity.
struct HostFileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const HostFileId&) const = default;
};

// Packed DOS date and time (date in the high word, time in the low word, two-second steps) and
// back. Dates before 1980 pack as 1 Jan 1980.
uint32_t PackDosDateTime(const DateTime& t);
DateTime UnpackDosDateTime(uint32_t packed);

// DOS wildcard matching of an 8.3 name against a pattern, both without a path: the pattern is
// split into 8 + 3 blank-padded fields, "*" fills the rest of its field with "?", "?" matches any
// character including the padding. "*.R*" matches FOO.R and FOO.RAW, not FOO; "*" matches only
// names without an extension; "*.*" everything.
bool MatchesDosPattern(std::string_view name, std::string_view pattern);

// The DOS name a host file name shows as (upper case), or nullopt when DOS cannot see it: not a
// valid 8.3 name, a refused character, or a device name.
std::optional<std::string> DosNameFromHost(std::string_view hostName);

// Told of every change the file layer makes to a host file or directory: before it is made, so
// that a record of it can be kept first, and once it is done. The installer's journal is one.
class DosChangeObserver {
 public:
  enum class Change {
    kWriteFile,  // a file is to be made, emptied, opened for writing or dated where it stands
    kDropName,   // a name is to go or to take another file (delete, the name a replace puts its
                 // file under); what the name held is not written
    kMoveName,   // a file is to move to another name (the old name of a rename), under which it
                 // may be written later
    kMakeDirectory,
    kRemoveDirectory,
  };
  virtual ~DosChangeObserver() = default;
  // hostPath is the host name the change touches, dosPath its full DOS path. A result other than
  // 0 refuses the change with that code; nothing is changed then.
  [[nodiscard]] virtual DosCode BeforeChange(Change change, const std::string& hostPath,
                                             std::string_view dosPath) = 0;
  // A directory is to be renamed from one host name to another.
  [[nodiscard]] virtual DosCode BeforeDirectoryMove(const std::string& fromHost,
                                                    const std::string& toHost,
                                                    std::string_view fromDos) = 0;
  // The change announced for hostPath is over (made or failed): the name as it now stands.
  virtual void AfterChange(const std::string& hostPath) = 0;
  // A host program is about to start: what it changes does not pass through the file layer.
  virtual void HostProgramStarting(const std::string& hostPath) = 0;
};

class DosFs {
 public:
  // Handles 0 to 4 belong to DOS's standard devices; files get 5 .. kMaxHandles - 1.
  static constexpr int kMaxHandles = 20;

  // No drive mapped, the current drive C: at its root, version 6.22. Tests map their own drives.
  DosFs();
  // From the host settings: DOS_DRIVE_A .. DOS_DRIVE_Z (C: defaults to ~/dos/c, made on first
  // use), DOS_LABEL_x, DOS_VERSION, DOS_LPT1 .. DOS_COM2, and the start drive and directory from
  // the working directory (the mapped drive whose root holds it, else it is mapped as the first
  // free letter from A:). env is the environment piped devices' commands get.
  static DosFs FromHost(const HostSettings& settings, const Environment& env);

  DosFs(DosFs&&) noexcept;
  DosFs& operator=(DosFs&&) noexcept;
  ~DosFs();  // closes every open handle

  // --- Drives (letters 'A' .. 'Z', either case) ---
  // Maps a host directory (absolute path) as a drive's root; createOnFirstUse makes the
  // directory when the drive is first used. The drive's current directory is its root.
  void MapDrive(char letter, std::string hostRoot, bool createOnFirstUse = false);
  void UnmapDrive(char letter);
  bool IsMapped(char letter) const;
  std::string HostRoot(char letter) const;  // empty when unmapped
  // Whether the drive's root is made when first used (the default C:), so that a program started
  // from here is not handed it as a fixed directory.
  bool MadeOnFirstUse(char letter) const;
  // Volume label (CP437, upper-cased and cut to 11 characters); empty for none.
  void SetLabel(char letter, std::string_view label);
  std::string Label(char letter) const;
  // The volume serial number DIR and VOL show: the one set, else one made from the identity of
  // the host directory that is the root, so that a drive keeps its number from run to run.
  void SetSerialNumber(char letter, uint32_t serial);
  uint32_t SerialNumber(char letter) const;
  void InjectFaults(char letter, const DriveFaults& faults);
  // File-layer calls on the drive since InjectFaults (see DriveFaults::failCall).
  int64_t FileCalls(char letter) const;

  // --- One floppy drive serving as A: and B: (the IOCTL logical drive map) ---
  // 0 when no other letter shares the drive's physical drive, else the letter (1 A:, 2 B:) that
  // reaches it now. On the host every drive has a physical drive of its own unless
  // ShareFloppy(true) makes A: and B: one, as on a PC with a single floppy drive.
  int GetLogicalDriveMap(int drive) const;
  // Makes drive (1 A:, 2 B:) the letter that reaches the shared drive; 1 (invalid function) when
  // the drive shares with no other letter.
  [[nodiscard]] DosCode SetLogicalDriveMap(int drive);
  void ShareFloppy(bool shared) { floppyShared_ = shared; }

  // --- Version and devices ---
  void SetVersion(int major, int minor) { versionMajor_ = major, versionMinor_ = minor; }
  int VersionMajor() const { return versionMajor_; }  // 6 for DOS 6.22
  int VersionMinor() const { return versionMinor_; }  // 22 for DOS 6.22, 30 for DOS 3.30
  Devices& devices() { return devices_; }
  const Devices& devices() const { return devices_; }

  // --- Changes ---
  // Tells observer (nullptr: nobody) of every change from now on; the observer outlives its use.
  void SetChangeObserver(DosChangeObserver* observer);
  // Tells the observer that a host program is about to start (see exec.h).
  void NoteHostProgram(const std::string& hostPath);

  // --- Current drive and directory ---
  // "C:\" or "C:\TIRAX\SUB", upper case, as DOS reports it.
  std::string CurrentPath() const;
  // Changes drive and directory to path, ignoring failures (for set-up code and tests).
  void SetCurrentPath(std::string_view path);
  int CurrentDrive() const { return currentDrive_ + 1; }  // 1 is A:
  // Selects the current drive (1 is A:); 15 when the drive is not mapped.
  [[nodiscard]] DosCode SelectDrive(int drive);
  // Changes the current directory of the path's drive (the current drive when none is named);
  // does not select that drive. 3 when the directory does not exist, 15 for an unmapped drive.
  [[nodiscard]] DosCode ChangeDirectory(std::string_view path);
  // The current directory of a drive (0 the current one, 1 A:) without drive and leading
  // backslash: "" at the root, "TIRAX\SUB" below it. 15 for an unmapped drive.
  [[nodiscard]] DosCode GetCurrentDirectory(int drive, std::string* dir) const;
  // Makes one directory level (the parent must exist); 5 when the name exists, 3 when the parent
  // is missing.
  [[nodiscard]] DosCode MakeDirectory(std::string_view path);
  // Removes an empty directory; 16 for a current directory, 5 when not empty.
  [[nodiscard]] DosCode RemoveDirectory(std::string_view path);
  // Free bytes of a drive (0 the current one, 1 A:), at most 2,147,483,647 as DOS reports it;
  // -1 for an unmapped drive or one that is not ready.
  int64_t FreeSpace(int drive);

  // --- Files by handle ---
  // A handle that is not open (closed, or never opened) gives 103, as the programs report it.
  // The host is read ahead and written behind in large pieces where a handle reads or writes on;
  // a full disk is still told at the Write it fills, and a held write that the host then fails
  // (an I/O error, a size limit lowered meanwhile) at the handle's next Write or its Close.
  // Opens an existing file or a device. 2 file not found, 3 path not found, 4 no free handle,
  // 5 a directory or no permission, 150 write access on a write-protected drive.
  [[nodiscard]] DosCode Open(std::string_view path, DosAccess access, int* handle);
  // Creates a file for reading and writing, emptying an existing one. EXE, COM and BAT files get
  // the host's execute permission. An existing name that is a host link is replaced by the new
  // file; what the link leads to stays as it was.
  [[nodiscard]] DosCode Create(std::string_view path, int* handle);
  // Creates a file only under a name that does not exist yet in any form (80 otherwise).
  [[nodiscard]] DosCode CreateNew(std::string_view path, int* handle);
  // Creates a work file beside `beside` (same directory and extension, unless stem brings an
  // extension of its own) under a name that does not exist yet: stem's name (cut to 8
  // characters), else its first 5 characters and 001 .. 999. So a
  // work file never replaces a file it did not make, and a file that merely bears such a name is
  // an ordinary file. *workPath is its DOS path.
  [[nodiscard]] DosCode CreateWorkFile(std::string_view beside, std::string_view stem,
                                       std::string* workPath, int* handle);
  // The open host directory (the layer's own descriptor, valid until the work file is put in
  // place or removed) and host name of a work file CreateWorkFile made under path: for removing
  // it where it was made, whatever became of the path since. 2 when path names none.
  [[nodiscard]] DosCode WorkFileEntry(std::string_view path, int* directory, std::string* hostName);
  // Creates a file with no name yet in the directory of `beside`, a name that does not exist:
  // the file is to take it once whole (NameUnnamed). Until then nothing of it stands in the
  // directory, so a kill or a power loss leaves nothing behind. 80 when beside exists, its path
  // cannot be walked, or the host makes no unnamed files there: a named work file (or Create) is
  // the way then, and says why.
  [[nodiscard]] DosCode CreateUnnamed(std::string_view beside, int* handle);
  // Closes an unnamed file's handle and gives the file the name `to`, never replacing: the
  // closing and the naming fail as Close and Rename would, and the file is gone then. 80 when
  // `to` exists by now: the handle stays open, for the caller to put the file in place another
  // way.
  [[nodiscard]] DosCode NameUnnamed(int handle, std::string_view to);
  // Reads up to count bytes; *done is 0 at the end of the file.
  [[nodiscard]] DosCode Read(int handle, void* buffer, size_t count, size_t* done);
  // Writes count bytes; a full disk gives 101 with *done holding the bytes that went in.
  [[nodiscard]] DosCode Write(int handle, const void* data, size_t count, size_t* done);
  // Moves the file position; *position (may be null) is the new one from the start.
  [[nodiscard]] DosCode Seek(int handle, int64_t offset, DosSeekFrom from, int64_t* position);
  // Closes the handle; it is released also when the close reports an error.
  [[nodiscard]] DosCode Close(int handle);
  // The host file an open handle stands for; 6 for a device.
  [[nodiscard]] DosCode GetHostFileId(int handle, HostFileId* id);
  // Packed DOS date and time of an open file (see PackDosDateTime).
  [[nodiscard]] DosCode GetDateTime(int handle, uint32_t* packed);
  [[nodiscard]] DosCode SetDateTime(int handle, uint32_t packed);
  // True for a handle open on a device (PRN, NUL ...).
  bool IsDevice(int handle) const;

  // --- Files by name ---
  [[nodiscard]] DosCode Delete(std::string_view path);
  // Renames a file or directory on one drive. Never replaces: an existing target (or a device
  // name) gives 5 and leaves both; another drive gives 17.
  [[nodiscard]] DosCode Rename(std::string_view from, std::string_view to);
  // Puts the file from in the place of to (an existing file or a new name) on one drive, in one
  // step: to holds either all of its old content or all of from's, never part of either, and
  // from is gone. An existing to keeps its host permissions. 5 when to is read-only, a directory
  // or a device (also under the failing-rename fault), 17 across drives. For edits of files that
  // must never be left half-written. When to exists, from's data reaches the disk before the
  // rename and the directory is flushed after it, so a power loss leaves the old file or the new.
  [[nodiscard]] DosCode ReplaceFile(std::string_view from, std::string_view to);
  // The host file an existing name stands for (links followed); 2 when there is none, 5 for a
  // device.
  [[nodiscard]] DosCode GetHostFileId(std::string_view path, HostFileId* id);
  // Whether two names reach one existing host file: the test before a copy onto a name.
  bool SameHostFile(std::string_view a, std::string_view b);
  [[nodiscard]] DosCode GetAttributes(std::string_view path, uint8_t* attributes);
  // The full DOS form of a path ("C:\TIRAX\A.EXE"), resolved but not looked up; the last name
  // may hold wildcards.
  [[nodiscard]] DosCode FullPath(std::string_view path, std::string* full) const;

  // --- Directory search ---
  // pattern is an optional drive and directory and a name with wildcards. mask: 0 ordinary files
  // (read-only and archive included), 10h adds directories ("." and ".." in subdirectories), 08h
  // alone the volume label only (from the root), 3Fh everything. Entries come in name order.
  // 18 when nothing matches, 3 when the directory does not exist.
  [[nodiscard]] DosCode FindFirst(std::string_view pattern, uint8_t mask, DosDirEntry* entry);
  [[nodiscard]] DosCode FindNext(DosDirEntry* entry);  // 18 when there are no more
  [[nodiscard]] DosCode FindFirst(std::string_view pattern, uint8_t mask, DosSearch* search,
                                  DosDirEntry* entry);
  [[nodiscard]] DosCode FindNext(DosSearch* search, DosDirEntry* entry);

  // --- The host edge, for running host programs ---
  // The host path of an existing file or directory.
  [[nodiscard]] DosCode HostPathOf(std::string_view path, std::string* hostPath);
  // The host directory of the current directory of the current drive; empty when unmapped.
  std::string HostCurrentDirectory();
  // The host names no DOS name stands for in the current directory, as the last search read
  // them, when that search read this directory and it has not changed since; nullopt otherwise.
  std::optional<std::vector<std::string>> UnreachableNamesHere();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  Devices devices_;
  int currentDrive_ = 2;  // C:
  int versionMajor_ = 6, versionMinor_ = 22;
  bool floppyShared_ = false;
  int floppyLetter_ = 1;
  DosSearch search_;
};

}  // namespace platform
