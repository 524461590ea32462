// Copying one file, the installer's single way of doing it, and the 12-character status field
// that shows which file the copy block or the extraction is working on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "install/console/screen.h"
#include "install/fileops/context.h"
#include "platform/dos/dosfs.h"

namespace fileops {

inline constexpr int kCopyBlockSize = 2048;
inline constexpr size_t kPathLimit = 80;
inline constexpr size_t kStatusFieldWidth = 12;

// The first name a copy's work file is tried under, with the destination's extension, in the
// destination's directory (further names are numbered). The extension makes it what the
// destination is from the start (an EXE is executable on the host).
inline constexpr std::string_view kWorkName = "INSTCOP$";

// The test for an existing destination: 0 when a file (or device) opens for reading under path,
// 2 when there is none, or the code of a test that failed; then the file may well be there, and
// is not to be treated as absent.
int ProbeFile(platform::DosFs& dos, std::string_view path);
// Every run of backslashes reduced to one: C:\TIRAX\\A.EXE is C:\TIRAX\A.EXE.
std::string ReduceBackslashes(std::string_view path);
// The directory part of a path, up to and with its last backslash or drive colon ("" for none).
std::string DirectoryPart(std::string_view path);

// Copies source to destination (each cut to 80 characters, doubled backslashes reduced) in
// blocks of 2048 bytes, opening the source read-only, and gives the copy the source's date and
// time. A source that cannot be opened is kDosFileNotFound (retry opens it again, anything else
// ends the installation). With askBeforeOverwrite an existing destination is ErrorFileExists: yes
// replaces it,
// no keeps it. The copy is written under a work name beside the destination and put in place only
// when it is complete, so a failure never leaves a part of a file where a good one stood; such a
// failure (disk full, write-protected, not ready, no access, no such directory) is reported with
// its code, and retry starts the copy again. A destination that is the source's own host file
// (reached through another drive or a link) is refused with kDosAccessDenied before anything is
// written. Quit ends the installation.
// True when the destination now holds the copy; false when the user kept the existing file.
bool CopyFile(Context& files, std::string_view source, std::string_view destination,
              bool askBeforeOverwrite);

// On a machine whose one floppy drive serves as A: and B:, makes letter (1 A:, 2 B:) the one that
// reaches it, so that DOS does not ask for the other diskette. Nothing happens otherwise.
void SelectFloppyLetter(platform::DosFs& dos, int letter);

// Where and in which colours the name of the file being worked on is shown; column or row 0 is
// the field switched off.
struct StatusField {
  uint8_t column = 0;
  uint8_t row = 0;
  uint8_t foreground = 7;
  uint8_t background = 1;
};

// Writes 12 blanks at (column, row) in the colours, then the text (its first 12 characters) from
// the same place. A column or row of 0 switches the field off. Colours and the cursor stay as the
// writing leaves them.
void ShowStatusField(console::ConsoleState& console, uint8_t column, uint8_t row,
                     uint8_t foreground, uint8_t background, std::string_view text);
void ShowStatusField(console::ConsoleState& console, const StatusField& field,
                     std::string_view text);

}  // namespace fileops
