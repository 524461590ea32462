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
    ASSERT_EQ(info == nullptr, form == nullptr) << value;
    if (!info) continue;
    ++assigned;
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
  EXPECT_EQ(assigned, 52);
  EXPECT_EQ(FormOf("NOSUCH"), nullptr);
}

}  // namespace
}  // namespace scriptasm
