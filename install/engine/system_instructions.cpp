#include "install/engine/system_instructions.h"

#include <string>

#include "install/console/screen.h"
#include "install/engine/texts.h"
#include "install/fileops/file_copy.h"
#include "install/fileops/install_log.h"
#include "platform/bios/ascii.h"
#include "platform/dos/read_handle.h"
#include "platform/dos/work_file.h"
#include "platform/exit.h"

namespace engine {
namespace {

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

bool IsDevice(platform::DosFs& dos, const std::string& name) {
  platform::ReadHandle handle(dos);
  return handle.Open(name) == platform::kDosOk && dos.IsDevice(handle.get());
}

// Writes the instruction's lines (the line count, then one text per line, each ended by CR LF)
// into a work file that takes the file's place only when it is whole: the file the user had stays
// as it was until then, and no part of a file is left after a failure. A device takes the lines
// as they come. The first failure's code, 0 when the file is complete.
int WriteLines(Engine& e, const std::string& name) {
  platform::DosFs& dos = e.machine.dos;
  platform::WorkFile file(dos);
  int device = -1;
  if (IsDevice(dos, name)) {
    if (int code = dos.Create(name, &device)) return code;
  } else if (int code = file.Create(name, fileops::kWorkName)) {
    return code;
  }
  int failure = 0;
  const uint8_t count = FetchOperand(e);
  for (int n = 0; n < count; ++n) {
    const std::string line = FetchText(e) + "\r\n";
    size_t done = 0;
    if (failure == 0)
      failure = device >= 0 ? dos.Write(device, line.data(), line.size(), &done)
                            : file.Write(line.data(), line.size());
  }
  if (device >= 0) {
    const int closed = dos.Close(device);
    return failure ? failure : closed;
  }
  return failure ? failure : file.Commit();  // on a failure the work file goes with `file`
}

}  // namespace

int32_t RequiredBytesFrom(const std::array<uint8_t, 8>& digits) {
  // Unsigned arithmetic wraps as the 32-bit sum does, without overflowing a signed type.
  uint32_t sum = 0, scale = 1;
  for (uint8_t d : digits) {
    sum += d * scale;
    scale *= 10;
  }
  return static_cast<int32_t>(sum);
}

int DriveNamedIn(std::string_view upperText) {
  int drive = 3;
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (upperText.find(std::string{letter, ':'}) != std::string_view::npos)
      drive = letter - 'A' + 1;
  return drive;
}

bool DosOlderThan(int major, int minor, int demandedMajor, int demandedMinor) {
  return major < demandedMajor || (major == demandedMajor && minor < demandedMinor);
}

std::string_view RestartMessage(bool cold) {
  return cold ? "a restart of the computer with a memory test was requested; this host is not "
                "restarted"
              : "a restart of the computer without a memory test was requested; this host is "
                "not restarted";
}

void OpenLogFile(Engine& e) {
  // The name as expanded: case and blanks kept.
  fileops::OpenLog(e.log, FetchText(e));
}

void NeedSpace(Engine& e) {
  std::array<uint8_t, 8> digits{};
  for (uint8_t& d : digits) d = FetchOperand(e);
  e.state.requiredBytes = RequiredBytesFrom(digits);
}

void CheckSpace(Engine& e) {
  if (e.state.requiredBytes <= 0) return;  // and the text is not fetched
  const int drive = DriveNamedIn(platform::AsciiUpper(FetchText(e)));
  const int64_t free = e.machine.dos.FreeSpace(drive);
  if (free >= e.state.requiredBytes) return;
  if (free == -1) e.errors.ShowAndQuit(platform::kDosAccessDenied, "");  // not ready, unmapped
  e.errors.ShowAndQuit(console::ErrorDiskSpace, "");
}

void NeedDos(Engine& e) {
  const int major = FetchOperand(e);
  const int minor = FetchOperand(e);
  const platform::DosFs& dos = e.machine.dos;
  if (!DosOlderThan(dos.VersionMajor(), dos.VersionMinor(), major, minor)) return;
  e.errors.ShowAndQuit(console::ErrorDosVersion, "");
}

void ChangeDir(Engine& e) {
  // Failures are silent: the installation goes on in the old directory.
  const std::string dir = WithoutBlanks(platform::AsciiUpper(FetchText(e)));
  if (dir.empty()) return;
  platform::DosFs& dos = e.machine.dos;
  if (dir.size() >= 2 && dir[0] >= 'A' && dir[0] <= 'Z' && dir[1] == ':') {
    if (dos.SelectDrive(dir[0] - 'A' + 1) != platform::kDosOk) return;
    if (dir.size() > 2) static_cast<void>(dos.ChangeDirectory(dir));  // silent, as said
    return;
  }
  static_cast<void>(dos.ChangeDirectory(dir));
}

void WriteFile(Engine& e) {
  const std::string name = WithoutBlanks(FetchText(e));
  platform::DosFs& dos = e.machine.dos;
  for (;;) {
    const int found = fileops::ProbeFile(dos, name);
    if (found == platform::kDosFileNotFound) break;
    if (found == platform::kDosOk) {
      const console::Choice choice = e.errors.Show(console::ErrorFileExists, name);
      if (choice == console::ChoiceNo) return;  // the file keeps its content
      if (choice == console::ChoiceQuit) e.errors.Quit();
      break;
    }
    // A failed test says nothing of whether the user has a file there: it is not written over.
    if (e.errors.Show(static_cast<int16_t>(found), "") == console::ChoiceQuit) e.errors.Quit();
  }
  const int operandStart = e.state.operandCursor;
  const int textStart = e.state.textCursor;
  for (;;) {
    e.state.operandCursor = operandStart;
    e.state.textCursor = textStart;
    const int code = WriteLines(e, name);
    if (code == platform::kDosOk) return;
    // A failed write is told as a failed create is, and a retry writes the file again.
    if (e.errors.Show(static_cast<int16_t>(code), "") == console::ChoiceQuit) e.errors.Quit();
  }
}

void Restart(Engine& e, bool cold) {
  (void)e;  // the screen stays as it is and no file is closed, as a real restart leaves them
  throw platform::ProgramExit{0, std::string(RestartMessage(cold))};
}

}  // namespace engine
