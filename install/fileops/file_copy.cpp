#include "install/fileops/file_copy.h"

#include <algorithm>
#include <array>

#include "platform/dos/read_handle.h"
#include "platform/dos/work_file.h"

namespace fileops {
namespace {

using platform::DosFs;

// The floppy letter checks made before each read and each write of the copy loop.
void SelectFloppyFor(DosFs& dos, const std::string& path) {
  if (path.find("A:\\") != std::string::npos) SelectFloppyLetter(dos, 1);
  if (path.find("B:\\") != std::string::npos) SelectFloppyLetter(dos, 2);
}

// What one opening of the destination for reading shows: the test for an existing file (0,
// kDosFileNotFound when there is none, or the code of a test that failed), and whether it is a
// device or the host file the open source is.
struct DestinationLook {
  int found = platform::kDosFileNotFound;
  bool device = false;
  bool isSource = false;
};

DestinationLook LookAtDestination(DosFs& dos, int from, const std::string& destination) {
  DestinationLook look;
  platform::ReadHandle handle(dos);
  look.found = handle.Open(destination);
  if (look.found != platform::kDosOk) return look;
  look.device = dos.IsDevice(handle.get());
  platform::HostFileId source, target;
  look.isSource = !look.device && dos.GetHostFileId(from, &source) == platform::kDosOk &&
                  dos.GetHostFileId(handle.get(), &target) == platform::kDosOk && source == target;
  return look;
}

// Copies what is left of the open source into the open output; 0 or the failing code.
int CopyBytes(DosFs& dos, int from, int to, const std::string& source,
              const std::string& destination) {
  std::array<uint8_t, kCopyBlockSize> buffer;
  for (;;) {
    SelectFloppyFor(dos, source);
    size_t got = 0;
    if (int e = dos.Read(from, buffer.data(), buffer.size(), &got)) return e;
    if (got == 0) return platform::kDosOk;
    SelectFloppyFor(dos, destination);
    size_t put = 0;
    if (int e = dos.Write(to, buffer.data(), got, &put)) return e;
    if (put != got) return platform::kDosDiskWrite;
  }
}

// One attempt at writing the copy: 0, or the code of the step that failed, with the destination
// as it was. The source is open; it is closed by the caller.
int WriteCopy(DosFs& dos, int from, const std::string& source, const std::string& destination,
              bool toDevice) {
  if (toDevice) {
    // A device takes the bytes as they come; there is no file to replace.
    int to = -1;
    if (int e = dos.Create(destination, &to)) return e;
    const int e = CopyBytes(dos, from, to, source, destination);
    // A printer's command that failed is told at the close, as a write fault.
    const int closed = dos.Close(to);
    return e != platform::kDosOk ? e : closed;
  }
  platform::WorkFile work(dos);
  if (int e = work.Create(destination, kWorkName)) return e;
  int e = CopyBytes(dos, from, work.Handle(), source, destination);
  if (e == platform::kDosOk) platform::CopyDateTime(dos, from, work.Handle());
  // The finished copy takes the destination's name in one step: a good file there is replaced
  // whole or not at all.
  return e == platform::kDosOk ? work.Commit() : e;
}

}  // namespace

int ProbeFile(DosFs& dos, std::string_view path) {
  platform::ReadHandle handle(dos);
  return handle.Open(path);
}

std::string ReduceBackslashes(std::string_view path) {
  std::string reduced;
  reduced.reserve(path.size());
  for (char c : path) {
    if (c == '\\' && !reduced.empty() && reduced.back() == '\\') continue;
    reduced.push_back(c);
  }
  return reduced;
}

std::string DirectoryPart(std::string_view path) {
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

namespace {

// Shows the error; anything but Retry quits the installation.
void RetryOrQuit(Context& files, int code, const std::string& path) {
  if (files.errors.Show(static_cast<int16_t>(code), path) != console::ChoiceRetry)
    files.errors.Quit();
}

// The source's handle, asked for again (Retry or Quit) while it cannot be opened.
platform::ReadHandle OpenSource(Context& files, const std::string& source) {
  platform::ReadHandle from(files.dos);
  // kDosFileNotFound whatever DOS said: a drive that is not ready cannot locate the file either.
  while (from.Open(source) != platform::kDosOk)
    RetryOrQuit(files, platform::kDosFileNotFound, source);
  return from;
}

enum class BeforeWrite { kWrite, kTryAgain, kKeepTheFile };

// What is settled before the copy is written: the destination is not the source, and a file there
// is replaced only when the user says so (asked when ask is set).
BeforeWrite CheckDestination(Context& files, const DestinationLook& look,
                             const std::string& destination, bool ask, bool* asked) {
  // The same host file under two names (the same name twice, two drives on one directory, a
  // link) would be emptied before it is read: refused before anything is asked or written.
  if (look.isSource) {
    RetryOrQuit(files, platform::kDosAccessDenied, destination);
    return BeforeWrite::kTryAgain;
  }
  const int found = ask ? look.found : platform::kDosFileNotFound;
  if (found != platform::kDosOk && found != platform::kDosFileNotFound) {
    // Unknown whether the user has a file there: neither asked about nor replaced.
    RetryOrQuit(files, found, destination);
    return BeforeWrite::kTryAgain;
  }
  if (found == platform::kDosOk) {
    *asked = true;
    const console::Choice choice = files.errors.Show(console::ErrorFileExists, destination);
    if (choice == console::ChoiceNo) return BeforeWrite::kKeepTheFile;
    if (choice != console::ChoiceYes) files.errors.Quit();
  }
  return BeforeWrite::kWrite;
}

}  // namespace

bool CopyFile(Context& files, std::string_view sourcePath, std::string_view destinationPath,
              bool askBeforeOverwrite) {
  const std::string source = ReduceBackslashes(sourcePath.substr(0, kPathLimit));
  const std::string destination = ReduceBackslashes(destinationPath.substr(0, kPathLimit));
  bool asked = false;  // a retry after a failed write does not ask again
  for (;;) {
    const platform::ReadHandle from = OpenSource(files, source);
    const DestinationLook look = LookAtDestination(files.dos, from.get(), destination);
    const BeforeWrite before =
        CheckDestination(files, look, destination, askBeforeOverwrite && !asked, &asked);
    if (before == BeforeWrite::kKeepTheFile) return false;
    if (before == BeforeWrite::kTryAgain) continue;
    const int result = WriteCopy(files.dos, from.get(), source, destination, look.device);
    if (result == platform::kDosOk) return true;
    RetryOrQuit(files, result, destination);
  }
}

void SelectFloppyLetter(DosFs& dos, int letter) {
  if (dos.GetLogicalDriveMap(1) == 0) return;
  static_cast<void>(dos.SetLogicalDriveMap(letter));  // shared, and A: or B:: it cannot fail
}

void ShowStatusField(console::ConsoleState& console, uint8_t column, uint8_t row,
                     uint8_t foreground, uint8_t background, std::string_view text) {
  if (column == 0 || row == 0) return;
  console::SetColour(console, foreground, background);
  console::WriteAt(console, column, row, std::string(kStatusFieldWidth, ' '));
  console::WriteAt(console, column, row, text.substr(0, kStatusFieldWidth));
}

void ShowStatusField(console::ConsoleState& console, const StatusField& field,
                     std::string_view text) {
  ShowStatusField(console, field.column, field.row, field.foreground, field.background, text);
}

}  // namespace fileops
