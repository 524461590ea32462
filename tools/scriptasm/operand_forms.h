// How each opcode's operands are written in script source: their names and kinds, in fetch order.
// The assembler and the disassembler share this table so that one reads what the other writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "install/script/opcodes.h"
#include "install/script/script_image.h"

namespace scriptasm {

enum class OperandKind {
  kByte,        // one operand byte, written as a number
  kKey,         // one operand byte holding a key code: ENTER, ESC or a number
  kFlag,        // one operand byte, true only for 1: yes, no or a number
  kTarget,      // two operand bytes, high and low of a base-250 position: a label or a number
  kMenuTarget,  // as kTarget, and "none" for an item without a target (high 255, low 0)
  kDigits,      // eight operand bytes, decimal digits least significant first: a number
  kText,        // one text
  kLines,       // one operand byte counting the texts that follow (the rest of the operands)
};

struct OperandForm {
  std::string_view name;
  OperandKind kind;
};

struct InstructionForm {
  const script::OpcodeInfo* info;
  std::vector<OperandForm> operands;
};

// The form of an assigned opcode; nullptr for an unassigned value.
const InstructionForm* FormOf(uint8_t opcode);
const InstructionForm* FormOf(std::string_view mnemonic);

// Operand bytes a kind takes (kLines: its count byte only).
int ByteCount(OperandKind kind);

// A kDigits operand: its bytes, and the largest number they hold.
inline constexpr int kDigitBytes = 8;
inline constexpr long long kLargestDigits = 99'999'999;

// The words written for some values of a kind: ENTER and ESC for keys, yes and no for flags. The
// value a word stands for, nullopt when it names none of that kind; and the word of a value,
// empty when it has none.
std::optional<uint8_t> ValueOfName(OperandKind kind, std::string_view word);
std::string_view NameOfValue(OperandKind kind, uint8_t value);

// A menu item without a target carries this high byte (any high byte above 250 means none).
using script::kNoTargetHigh;

}  // namespace scriptasm
