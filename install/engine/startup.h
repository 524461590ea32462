// The installer's main program: puts the engine into its start state, picks colour or monochrome
// output from the display mode and the command line, and runs the script once.
#pragma once

#include <string>
#include <vector>

#include "install/engine/interpreter.h"
#include "platform/journal/journal.h"

namespace engine {

// The one-character switch that prints the credit text instead of installing: ± in code page 437.
constexpr char kCreditSwitch = '\xF1';

// The credit text as it is printed (the engine keeps it scrambled).
std::string CreditText();

// Display mode and command line: ColourMode and ScreenSegment from the video mode byte and the
// first argument (BW, ONECOLOR in any case). True when the credit switch was given.
bool ApplyCommandLine(Engine& engine, const std::vector<std::string>& args);

// Runs the installer over machine with the script image; args without the program name, in
// code page 437. Returns the exit status, 0.
// With a journal, every change the run makes is recorded in it first (journal.h): a journal
// that cannot be written stops the run with the numbered error dialog before the change, and
// the journal is finished as complete, or as stopped when the user quits at an error.
int RunInstaller(platform::Machine& machine, const script::ScriptImage& image,
                 const std::vector<std::string>& args,
                 platform::journal::Journal* journal = nullptr);

// The installer on the host: says which earlier runs stopped part-way (on standard error), then
// runs the installer with a journal in the user's state directory. installer: the program's path
// as --list shows it.
int RunInstallerOnHost(platform::Machine& machine, const script::ScriptImage& image,
                       const std::vector<std::string>& args, const std::string& installer);

// An image that cannot be run at all ends the program before the script starts, reported as a
// damaged script is: the screen cleared and a message naming the fault, exit status 1.
[[noreturn]] void StopDamagedImage(platform::Machine& machine, const std::string& fault);

}  // namespace engine
