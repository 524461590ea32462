/*
 * Carries one installer run from the program's arguments to its exit status. RunInstaller builds
 * the engine, hooks a journal to it if it is given one, and hands over to RunFrom, which hides the
 * cursor, resets the run's counters and lets ApplyCommandLine set the console fields. The result
 * of that call decides between printing the credit and running the script. Early ends travel as
 * ProgramExit, which RunInstaller catches only to settle the journal and the message before
 * passing it on.
 */
#include "install/engine/startup.h"

#include "install/console/screen.h"
#include "platform/bios/ascii.h"
#include "platform/bios/cp437.h"
#include "platform/exit.h"

namespace engine {

using script::ScriptImage;

namespace {

// Each character stored as its code less one, so the text does not stand in the binary as it reads.
constexpr unsigned char kScrambledCredit[34] = {
    0x44, 0x6D, 0x66, 0x68, 0x6D, 0x64, 0x1F, 0x61, 0x78, 0x1F, 0x73, 0x67,
    0x64, 0x1F, 0x53, 0x48, 0x51, 0x40, 0x57, 0x1F, 0x62, 0x6E, 0x6C, 0x6F,
    0x60, 0x6D, 0x68, 0x6E, 0x6D, 0x1F, 0x73, 0x64, 0x60, 0x6C};

void PrintCredit(Engine& e) {
  e.machine.console.NewLine();
  // Foreground 15 on background 1 gives attribute 0x1F (1 * 16 + 15); the call after the loop goes
  // back to 0x07, so what is printed later does not inherit the blue.
  console::SetColour(e.console, 15, 1);
  for (unsigned char c : kScrambledCredit) e.machine.console.WriteChar(static_cast<uint8_t>(c + 1));
  console::SetColour(e.console, 7, 0);
  e.machine.console.NewLine();
  console::ShowCursor(e.console);
}

int RunFrom(Engine& engine, const std::vector<std::string>& args) {
  platform::Machine& machine = engine.machine;
  console::HideCursor(engine.console);
  engine.state.callDepth = 0;
  engine.windows.windowCount = 0;
  // The break key must not stop an installation half done: Ctrl-C arrives as a key instead.
  machine.backend.SetBreakCheck(false);
  if (ApplyCommandLine(engine, args)) {
    PrintCredit(engine);
    return 0;
  }
  RunScript(engine);
  // Reached only when the script ends by itself: a ProgramExit thrown from RunScript passes this
  // by and leaves the cursor as it was.
  console::ShowCursor(engine.console);
  return 0;
}

}  // namespace

std::string CreditText() {
  std::string text;
  for (unsigned char c : kScrambledCredit) text += static_cast<char>(c + 1);
  return text;
}

bool ApplyCommandLine(Engine& e, const std::vector<std::string>& args) {
  e.console.colourMode = true;
  e.console.screenSegment = 0xB800;
  if (e.machine.video.mode == platform::Video::kModeMono) {
    e.console.colourMode = false;
    e.console.screenSegment = 0xB000;
  }
  // Only the first argument counts; further ones are ignored.
  if (args.empty()) return false;
  // Compared whole and before upper-casing, so the switch given twice in one argument is no match
  // and the script runs.
  if (args[0] == std::string(1, kCreditSwitch)) return true;
  const std::string first = platform::AsciiUpper(args[0]);
  if (first == "BW") {
    e.console.colourMode = false;
    e.console.screenSegment = 0xB000;
  }
  // The segment stays as the display mode set it: 0xB800 in a colour mode, 0xB000 in mode mono. BW
  // above changes both fields.
  if (first == "ONECOLOR") e.console.colourMode = false;
  return false;
}

int RunInstaller(platform::Machine& machine, const ScriptImage& image,
                 const std::vector<std::string>& args, platform::journal::Journal* journal) {
  Engine engine(machine, image);
  // The observer goes with the run: nothing after it is recorded in its journal.
  struct Detach {
    platform::DosFs& dos;
    // Runs on a normal return and while an exception unwinds alike, and before the engine is
    // destroyed, because detach is declared after it.
    ~Detach() { dos.SetChangeObserver(nullptr); }
  } detach{machine.dos};
  bool journalFailed = false;
  if (journal) {
    journal->onFailure = [&engine, &journalFailed](int code, const std::string& what) {
      // Set before the dialog, since ShowAndQuit leaves by an exception and the handler below
      // reads this flag to choose its message.
      journalFailed = true;
      engine.errors.ShowAndQuit(static_cast<int16_t>(code), platform::Utf8ToCp437(what));
    };
    engine.errors.onQuit = [journal] { journal->Finish(false); };
    machine.dos.SetChangeObserver(journal);
  }
  try {
    const int status = RunFrom(engine, args);
    if (journal) journal->Finish(true);
    return status;
  } catch (platform::ProgramExit& exit) {
    if (journalFailed) {
      const std::string why = "the journal of this run cannot be written in " +
                              journal->Directory() +
                              ", and no change is made without it (XDG_STATE_HOME names "
                              "where journals go)";
      // The exception is caught by non-const reference, so the plain throw below passes on this
      // changed message. An earlier text is kept in front, joined by "; ".
      exit.message = exit.message.empty() ? why : exit.message + "; " + why;
    } else if (journal) {
      journal->Finish(true);  // a restart the script asked for ends the run as it meant to
    }
    throw;
  }
}

int RunInstallerOnHost(platform::Machine& machine, const ScriptImage& image,
                       const std::vector<std::string>& args, const std::string& installer) {
  platform::journal::Journal journal(platform::journal::JournalDirectory(machine.env), installer);
  return RunInstaller(machine, image, args, &journal);
}

void StopDamagedImage(platform::Machine& machine, const std::string& fault) {
  // No engine exists here to borrow a console from, so the function makes its own state over the
  // machine.
  console::ConsoleState console(machine);
  console::SetColour(console, 7, 0);
  machine.console.ClearScreen();
  console::ShowCursor(console);
  throw platform::ProgramExit{1, DamagedScriptMessage(fault)};
}

}  // namespace engine
