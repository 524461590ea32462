// The numbered error dialog every reported failure goes through, and the way out of the program
// when the user quits. The dialog's texts come from a message table (the script image's).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "install/console/screen.h"

namespace console {

// Choice codes the dialog returns (ChoiceNone when it was asked to show error 0).
enum Choice : int {
  ChoiceNone = 0,
  ChoiceRetry = 227,
  ChoiceQuit = 228,
  ChoiceYes = 229,
  ChoiceNo = 230,
};

// The installer's own error numbers, beside the DOS and file-layer codes (platform::DosCode)
// passed through unchanged.
enum InstallError : int16_t {
  ErrorProgramNotFound = 220,
  ErrorDiskSpace = 221,  // shows the required bytes on the top border
  ErrorDiskLabel = 222,
  ErrorCompressedFile = 223,
  ErrorOutOfMemory = 224,  // also for DOS's kDosNotEnoughMemory when a program cannot start
  ErrorDosVersion = 225,
  ErrorFileExists = 226,  // the only one answered with Y or N
};

// The message lines of one error: its title (the explanation is the three lines after it) and the
// prompt that names the keys.
struct ErrorTexts {
  int title;
  int prompt;
};
ErrorTexts ErrorTextsOf(int errorNumber);

// Message table line by index (0..78) up to its first fill character; empty outside the table.
using MessageLines = std::function<std::string(int index)>;

class ErrorDialog {
 public:
  // requiredBytes is read each time ErrorDiskSpace is shown: the installer sets it as it runs.
  ErrorDialog(ConsoleState& console, MessageLines messages, const int32_t& requiredBytes)
      : console_(console), messages_(std::move(messages)), requiredBytes_(requiredBytes) {}

  // Shows error errorNumber near the bottom of the screen, with name (the file, program or label
  // it concerns, cut to 70 characters; empty where there is none) after the title of
  // kDosFileNotFound, ErrorProgramNotFound, ErrorDiskLabel and ErrorFileExists. Waits for a key
  // the prompt allows and returns ChoiceRetry, ChoiceQuit, ChoiceYes or ChoiceNo; the screen, the
  // cursor and the current colour are as they were. Error 0 shows nothing and gives ChoiceNone.
  [[nodiscard]] Choice Show(int16_t errorNumber, std::string_view name);
  // Shows an error the installation cannot go on from, then ends it (Quit) whatever key closed
  // the dialog.
  [[noreturn]] void ShowAndQuit(int16_t errorNumber, std::string_view name);

  // Ends the program: light grey on black, the whole screen cleared, the cursor shown. Unwinds to
  // main through platform::ProgramExit; open files are not closed. The exit status is the number
  // of the error last shown (ExitStatusFor), so that an unattended run that was given up is not
  // taken for a finished one; the host is told which error it was.
  [[noreturn]] void Quit();
  // Told first when the user quits, before the screen is cleared (the journal marks its run
  // stopped). Unset: nobody is told.
  std::function<void()> onQuit;

  // The exit status a run ended at error errorNumber has: the number itself where a status can
  // hold it (1 to 255), else 255; 0 when no error was shown.
  static int ExitStatusFor(int errorNumber);

  std::string Message(int index) const { return messages_(index); }

 private:
  ConsoleState& console_;
  MessageLines messages_;
  const int32_t& requiredBytes_;
  int lastError_ = 0;
  std::string lastTitle_;  // as the last dialog showed it, the name included
};

}  // namespace console
