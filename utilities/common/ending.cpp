/*
 * Turns file layer codes into messages and ends a utility by throwing ProgramExit. Both endings
 * call LeaveScreen before they throw, so the screen is already reset when the exception starts to
 * unwind.
 */
#include "utilities/common/ending.h"

#include "platform/dos/dos_errors.h"
#include "platform/exit.h"

namespace utilities {

std::string FileErrorText(int code) {
  switch (code) {
    case platform::kDosFileNotFound:
      return "File not found";
    case platform::kDosPathNotFound:
      return "Path not found";
    case platform::kDosTooManyOpenFiles:
      return "Too many files";
    case platform::kDosAccessDenied:
    case platform::kDosWriteProtected:
      return "Permission denied";
    case platform::kDosInvalidDrive:
      return "Device unavailable";
    case platform::kDosNotSameDevice:
      return "Rename across disks";
    case platform::kDosDiskWrite:
      return "Disk full";
    case platform::kDosDriveNotReady:
      return "Disk not ready";
    case platform::kDosCrcError:
    case platform::kDosSeekError:
    case platform::kDosUnknownMedia:
    case platform::kDosSectorNotFound:
      return "Disk-media error";
    default:
      return "Device I/O error (DOS error " + std::to_string(code) + ")";
  }
}

// Cls blanks only the text window and fills it with the current colours, so the colours and the
// window must be set before it.
void LeaveScreen(BasicScreen& screen) {
  screen.Color(7, 0);
  screen.WholeScreenTextWindow();
  screen.Cls();
  screen.SetCursorVisible(true);
}

void EndUtility(BasicScreen& screen) {
  LeaveScreen(screen);
  throw platform::ProgramExit{0, ""};
}

void EndWithReport(BasicScreen& screen, std::initializer_list<std::string_view> lines) {
  LeaveScreen(screen);
  std::string words;
  // A newline goes in only once words holds something: "a", "b" become "a\nb", while an empty
  // first line adds nothing at all.
  for (std::string_view line : lines) words += (words.empty() ? "" : "\n") + std::string(line);
  throw platform::ProgramExit{1, words};
}

}  // namespace utilities
