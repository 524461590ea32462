/*
 * Parses a compact table of operand strings into one form per opcode, and converts a few words to
 * operand bytes and back. The first lookup builds an array indexed by opcode value, which is not
 * changed afterwards. A lookup by mnemonic finds the opcode first and then goes through the same
 * array, so both lookups give the same pointer for one opcode.
 */
#include "tools/scriptasm/operand_forms.h"

#include <array>
#include <memory>
#include <string>

#include "platform/bios/keys.h"

namespace scriptasm {
namespace {

using script::Opcode;

struct Entry {
  Opcode opcode;
  // "name:kind ..." with kind b byte, k key, f flag, w target, m menu target, d digits, t text,
  // l lines.
  std::string_view forms;
};

// The parsed operand names are views into these literals. The parser relies on exactly one space
// between operands and on a kind letter right after each colon.
constexpr Entry kEntries[] = {
    {Opcode::BACKDROP, "pattern:t fg:b bg:b"},
    {Opcode::CLEARSCREEN, ""},
    {Opcode::RUN, "command:t"},
    {Opcode::PAUSE, "seconds:b"},
    {Opcode::TOPLINE, "fg:b bg:b text:t"},
    {Opcode::BOTTOMLINE, "fg:b bg:b text:t"},
    {Opcode::PRINTAT, "col:b row:b fg:b bg:b text:t"},
    {Opcode::WAITKEY, "key1:k key2:k key3:k key4:k"},
    {Opcode::OPENLOG, "file:t"},
    {Opcode::NEEDSPACE, "bytes:d"},
    {Opcode::CHECKSPACE, "drive:t"},
    {Opcode::EDITFILE, ""},
    {Opcode::EDITTOP, "line:t"},
    {Opcode::EDITDISABLE, "pattern:t"},
    {Opcode::EDITBACKUP, "file:t"},
    {Opcode::EDITBOTTOM, "line:t"},
    {Opcode::EDITPREFIX, "prefix:t"},
    {Opcode::EDITTARGET, "file:t"},
    {Opcode::EDITPATH, "dir:t"},
    {Opcode::EDITEND, ""},
    {Opcode::CALL, "target:w"},
    {Opcode::RETURN, ""},
    {Opcode::IFKEY, "key:k target:w"},
    {Opcode::REPAINT, ""},
    {Opcode::CHDIR, "dir:t"},
    {Opcode::NEEDDOS, "major:b minor:b"},
    {Opcode::COLDBOOT, ""},
    {Opcode::WARMBOOT, ""},
    {Opcode::VIEWFILE, "file:t"},
    {Opcode::BEEP, "tone:b"},
    {Opcode::FINDBOOT, ""},
    {Opcode::WRITEFILE, "file:t lines:l"},
    {Opcode::WINDOW,
     "col:b row:b width:b height:b fill:b frame:b framed:f shadow:f title:t footer:t"},
    {Opcode::CLOSEWINDOW, ""},
    {Opcode::INPUT, "col:b row:b width:b fg:b bg:b default:t"},
    {Opcode::COPYBLOCK, ""},
    {Opcode::DISKLABEL, "label:t"},
    {Opcode::DESTDIR, "dir:t"},
    {Opcode::STATUSAT, "col:b row:b fg:b bg:b"},
    {Opcode::COPYFILES, "files:t"},
    {Opcode::EXTRACT, "archive:t"},
    {Opcode::COPYEND, ""},
    {Opcode::MENU, "col:b row:b width:b height:b hifg:b hibg:b fg:b bg:b gap:b layout:b hiframe:b"},
    {Opcode::MENUITEM, "label:t result:t target:m"},
    {Opcode::MENUEND, ""},
    {Opcode::SETVAR1, "value:t"},
    {Opcode::SETVAR2, "value:t"},
    {Opcode::SETVAR3, "value:t"},
    {Opcode::SHELL, "command:t"},
    {Opcode::VIEWTEXTCOLORS, "fg:b bg:b"},
    {Opcode::VIEWPROMPTCOLORS, "fg:b bg:b"},
    {Opcode::END, ""},
};

struct ValueName {
  OperandKind kind;
  std::string_view word;
  uint8_t value;
};

constexpr ValueName kValueNames[] = {
    {OperandKind::kKey, "ENTER", platform::key::kEnter},
    {OperandKind::kKey, "ESC", platform::key::kEsc},
    {OperandKind::kFlag, "yes", 1},
    {OperandKind::kFlag, "no", 0},
};

// The letter b has no case of its own: it takes the default, as would any letter not listed.
OperandKind KindOf(char c) {
  switch (c) {
    case 'k':
      return OperandKind::kKey;
    case 'f':
      return OperandKind::kFlag;
    case 'w':
      return OperandKind::kTarget;
    case 'm':
      return OperandKind::kMenuTarget;
    case 'd':
      return OperandKind::kDigits;
    case 't':
      return OperandKind::kText;
    case 'l':
      return OperandKind::kLines;
    default:
      return OperandKind::kByte;
  }
}

struct Forms {
  // Indexed by opcode value; null marks a value without an entry. With 256 places no uint8_t can
  // fall outside.
  std::array<std::unique_ptr<InstructionForm>, 256> byValue;
  Forms() {
    for (const Entry& entry : kEntries) {
      auto form = std::make_unique<InstructionForm>();
      form->info = script::FindOpcode(static_cast<uint8_t>(entry.opcode));
      std::string_view rest = entry.forms;
      while (!rest.empty()) {
        // For "fg:b bg:b" the space is at 4, so the word is "fg:b", split at its colon into the
        // name "fg" and the letter b. In the next round find gives npos, substr takes all of
        // "bg:b", and the emptied rest ends the loop.
        size_t end = rest.find(' ');
        std::string_view word = rest.substr(0, end);
        size_t colon = word.find(':');
        form->operands.push_back({word.substr(0, colon), KindOf(word[colon + 1])});
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      }
      byValue[static_cast<uint8_t>(entry.opcode)] = std::move(form);
    }
  }
};

// A function-local static is built once, on the first call, even when threads race for it.
const Forms& AllForms() {
  static const Forms forms;
  return forms;
}

}  // namespace

const InstructionForm* FormOf(uint8_t opcode) {
  return AllForms().byValue[opcode].get();
}

const InstructionForm* FormOf(std::string_view mnemonic) {
  const script::OpcodeInfo* info = script::FindOpcode(mnemonic);
  return info ? FormOf(static_cast<uint8_t>(info->opcode)) : nullptr;
}

// A text gives 0 because it takes no operand bytes. Bytes, keys, flags and the count of kLines
// share the default of 1.
int ByteCount(OperandKind kind) {
  switch (kind) {
    case OperandKind::kTarget:
    case OperandKind::kMenuTarget:
      return 2;
    case OperandKind::kDigits:
      return kDigitBytes;
    case OperandKind::kText:
      return 0;
    default:
      return 1;
  }
}

// The kind is part of the match and case matters: ENTER given for a flag finds nothing, nor does
// "enter" for a key.
std::optional<uint8_t> ValueOfName(OperandKind kind, std::string_view word) {
  for (const ValueName& name : kValueNames)
    if (name.kind == kind && name.word == word) return name.value;
  return std::nullopt;
}

// A flag of 2, for example, has no word and gives an empty view.
std::string_view NameOfValue(OperandKind kind, uint8_t value) {
  for (const ValueName& name : kValueNames)
    if (name.kind == kind && name.value == value) return name.word;
  return {};
}

}  // namespace scriptasm
