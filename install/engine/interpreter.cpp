/*
 * Runs the script one instruction slot at a time. StepScript enters the instruction at the current
 * position, which sets the operand and text cursors; Execute then looks up its opcode and calls
 * the handler, which fetches what it needs through those cursors. The position moves on by one
 * slot afterwards, so jumps, calls and returns set it one slot short of where control should go. A
 * fetch past the operand area, or a block without its end, leaves through StopDamagedScript, which
 * throws.
 */
#include "install/engine/interpreter.h"

#include <utility>

#include "install/console/screen.h"
#include "install/engine/file_instructions.h"
#include "install/engine/screen_instructions.h"
#include "install/engine/system_instructions.h"
#include "install/engine/texts.h"
#include "install/fileops/install_log.h"
#include "install/script/opcodes.h"
#include "platform/bios/ascii.h"
#include "platform/exit.h"

namespace engine {

using script::FindOpcode;
using script::Opcode;
using script::OpcodeInfo;
using script::PositionOf;
using script::ScriptImage;
using script::ScriptInstruction;

namespace {

constexpr uint8_t Op(Opcode op) {
  return static_cast<uint8_t>(op);
}

void JumpTo(Engine& e, int target) {
  // The loop's advance by 4 lands on the target.
  e.state.instructionPosition = target - ScriptImage::kSlotBytes;
}

uint8_t UpperKey(uint8_t key) {
  return static_cast<uint8_t>(platform::AsciiUpperKey(key));
}

void WaitKey(Engine& e) {
  uint8_t keys[4];
  for (uint8_t& k : keys) k = FetchOperand(e);
  for (;;) {
    // The typed key is upper-cased but the operands are not, so a script must list letters as
    // capitals: a typed y meets 'Y', while an operand 'y' is never met.
    const uint8_t key = UpperKey(e.machine.keyboard.ReadKey());
    // A key byte 0 takes the first code of any extended key; its scan code stays queued.
    for (uint8_t k : keys) {
      if (key == k) {
        e.state.lastKey = key;
        return;
      }
    }
  }
}

void IfKey(Engine& e) {
  const uint8_t key = FetchOperand(e);
  const int target = FetchTarget(e);
  if (e.state.lastKey == key) JumpTo(e, target);
}

void Call(Engine& e) {
  // A full stack makes CALL do nothing at all.
  if (e.state.callDepth + 1 > InterpreterState::kCallSlots) return;
  ++e.state.callDepth;
  // The depth is raised first, so slot 0 stays unused. The stored position is that of the CALL
  // itself: a CALL at 0 stores 0, and after RETURN the loop's advance resumes at 4.
  e.state.callStack[static_cast<size_t>(e.state.callDepth)] = e.state.instructionPosition;
  JumpTo(e, FetchTarget(e));
}

void Return(Engine& e) {
  if (e.state.callDepth <= 0) return;
  e.state.instructionPosition = e.state.callStack[static_cast<size_t>(e.state.callDepth)];
  --e.state.callDepth;
}

void SetVariable(Engine& e, std::string& variable) {
  variable = FetchText(e).substr(0, console::kTextLimit);
}

using Handler = void (*)(Engine&);

// What each instruction does. END does nothing here: the stop flag is already set.
constexpr std::pair<Opcode, Handler> kHandlers[] = {
    {Opcode::BACKDROP, Backdrop},
    {Opcode::CLEARSCREEN, ClearScreen},
    {Opcode::PAUSE, Pause},
    {Opcode::TOPLINE, TopLine},
    {Opcode::BOTTOMLINE, BottomLine},
    {Opcode::PRINTAT, PrintAt},
    {Opcode::WAITKEY, WaitKey},
    {Opcode::CALL, Call},
    {Opcode::RETURN, Return},
    {Opcode::IFKEY, IfKey},
    {Opcode::REPAINT, Repaint},
    {Opcode::VIEWFILE, ViewFile},
    {Opcode::BEEP, Beep},
    {Opcode::FINDBOOT, FindBoot},
    {Opcode::WINDOW, Window},
    {Opcode::CLOSEWINDOW, CloseWindow},
    {Opcode::INPUT, Input},
    {Opcode::MENU, Menu},
    {Opcode::SETVAR1, [](Engine& e) { SetVariable(e, e.state.variables.userVar1); }},
    {Opcode::SETVAR2, [](Engine& e) { SetVariable(e, e.state.variables.userVar2); }},
    {Opcode::SETVAR3, [](Engine& e) { SetVariable(e, e.state.variables.userVar3); }},
    {Opcode::VIEWTEXTCOLORS, ViewTextColors},
    {Opcode::VIEWPROMPTCOLORS, ViewPromptColors},
    {Opcode::OPENLOG, OpenLogFile},
    {Opcode::NEEDSPACE, NeedSpace},
    {Opcode::CHECKSPACE, CheckSpace},
    {Opcode::NEEDDOS, NeedDos},
    {Opcode::CHDIR, ChangeDir},
    {Opcode::WRITEFILE, WriteFile},
    {Opcode::COLDBOOT, [](Engine& e) { Restart(e, true); }},
    {Opcode::WARMBOOT, [](Engine& e) { Restart(e, false); }},
    {Opcode::RUN, Run},
    {Opcode::SHELL, Shell},
    {Opcode::END, [](Engine&) {}},
    {Opcode::COPYBLOCK, CopyBlock},
    {Opcode::EDITFILE, EditBlock},
};

void Execute(Engine& e, uint8_t opcode) {
  const OpcodeInfo* info = FindOpcode(opcode);
  // Unassigned values and inner instructions met outside their block do nothing.
  if (!info || info->inner) return;
  // An opcode takes effect only through an entry in kHandlers; without one the search runs out and
  // nothing happens.
  for (const auto& [op, handler] : kHandlers) {
    if (op == info->opcode) return handler(e);
  }
}

}  // namespace

// Engine declares console and state before errors, so both exist when the dialog is built from
// them. The image is held by reference, here and in the lambda, so it must outlive the engine.
Engine::Engine(platform::Machine& m, const ScriptImage& i)
    : machine(m),
      image(i),
      console(m),
      errors(
          console, [&i](int index) { return MessageLine(i, index); }, state.requiredBytes) {}

// The search compares opcodes alone and knows no nesting: the first match counts. It leaves the
// position on the opener, which is therefore the place a failure reports.
int FindBlockEnd(Engine& e, Opcode end) {
  const int opener = e.state.instructionPosition;
  for (int p = opener + ScriptImage::kSlotBytes; p <= kLastInstruction;
       p += ScriptImage::kSlotBytes) {
    if (e.image.InstructionAt(p).opcode == Op(end)) return p;
  }
  const OpcodeInfo* openerInfo = FindOpcode(e.image.InstructionAt(opener).opcode);
  StopDamagedScript(e, "the " + std::string(openerInfo->name) + " block at " +
                           std::to_string(opener) + " has no " +
                           std::string(FindOpcode(Op(end))->name));
}

uint8_t FetchOperand(Engine& e) {
  uint8_t value = 0;
  const int position = e.state.operandCursor;
  if (!e.image.OperandAt(position, &value))
    StopDamagedScript(e,
                      "operand position " + std::to_string(position) + " is past the operand area");
  ++e.state.operandCursor;
  return value;
}

int FetchTarget(Engine& e) {
  // Separate statements fix the order of the two fetches. High 3 and low 190 give 3 * 250 + 190 =
  // 940.
  const uint8_t high = FetchOperand(e);
  const uint8_t low = FetchOperand(e);
  return PositionOf(high, low);
}

// The cursors are set without a check. One outside its area stops the script only when something
// is fetched, so a skipped instruction may carry any values.
ScriptInstruction EnterInstruction(Engine& e, int position) {
  e.state.instructionPosition = position;
  const ScriptInstruction instruction = e.image.InstructionAt(position);
  e.state.operandCursor = instruction.OperandPosition();
  e.state.textCursor = instruction.textIndex;
  return instruction;
}

bool StepScript(Engine& e) {
  if (e.state.instructionPosition > kLastInstruction || e.state.stop) return false;
  const ScriptInstruction instruction = EnterInstruction(e, e.state.instructionPosition);
  if (instruction.opcode == Op(Opcode::END)) e.state.stop = true;
  Execute(e, instruction.opcode);
  // This advance follows END as well, so an END at 0 leaves the position at 4. A jump to 0 sets
  // the position to -4, and this brings it to 0 before the next instruction is read.
  e.state.instructionPosition += ScriptImage::kSlotBytes;
  return e.state.instructionPosition <= kLastInstruction && !e.state.stop;
}

void RunScript(Engine& e) {
  e.state.instructionPosition = 0;
  e.state.backdropShown = false;
  e.state.stop = false;
  while (StepScript(e)) {
  }
  fileops::CloseLog(e.log);
}

void StopDamagedScript(Engine& e, const std::string& fault) {
  // The colour is set before the clear so that the emptied screen takes it.
  console::SetColour(e.console, 7, 0);
  e.machine.console.ClearScreen();
  console::ShowCursor(e.console);
  throw platform::ProgramExit{
      1, DamagedScriptMessage(fault + " (instruction at position " +
                              std::to_string(e.state.instructionPosition) + ")")};
}

std::string DamagedScriptMessage(const std::string& fault) {
  return "the installation script is damaged: " + fault;
}

}  // namespace engine
