// The installation script assembler and disassembler.
//
// Source language, one statement per line, ";" starts a comment:
//
//   .script                       instructions follow (the default section)
//   opening:                      a label: the position of the next instruction
//   196:                          a position check: the next instruction must be at 196
//       PRINTAT col=5 row=2 fg=0 bg=1 "▓"     operands in fetch order, by name or position
//       IFKEY ESC quit                        targets are labels or positions
//       MENUITEM "  COPY " "" copy            (a menu item may have target none)
//       WINDOW 6 1 72 12 1 0 no no "" ""      flags are yes, no or a number
//       NEEDSPACE 1500000                     eight digits from a number
//       WRITEFILE "A.BAT" "line 1" "line 2"   the line count is implied
//       PRINTAT @op=20 @text=7 ...            operands/texts placed explicitly; the following
//                                             instructions continue from there
//       .raw 0x4B 0 5 7                       the four bytes of a slot, as they stand
//   .texts                        text entries no instruction owns
//       150: "text"               (length=L before the text gives a length byte other than 80)
//   .operands                     operand bytes no instruction owns
//       600: 1 2 3
//   .messages                     the error dialog's message lines, in order
//       0: " Press: ESC - return"  (the index is optional; length=L as for texts)
//
// Texts are UTF-8 in quotes, converted to code page 437; "" inside quotes is one quote. Parts are
// joined with +: a number is one byte, N*"═" repeats a text, N*255 a byte:
//   "╒" + 69*"═" + "╗"        6*" " + 255 + "directory..."
//
// Layout: each instruction's operand bytes and texts follow those of the one before it without a
// gap, and an instruction that takes none carries the position where the next one's begin. Space
// that holds nothing gets its fill (0xFF instructions, 0xFD operands, empty texts of length 80,
// messages padded with 0xFE).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "install/script/script_image.h"

namespace scriptasm {

inline constexpr int kImageSize = script::ScriptImage::kSize;
using Image = std::array<uint8_t, kImageSize>;

// A finding about a source file: an assembler error, or a check's error or warning.
struct Diagnostic {
  enum class Severity { kError, kWarning, kNote };  // a note only tells, such as what is found
  Severity severity = Severity::kError;
  int line = 0;    // source line, from 1; 0 when it belongs to no line
  int column = 0;  // character on the line, from 1; 0 when it belongs to the whole line
  std::string text;
};

inline constexpr int kOperandBytes = script::ScriptImage::kOperandBytes;

struct Assembly {
  Image image{};
  // Every label of the source and the instruction position it names.
  std::map<std::string, int, std::less<>> labels;
  // The source line that wrote each instruction slot, text entry and message line; 0 for none.
  std::array<int, script::ScriptImage::kSlots> instructionLines{};
  std::array<int, script::ScriptImage::kTexts> textLines{};
  std::array<int, script::ScriptImage::kMessages> messageLines{};
  // Where on its line each of those begins: an instruction's mnemonic, a text, a message's text;
  // and the line and column of the source that gave each operand byte.
  std::array<int, script::ScriptImage::kSlots> instructionColumns{};
  std::array<int, script::ScriptImage::kTexts> textColumns{};
  std::array<int, script::ScriptImage::kMessages> messageColumns{};
  std::array<int, kOperandBytes> operandLines{};
  std::array<int, kOperandBytes> operandColumns{};
};

// Assembles script source. On failure returns nullopt and adds every error found to *errors (at
// most one a line; all lines are read).
std::optional<Assembly> Assemble(std::string_view source, std::vector<Diagnostic>* errors);
// The same, with the first error as one line: "LINE:COLUMN: what is wrong".
std::optional<Assembly> Assemble(std::string_view source, std::string* error);
std::optional<Image> AssembleScript(std::string_view source, std::string* error);

// The standard message table (the error dialog's texts and the viewer's prompts): the message
// area of an image of no instructions. A script's .messages lines replace only the lines they name.
const Image& StandardMessages();

// Prints any image as source that assembles back to the same bytes. Malformed images (operands
// past the area, unassigned opcodes, odd length bytes) are printed too, their odd parts as raw
// slots and entries.
std::string DisassembleScript(std::span<const uint8_t, kImageSize> image);

// A C++ source file holding the image as a constant array, returned by the function `qualifiedName`
// (such as "shipped::ShippedImage") declared in `header`.
std::string ImageAsCpp(std::span<const uint8_t, kImageSize> image, std::string_view qualifiedName,
                       std::string_view header, std::string_view sourceName);

}  // namespace scriptasm
