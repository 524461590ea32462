// The compiled installation script: four areas back to back, 23,709 bytes. Every read is checked
// against its area, so a malformed image can never make the engine read outside it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace engine {

struct ScriptInstruction {
  uint8_t opcode = 0;
  uint8_t operandHigh = 0;
  uint8_t operandLow = 0;
  uint8_t textIndex = 0;
  // Base 250, not 256: high 1, low 0 is position 250.
  int OperandPosition() const { return operandHigh * 250 + operandLow; }
};

class ScriptImage {
 public:
  static constexpr int kInstructionBytes = 940;  // 235 slots of 4 bytes
  static constexpr int kOperandBytes = 960;
  static constexpr int kTexts = 200;
  static constexpr int kTextEntry = 81;  // length byte + 80 characters
  static constexpr int kMessages = 79;
  static constexpr int kMessageEntry = 71;  // length byte + 70 characters
  static constexpr int kInstructionOffset = 0;
  static constexpr int kOperandOffset = kInstructionOffset + kInstructionBytes;
  static constexpr int kTextOffset = kOperandOffset + kOperandBytes;
  static constexpr int kMessageOffset = kTextOffset + kTexts * kTextEntry;
  static constexpr int kSize = kMessageOffset + kMessages * kMessageEntry;  // 23,709
  static constexpr uint8_t kInstructionFill = 0xFF;
  static constexpr uint8_t kTextFill = 0xFE;
  static constexpr uint8_t kOperandFill = 0xFD;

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

}  // namespace engine
