// The numbered error dialog every reported failure goes through, and the way out of the program
// when the user quits. The dialog's texts come from a message table (the script image's).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "install/console/screen.h"

namespace console {

// Choice codes the dialog returns (0 when it was asked to show error 0).
constexpr int ChoiceRetry = 227;
constexpr int ChoiceQuit = 228;
constexpr int ChoiceYes = 229;
constexpr int ChoiceNo = 230;

// The installer's own error numbers, beside the DOS and file-layer codes passed through unchanged.
constexpr int ErrorProgramNotFound = 220;
constexpr int ErrorDiskSpace = 221;  // shows the required bytes on the top border
constexpr int ErrorDiskLabel = 222;
constexpr int ErrorCompressedFile = 223;
constexpr int ErrorOutOfMemory = 224;  // also for DOS error 8 when a program cannot start
constexpr int ErrorDosVersion = 225;
constexpr int ErrorFileExists = 226;  // the only one answered with Y or N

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
  // requiredBytes is read each time error 221 is shown: the installer sets it as it runs.
  ErrorDialog(ConsoleState& console, MessageLines messages, const int32_t& requiredBytes)
      : console_(console), messages_(std::move(messages)), requiredBytes_(requiredBytes) {}

  // Shows error errorNumber near the bottom of the screen, with name (the file, program or label
  // it concerns, cut to 70 characters; empty where there is none) after the title of errors 2,
  // 220, 222 and 226. Waits for a key the prompt allows and returns ChoiceRetry, ChoiceQuit,
  // ChoiceYes or ChoiceNo; the screen, the cursor and the current colour are as they were. Error
  // 0 shows nothing and gives 0.
  int Show(int16_t errorNumber, std::string_view name);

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
