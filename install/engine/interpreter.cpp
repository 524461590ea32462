#include "install/engine/interpreter.h"

#include "install/console/screen.h"
#include "install/engine/file_instructions.h"
#include "install/engine/opcodes.h"
#include "install/engine/screen_instructions.h"
#include "install/engine/system_instructions.h"
#include "install/engine/texts.h"
#include "install/fileops/install_log.h"
#include "platform/exit.h"

namespace engine {
namespace {

constexpr uint8_t Op(Opcode op) {
  return static_cast<uint8_t>(op);
}

void JumpTo(Engine& e, int target) {
  // The loop's advance by 4 lands on the target.
  e.state.instructionPosition = target - 4;
}

uint8_t UpperKey(uint8_t key) {
  return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

void WaitKey(Engine& e) {
  uint8_t keys[4];
  for (uint8_t& k : keys) k = FetchOperand(e);
  for (;;) {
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

void Execute(Engine& e, uint8_t opcode) {
  const OpcodeInfo* info = FindOpcode(opcode);
  // Unassigned values and inner instructions met outside their block do nothing.
  if (!info || info->inner) return;
  switch (info->opcode) {
    case Opcode::BACKDROP:
      return Backdrop(e);
    case Opcode::CLEARSCREEN:
      return ClearScreen(e);
    case Opcode::PAUSE:
      return Pause(e);
    case Opcode::TOPLINE:
      return TopLine(e);
    case Opcode::BOTTOMLINE:
      return BottomLine(e);
    case Opcode::PRINTAT:
      return PrintAt(e);
    case Opcode::WAITKEY:
      return WaitKey(e);
    case Opcode::CALL:
      return Call(e);
    case Opcode::RETURN:
      return Return(e);
    case Opcode::IFKEY:
      return IfKey(e);
    case Opcode::REPAINT:
      return Repaint(e);
    case Opcode::VIEWFILE:
      return ViewFile(e);
    case Opcode::BEEP:
      return Beep(e);
    case Opcode::FINDBOOT:
      return FindBoot(e);
    case Opcode::WINDOW:
      return Window(e);
    case Opcode::CLOSEWINDOW:
      return CloseWindow(e);
    case Opcode::INPUT:
      return Input(e);
    case Opcode::MENU:
      return Menu(e);
    case Opcode::SETVAR1:
      return SetVariable(e, e.state.variables.userVar1);
    case Opcode::SETVAR2:
      return SetVariable(e, e.state.variables.userVar2);
    case Opcode::SETVAR3:
      return SetVariable(e, e.state.variables.userVar3);
    case Opcode::VIEWTEXTCOLORS:
      return ViewTextColors(e);
    case Opcode::VIEWPROMPTCOLORS:
      return ViewPromptColors(e);
    case Opcode::OPENLOG:
      return OpenLogFile(e);
    case Opcode::NEEDSPACE:
      return NeedSpace(e);
    case Opcode::CHECKSPACE:
      return CheckSpace(e);
    case Opcode::NEEDDOS:
      return NeedDos(e);
    case Opcode::CHDIR:
      return ChangeDir(e);
    case Opcode::WRITEFILE:
      return WriteFile(e);
    case Opcode::COLDBOOT:
      return Restart(e, true);
    case Opcode::WARMBOOT:
      return Restart(e, false);
    case Opcode::RUN:
      return Run(e);
    case Opcode::SHELL:
      return Shell(e);
    case Opcode::END:
      return;  // the stop flag is already set
    case Opcode::COPYBLOCK:
      return CopyBlock(e);
    case Opcode::EDITFILE:
      return EditBlock(e);
    default:
      return;
  }
}

}  // namespace

Engine::Engine(platform::Machine& m, const ScriptImage& i)
    : machine(m),
      image(i),
      console(m),
      errors(
          console, [&i](int index) { return MessageLine(i, index); }, state.requiredBytes) {}

int FindBlockEnd(Engine& e, Opcode end) {
  const int opener = e.state.instructionPosition;
  for (int p = opener + 4; p <= kLastInstruction; p += 4) {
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
  const uint8_t high = FetchOperand(e);
  const uint8_t low = FetchOperand(e);
  return high * 250 + low;
}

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
  e.state.instructionPosition += 4;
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
