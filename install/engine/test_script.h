// Scripts for the engine's tests, laid out as the assembler lays them: each instruction's operand
// bytes and texts follow those of the one before. The image lives in a heap block of exactly its
// size, so that the sanitizer catches any read outside it.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "install/engine/interpreter.h"
#include "install/script/opcodes.h"
#include "install/script/script_image.h"
#include "platform/exit.h"
#include "platform/fake/fake_machine.h"

namespace engine::test_support {

// The helpers build images, so they name the image by its own short name.
using script::ScriptImage;

inline uint8_t High(int target) {
  return script::PositionHigh(target);
}
inline uint8_t Low(int target) {
  return script::PositionLow(target);
}

class TestScript {
 public:
  TestScript() : bytes_(new uint8_t[ScriptImage::kSize]) {
    uint8_t* b = bytes_.get();
    std::memset(b, ScriptImage::kInstructionFill, ScriptImage::kInstructionBytes);
    std::memset(b + ScriptImage::kOperandOffset, ScriptImage::kOperandFill,
                ScriptImage::kOperandBytes);
    for (int i = 0; i < ScriptImage::kTexts; ++i) SetText(i, "");
    for (int i = 0; i < ScriptImage::kMessages; ++i) {
      uint8_t* m = b + ScriptImage::MessageEntryOffset(i);
      m[0] = ScriptImage::kMessageChars;
      std::memset(m + 1, ScriptImage::kTextFill, ScriptImage::kMessageChars);
    }
  }

  // Appends an instruction; returns its position.
  int Add(script::Opcode op, const std::vector<uint8_t>& operands = {},
          const std::vector<std::string>& texts = {}) {
    const int position = next_;
    Slot(position, static_cast<uint8_t>(op), High(operand_), Low(operand_),
         static_cast<uint8_t>(text_));
    for (uint8_t v : operands) bytes_[ScriptImage::kOperandOffset + operand_++] = v;
    for (const auto& t : texts) SetText(text_++, t);
    next_ += ScriptImage::kSlotBytes;
    return position;
  }

  // Moves where the next instruction goes (its operands and texts still follow on).
  void At(int position) { next_ = position; }
  int Next() const { return next_; }

  void Slot(int position, uint8_t opcode, uint8_t high, uint8_t low, uint8_t text) {
    uint8_t* p = bytes_.get() + ScriptImage::kInstructionOffset + position;
    p[0] = opcode, p[1] = high, p[2] = low, p[3] = text;
  }

  // A text entry: length byte, the text, 0xFE padding.
  void SetText(int index, const std::string& text, uint8_t length = ScriptImage::kTextChars) {
    uint8_t* e = bytes_.get() + ScriptImage::TextEntryOffset(index);
    e[0] = length;
    std::memset(e + 1, ScriptImage::kTextFill, ScriptImage::kTextChars);
    std::memcpy(e + 1, text.data(), std::min<size_t>(text.size(), ScriptImage::kTextChars));
  }

  uint8_t* Bytes() { return bytes_.get(); }

  ScriptImage Image() const {
    return ScriptImage(
        std::span<const uint8_t, ScriptImage::kSize>(bytes_.get(), ScriptImage::kSize));
  }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  int next_ = 0;
  int operand_ = 0;
  int text_ = 0;
};

// How a run ended: by itself, or through ProgramExit (keys used up: 3; a damaged script: 1).
struct Outcome {
  bool exited = false;
  int status = 0;
  std::string message;
};

inline Outcome RunToEnd(Engine& engine) {
  try {
    RunScript(engine);
    return {};
  } catch (const platform::ProgramExit& e) {
    return {true, e.status, e.message};
  }
}

// A script run on the test machine with C: mapped to a temporary directory: build the script,
// then RunIt().
struct ScriptRun {
  explicit ScriptRun(std::string_view keys = "", platform::Environment env = {})
      : fake(keys, std::move(env)) {
    c = fake.MapTempDrive('C');
  }
  Outcome RunIt() {
    image.emplace(script.Image());
    engine.emplace(fake.machine, *image);
    return RunToEnd(*engine);
  }
  // The error number the dialog shows in its corner, while it waits for a key.
  std::string DialogNumber() const {
    std::string number;
    for (char ch : fake.RowBytes(22).substr(73, 3))
      if (ch >= '0' && ch <= '9') number += ch;
    return number;
  }
  TestScript script;
  platform::fake::FakeMachine fake;
  std::string c;  // the host directory of C:
  std::optional<ScriptImage> image;
  std::optional<Engine> engine;
};

}  // namespace engine::test_support
