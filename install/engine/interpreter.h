// The script interpreter: decodes the instructions of the script image one after another, fetches
// their operand bytes and texts, and carries them out. It owns the script's control flow: jumps on
// the last key, a four-deep call stack, and the blocks whose inner instructions their opener reads.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "install/console/error_dialog.h"
#include "install/console/line_editor.h"
#include "install/console/screen.h"
#include "install/console/windows.h"
#include "install/fileops/context.h"
#include "install/fileops/install_log.h"
#include "install/script/opcodes.h"
#include "install/script/script_image.h"
#include "platform/machine.h"

namespace engine {

struct ScriptVariables {
  std::string choiceResult;  // $CHOICERESULT
  std::string inputResult;   // $INPUTRESULT
  std::string bootDrive;     // $BOOTDRIVE
  std::string userVar1;      // $USERVAR1
  std::string userVar2;      // $USERVAR2
  std::string userVar3;      // $USERVAR3
};

// Where INPUT and the viewer's search put their field and default text for the line editor.
using EditField = console::EditField;

struct ColourPair {
  uint8_t foreground = 0;
  uint8_t background = 0;
};

struct InterpreterState {
  static constexpr int kCallSlots = 4;
  // Positions are kept wider than the script's 16 bits so that a far jump (up to 64,005) ends the
  // run as a position past the last slot does, instead of wrapping round to a negative position.
  int instructionPosition = 0;
  int operandCursor = 0;
  int textCursor = 0;
  std::array<int, kCallSlots + 1> callStack{};  // slots 1..4; slot callDepth is the top
  int callDepth = 0;
  uint8_t lastKey = 0;
  int32_t requiredBytes = 0;
  bool backdropShown = false;
  bool stop = false;
  ScriptVariables variables;
  EditField editField;
  ColourPair viewerTextColours{7, 0};
  ColourPair viewerPromptColours{0, 7};
};

// The installer's subsystems for one run, wired to one machine and one image. The error dialog
// shows the image's message table; the file operations get the parts they work with.
struct Engine {
  Engine(platform::Machine& m, const script::ScriptImage& i);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  platform::Machine& machine;
  const script::ScriptImage& image;
  console::ConsoleState console;
  console::WindowStack windows;
  InterpreterState state;
  fileops::InstallLog log{machine.dos};  // LogOpen is log.logOpen
  console::ErrorDialog errors;
  fileops::Context files{machine.dos, console, log, errors};
};

// The last position an instruction may start at; control beyond it ends the run.
constexpr int kLastInstruction = script::ScriptImage::kLastInstruction;

// Runs the script from position 0 until END or until control passes the last slot.
void RunScript(Engine& engine);
// One turn of the run loop: carries out the instruction at the instruction position and moves on.
// False once the run has ended.
bool StepScript(Engine& engine);

// The operand byte at the operand cursor; the cursor moves on by one.
uint8_t FetchOperand(Engine& engine);
// A jump or call target from two operand bytes, high then low (PositionOf).
int FetchTarget(Engine& engine);

// The position of the first end instruction after the block opener at the instruction position.
// A block without one is a damaged script (StopDamagedScript).
int FindBlockEnd(Engine& engine, script::Opcode end);

// Moves to the instruction at position p: its operand and text cursors become current.
script::ScriptInstruction EnterInstruction(Engine& engine, int position);

// A script that breaks the image's own limits cannot go on: the screen is cleared as on a fatal
// exit and the program ends with a message naming the fault and where it was met.
[[noreturn]] void StopDamagedScript(Engine& engine, const std::string& fault);
// The message a damaged script ends with.
std::string DamagedScriptMessage(const std::string& fault);

}  // namespace engine
