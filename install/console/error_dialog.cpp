/*
 * Turns an error number into a framed dialog and a user's choice, and ends the program when asked.
 * Show looks up the message lines with TextsOf, records the error and its title, draws the window,
 * and reads keys until ChoiceFor accepts one. It then closes the window and restores colour and
 * cursor. Quit builds the exit status and message from what Show recorded, so it reports the error
 * last shown.
 */
#include "install/console/error_dialog.h"

#include <algorithm>

#include "install/console/windows.h"
#include "platform/bios/keys.h"
#include "platform/dos/dos_errors.h"
#include "platform/exit.h"

namespace console {
namespace {

constexpr int kPromptRetryQuit = 7;
constexpr int kPromptQuit = 8;
constexpr int kPromptOverwrite = 9;
constexpr int kPromptAnyKey = 10;
constexpr size_t kNameLimit = 70;
constexpr int kTitleWidth = 75;

ErrorTexts TextsOf(int error) {
  switch (error) {
    case platform::kDosFileNotFound:
      return {11, kPromptRetryQuit};
    case platform::kDosPathNotFound:
      return {15, kPromptQuit};
    case platform::kDosTooManyOpenFiles:
      return {23, kPromptQuit};
    case platform::kDosAccessDenied:
    case platform::kDosInvalidDrive:
      return {19, kPromptQuit};
    case platform::kDosDiskWrite:
      return {27, kPromptQuit};
    case platform::kDosFileNotOpen:
    case platform::kDosDriveNotReady:
      return {35, kPromptRetryQuit};
    case platform::kDosWriteProtected:
      return {31, kPromptRetryQuit};
    case platform::kDosCrcError:
    case platform::kDosSeekError:
    case platform::kDosUnknownMedia:
    case platform::kDosSectorNotFound:
      return {39, kPromptRetryQuit};
    case platform::kDosWriteFault:
      return {75, kPromptAnyKey};
    case ErrorProgramNotFound:
      return {43, kPromptRetryQuit};
    case ErrorDiskSpace:
      return {47, kPromptQuit};
    case ErrorDiskLabel:
      return {51, kPromptRetryQuit};
    case ErrorCompressedFile:
      return {55, kPromptQuit};
    case ErrorOutOfMemory:
      return {59, kPromptQuit};
    case ErrorDosVersion:
      return {67, kPromptQuit};
    case ErrorFileExists:
      return {71, kPromptOverwrite};
    default:
      return {63, kPromptQuit};  // unrecognized
  }
}

bool NamesItsSubject(int error) {
  return error == platform::kDosFileNotFound || error == ErrorProgramNotFound ||
         error == ErrorDiskLabel || error == ErrorFileExists;
}

// The same pad goes on both sides, so an odd blank is dropped: 38 characters in 75 columns get 18
// and 18, making 74. Text with no room to spare is returned unpadded.
std::string Centred(const std::string& text) {
  const int pad = CentrePad(kTitleWidth, text);
  if (pad <= 0) return text;
  const std::string blanks(static_cast<size_t>(pad), ' ');
  return blanks + text + blanks;
}

// The choice a key gives, or ChoiceNone when the prompt does not take it.
Choice ChoiceFor(int error, int prompt, const platform::KeyEvent& k) {
  using namespace platform::key;
  // Must come before the extended-key test, because here a function key also counts as an answer.
  if (error == platform::kDosWriteFault) return k.ch == kEsc ? ChoiceQuit : ChoiceRetry;
  if (k.Extended()) return ChoiceNone;
  if (k.ch == kEsc) return ChoiceQuit;
  if (k.ch == kEnter && prompt == kPromptRetryQuit) return ChoiceRetry;
  if (error == ErrorFileExists) {
    if (k.ch == 'Y' || k.ch == 'y') return ChoiceYes;
    if (k.ch == 'N' || k.ch == 'n') return ChoiceNo;
  }
  // Keeps the loop in Show reading; the rejected key is consumed.
  return ChoiceNone;
}

}  // namespace

ErrorTexts ErrorTextsOf(int errorNumber) {
  return TextsOf(errorNumber);
}

Choice ErrorDialog::Show(int16_t errorNumber, std::string_view name) {
  const std::string subject(name.substr(0, kNameLimit));
  if (errorNumber == 0) return ChoiceNone;
  const ErrorTexts texts = TextsOf(errorNumber);

  std::string title = messages_(texts.title);
  if (NamesItsSubject(errorNumber)) {
    title += ' ' + subject;
    // A title of 75 characters stays whole; one of 80 becomes 74 plus three dots, 77 in all, which
    // Centred leaves unpadded.
    if (title.size() > static_cast<size_t>(kTitleWidth)) title = title.substr(0, 74) + "...";
  }

  // Set before the wait, so the record stands even if reading a key throws. Error 0 has returned
  // above and leaves the earlier record alone.
  lastError_ = errorNumber;
  lastTitle_ = title;

  auto& screen = console_.machine.console;
  const uint8_t attribute = screen.attribute;
  const int cursorColumn = screen.WhereX(), cursorRow = screen.WhereY();

  WindowRecord window;
  window.column = 3;
  window.row = 18;
  window.width = 75;
  window.height = 5;
  window.fillColour = 7;
  window.frameColour = 4;
  window.framed = true;
  window.shadow = false;
  window.title = Centred(title);
  window.footer = Centred(messages_(texts.prompt));
  OpenWindow(console_, window);

  SetColour(console_, 0, 7);
  // Long numbers (a negative one, say) end on the last inner column: the frame and the cells
  // beside the window, which the window does not save, stay untouched.
  const std::string number = std::to_string(errorNumber);
  // Three digits start at column 74; "-32768" starts at 78 - 6 = 72 and ends at 77.
  const int numberColumn = std::min(74, 78 - static_cast<int>(number.size()));
  WriteAt(console_, numberColumn, 22, number);
  for (int i = 0; i < 3; ++i) WriteAt(console_, 6, 19 + i, messages_(texts.title + 1 + i));
  if (errorNumber == ErrorDiskSpace) {
    SetColour(console_, 15, 4);
    WriteAt(console_, 68, 17, std::to_string(requiredBytes_));
  }

  Choice choice = ChoiceNone;
  while (choice == ChoiceNone)
    choice = ChoiceFor(errorNumber, texts.prompt, console_.machine.keyboard.ReadEvent());

  CloseWindow(console_, window);
  // Restored after CloseWindow, so that nothing done while drawing or closing lingers in the
  // caller's state.
  screen.attribute = attribute;
  screen.GotoXY(cursorColumn, cursorRow);
  return choice;
}

void ErrorDialog::ShowAndQuit(int16_t errorNumber, std::string_view name) {
  static_cast<void>(Show(errorNumber, name));  // every key that closes it ends the installation
  Quit();
}

void ErrorDialog::Quit() {
  if (onQuit) onQuit();
  SetColour(console_, 7, 0);
  // Widened before clearing, or a narrower text window left by the caller would limit what is
  // cleared.
  console_.machine.console.SetTextWindow(1, platform::Video::kRows);
  console_.machine.console.ClearScreen();
  ShowCursor(console_);
  if (lastError_ == 0) throw platform::ProgramExit{0, ""};
  throw platform::ProgramExit{ExitStatusFor(lastError_),
                              "ended at error " + std::to_string(lastError_) + ": " + lastTitle_};
}

int ErrorDialog::ExitStatusFor(int errorNumber) {
  if (errorNumber == 0) return 0;
  // Clamped, not cut to a byte: 256 would otherwise become 0 and pass for success.
  return errorNumber > 0 && errorNumber <= 255 ? errorNumber : 255;
}

}  // namespace console
