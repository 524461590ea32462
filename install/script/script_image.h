// The compiled installation script: four areas back to back, 23,709 bytes. Every read is checked
// against its area, so a malformed image can never make the engine read outside it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace script {

// Jump, call and menu targets and operand positions are written as two bytes, high then low, in
// base 250, not 256: high 1, low 0 is position 250.
inline constexpr int kPositionBase = 250;
inline constexpr int kLargestPosition = 255 * kPositionBase + (kPositionBase - 1);
constexpr int PositionOf(int high, int low) {
  return high * kPositionBase + low;
}
constexpr uint8_t PositionHigh(int position) {
  return static_cast<uint8_t>(position / kPositionBase);
}
constexpr uint8_t PositionLow(int position) {
  return static_cast<uint8_t>(position % kPositionBase);
}
// A menu item whose target's high byte is above 250 has no target.
inline constexpr int kHighestTargetHigh = kPositionBase;
inline constexpr uint8_t kNoTargetHigh = 255;
constexpr bool HasTarget(uint8_t high) {
  return high <= kHighestTargetHigh;
}

struct ScriptInstruction {
  uint8_t opcode = 0;
  uint8_t operandHigh = 0;
  uint8_t operandLow = 0;
  uint8_t textIndex = 0;
  int OperandPosition() const { return PositionOf(operandHigh, operandLow); }
};

class ScriptImage {
 public:
  static constexpr int kSlotBytes = 4;  // opcode, operand high, operand low, text index
  static constexpr int kSlots = 235;
  static constexpr int kInstructionBytes = kSlots * kSlotBytes;            // 940
  static constexpr int kLastInstruction = kInstructionBytes - kSlotBytes;  // 936
  static constexpr int kOperandBytes = 960;
  static constexpr int kTexts = 200;
  static constexpr int kTextChars = 80;
  static constexpr int kTextEntry = 1 + kTextChars;  // length byte, then the characters
  static constexpr int kMessages = 79;
  static constexpr int kMessageChars = 70;
  static constexpr int kMessageEntry = 1 + kMessageChars;  // length byte, then the characters
  static constexpr int kInstructionOffset = 0;
  static constexpr int kOperandOffset = kInstructionOffset + kInstructionBytes;
  static constexpr int kTextOffset = kOperandOffset + kOperandBytes;
  static constexpr int kMessageOffset = kTextOffset + kTexts * kTextEntry;
  static constexpr int kSize = kMessageOffset + kMessages * kMessageEntry;  // 23,709
  static constexpr uint8_t kInstructionFill = 0xFF;
  static constexpr uint8_t kTextFill = 0xFE;
  static constexpr uint8_t kOperandFill = 0xFD;

  // Where text entry i and message line m start in the image.
  static constexpr int TextEntryOffset(int index) { return kTextOffset + index * kTextEntry; }
  static constexpr int MessageEntryOffset(int index) {
    return kMessageOffset + index * kMessageEntry;
  }

  // The bytes must be kSize long and outlive the image.
  explicit ScriptImage(std::span<const uint8_t, kSize> bytes) : bytes_(bytes) {}

  // The instruction at byte position p (0..936); a position outside reads as an unassigned opcode.
  ScriptInstruction InstructionAt(int position) const;
  // Operand byte q (0..959); outside the area: nullopt-like false with *value untouched.
  bool OperandAt(int position, uint8_t* value) const;
  // Text entry i with trailing 0xFE removed (its first L characters, L the length byte, at most
  // 80); an index outside 0..199 gives false.
  bool TextAt(int index, std::string* text) const;
  // Message line m (0..78): the characters before the first 0xFE, or all 70.
  bool MessageAt(int index, std::string* text) const;

  std::span<const uint8_t, kSize> Bytes() const { return bytes_; }

 private:
  std::span<const uint8_t, kSize> bytes_;
};
static_assert(ScriptImage::kSize == 23709);

}  // namespace script
