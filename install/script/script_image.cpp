#include "install/script/script_image.h"

#include <algorithm>

namespace script {

ScriptInstruction ScriptImage::InstructionAt(int position) const {
  if (position < 0 || position + kSlotBytes > kInstructionBytes) return {0x00, 0, 0, 0};
  const uint8_t* p = bytes_.data() + kInstructionOffset + position;
  return {p[0], p[1], p[2], p[3]};
}

bool ScriptImage::OperandAt(int position, uint8_t* value) const {
  if (position < 0 || position >= kOperandBytes) return false;
  *value = bytes_[kOperandOffset + position];
  return true;
}

bool ScriptImage::TextAt(int index, std::string* text) const {
  if (index < 0 || index >= kTexts) return false;
  const uint8_t* entry = bytes_.data() + TextEntryOffset(index);
  size_t length = std::min<size_t>(entry[0], kTextChars);
  while (length > 0 && entry[length] == kTextFill) --length;
  text->assign(reinterpret_cast<const char*>(entry + 1), length);
  return true;
}

bool ScriptImage::MessageAt(int index, std::string* text) const {
  if (index < 0 || index >= kMessages) return false;
  const uint8_t* entry = bytes_.data() + MessageEntryOffset(index);
  const uint8_t* chars = entry + 1;
  const uint8_t* end = std::find(chars, chars + (kMessageChars), kTextFill);
  text->assign(reinterpret_cast<const char*>(chars), end - chars);
  return true;
}

}  // namespace script
