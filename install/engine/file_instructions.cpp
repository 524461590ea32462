/*
 * Carries out the instructions that touch files or start programs. The copy and edit blocks first
 * find their end instruction, then step through the inner ones with EnterInstruction, which points
 * the shared operand and text cursors at each in turn. The copy block acts on its inner
 * instructions as it meets them, whereas the edit block gathers settings and then makes one edit.
 * RUN and SHELL expand their text with filtered variable values.
 */
#include "install/engine/file_instructions.h"

#include "install/archive/extract.h"
#include "install/engine/texts.h"
#include "install/fileops/copy_block.h"
#include "install/fileops/run_programs.h"
#include "install/fileops/system_edit.h"
#include "install/script/opcodes.h"
#include "platform/bios/ascii.h"

namespace engine {

using script::Opcode;
using script::ScriptImage;
using script::ScriptInstruction;

namespace {

// Reads the block's instructions from the one after EDITFILE up to EDITEND, where it leaves the
// instruction position. A fifth line or pattern of one kind is ignored.
fileops::EditSettings CollectEditSettings(Engine& e) {
  using fileops::kEditSlots;
  const int end = FindBlockEnd(e, Opcode::EDITEND);
  fileops::EditSettings s;
  // The loop enters the end instruction too, so that StepScript's advance resumes just after the
  // block. With the opener at 0 and the end at 12, it enters 4, 8 and 12, and the run goes on at
  // 16.
  for (int position = e.state.instructionPosition + ScriptImage::kSlotBytes; position <= end;
       position += ScriptImage::kSlotBytes) {
    const ScriptInstruction instruction = EnterInstruction(e, position);
    switch (static_cast<Opcode>(instruction.opcode)) {
      case Opcode::EDITTOP:
        if (s.topLines.size() < kEditSlots) s.topLines.push_back(FetchText(e));
        break;
      case Opcode::EDITBOTTOM:
        if (s.bottomLines.size() < kEditSlots) s.bottomLines.push_back(FetchText(e));
        break;
      case Opcode::EDITTARGET:
        s.targetFile = FetchText(e);
        break;
      case Opcode::EDITBACKUP:
        s.backupName = FetchText(e);
        break;
      case Opcode::EDITPREFIX:
        s.disablePrefix = FetchText(e);
        break;
      case Opcode::EDITPATH:
        s.pathAddition = FetchText(e);
        break;
      case Opcode::EDITDISABLE:
        if (s.disablePatterns.size() < kEditSlots)
          s.disablePatterns.push_back(platform::AsciiUpper(FetchText(e)));
        break;
      default:
        break;  // any other instruction inside the block has no effect
    }
  }
  return s;
}

// Each fetch moves the operand cursor on, so these assignments must keep the order of the script's
// operand bytes.
void StatusAt(Engine& e, fileops::CopyBlockState& block) {
  block.statusField.column = FetchOperand(e);
  block.statusField.row = FetchOperand(e);
  block.statusField.foreground = FetchOperand(e);
  block.statusField.background = FetchOperand(e);
}

}  // namespace

ScriptVariables CommandLineValues(const ScriptVariables& v) {
  // The filter works on a copy, so the interpreter's own variables keep their characters.
  ScriptVariables safe = v;
  for (std::string* value : {&safe.choiceResult, &safe.inputResult, &safe.bootDrive, &safe.userVar1,
                             &safe.userVar2, &safe.userVar3})
    *value = fileops::WithoutRedirection(std::move(*value));
  return safe;
}

void CopyBlock(Engine& e) {
  // The whole block is known to end before any of it is carried out.
  const int end = FindBlockEnd(e, Opcode::COPYEND);
  // One state serves the whole block: what DISKLABEL, DESTDIR and STATUSAT put in it is passed to
  // the copies and extractions that follow, so script order matters.
  fileops::CopyBlockState block;
  for (int position = e.state.instructionPosition + ScriptImage::kSlotBytes; position <= end;
       position += ScriptImage::kSlotBytes) {
    const ScriptInstruction instruction = EnterInstruction(e, position);
    switch (static_cast<Opcode>(instruction.opcode)) {
      case Opcode::DISKLABEL:
        block.requiredLabel = fileops::BlockText(FetchText(e));
        break;
      case Opcode::DESTDIR:
        fileops::SetDestination(e.files, block, FetchText(e));
        break;
      case Opcode::COPYFILES:
        fileops::CopyFiles(e.files, block, FetchText(e));
        break;
      case Opcode::EXTRACT:
        archive::Extract(e.files, block, FetchText(e));
        break;
      case Opcode::STATUSAT:
        StatusAt(e, block);
        break;
      default:
        break;  // anything else inside the block does nothing
    }
  }
}

void EditBlock(Engine& e) {
  fileops::EditFile(e.files, CollectEditSettings(e));
}

void Run(Engine& e) {
  const std::string command = FetchText(e, CommandLineValues(e.state.variables));
  fileops::RunProgram(e.machine, e.errors, command, false, "");
}

void Shell(Engine& e) {
  const std::string command = FetchText(e, CommandLineValues(e.state.variables));
  // This must come before RunProgram, which is given the boot drive it sets. The text is already
  // expanded by then, so a $BOOTDRIVE in it has the value held before this instruction.
  FindBoot(e);
  fileops::RunProgram(e.machine, e.errors, command, true, e.state.variables.bootDrive);
}

}  // namespace engine
