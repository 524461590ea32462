// The ways out of a utility: every one leaves light grey on black, the whole screen as the text
// window, cleared; a failing file operation leaves a report that names the error, said once the
// screen has been given back, where the screen's own rows cannot scroll it away.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "utilities/common/basic_screen.h"

namespace utilities {

// The run-time error text for a file layer code: "File not found", "Permission denied" ...
std::string FileErrorText(int code);
// For a rename refused because the new name is taken.
constexpr std::string_view kFileAlreadyExists = "File already exists";

// Leaves the screen as every way out does and ends the program with status 0 (throws
// platform::ProgramExit).
[[noreturn]] void EndUtility(BasicScreen& screen);

// The same with status 1; the report's lines are the program's last words (ProgramExit's message,
// a line each).
[[noreturn]] void EndWithReport(BasicScreen& screen, std::initializer_list<std::string_view> lines);

// Leaves the screen as every way out does, without ending (for a program's own last return).
void LeaveScreen(BasicScreen& screen);

}  // namespace utilities
