/*
 * Compares the operand forms with the engine's own opcode table and checks that named values
 * convert both ways. The first test walks all 256 opcode values and spells each form in the
 * engine's notation; the second tries chosen words, then every byte value of three kinds.
 */
#include "tools/scriptasm/operand_forms.h"

#include <gtest/gtest.h>

#include <string>

namespace scriptasm {
namespace {

// The source forms must take exactly what the engine fetches, in the same order.
TEST(OperandFormsTest, EveryAssignedOpcodeFetchesWhatTheEngineFetches) {
  int assigned = 0;
  for (int value = 0; value < 256; ++value) {
    const script::OpcodeInfo* info = script::FindOpcode(static_cast<uint8_t>(value));
    const InstructionForm* form = FormOf(static_cast<uint8_t>(value));
    // Fatal, because form is dereferenced below whenever info is set.
    ASSERT_EQ(info == nullptr, form == nullptr) << value;
    if (!info) continue;
    ++assigned;
    // WRITEFILE's "file:t lines:l" becomes "tb*", and the digits of NEEDSPACE become eight b's.
    std::string fetched;
    for (const OperandForm& op : form->operands) {
      if (op.kind == OperandKind::kText)
        fetched += 't';
      else if (op.kind == OperandKind::kLines)
        fetched += "b*";
      else
        fetched += std::string(ByteCount(op.kind), 'b');
    }
    EXPECT_EQ(fetched, info->operands) << info->name;
    EXPECT_EQ(FormOf(info->name), form);
  }
  // An opcode dropped from both tables would pass the loop; the fixed count notices it.
  EXPECT_EQ(assigned, 52);
  EXPECT_EQ(FormOf("NOSUCH"), nullptr);
}

// The assembler reads the words the disassembler writes, each for its own kind only.
TEST(OperandFormsTest, NamedValuesReadBackAsTheirValues) {
  struct Case {
    OperandKind kind;
    std::string_view word;
    int value;  // -1: the word names no value of the kind
  };
  const Case cases[] = {
      {OperandKind::kKey, "ENTER", 13}, {OperandKind::kKey, "ESC", 27},
      {OperandKind::kFlag, "yes", 1},   {OperandKind::kFlag, "no", 0},
      {OperandKind::kKey, "yes", -1},   {OperandKind::kFlag, "ESC", -1},
      {OperandKind::kByte, "ENTER", -1}, {OperandKind::kKey, "enter", -1},
  };
  for (const Case& c : cases) {
    const std::optional<uint8_t> value = ValueOfName(c.kind, c.word);
    // No uint8_t equals -1, so it can stand for "no value".
    EXPECT_EQ(value ? *value : -1, c.value) << c.word;
  }
  for (OperandKind kind : {OperandKind::kByte, OperandKind::kKey, OperandKind::kFlag}) {
    int named = 0;
    for (int value = 0; value < 256; ++value) {
      const std::string_view word = NameOfValue(kind, static_cast<uint8_t>(value));
      if (word.empty()) continue;
      ++named;
      EXPECT_EQ(ValueOfName(kind, word), value) << word;
    }
    EXPECT_EQ(named, kind == OperandKind::kByte ? 0 : 2);
  }
}

}  // namespace
}  // namespace scriptasm
