// The opcodes of the installation script: values, mnemonics and what each takes from the operand
// and text sequences. One table serves the interpreter, the assembler and the disassembler.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace script {

enum class Opcode : uint8_t {
  BACKDROP = 0x37,
  CLEARSCREEN = 0x38,
  RUN = 0x39,
  PAUSE = 0x3A,
  TOPLINE = 0x3B,
  BOTTOMLINE = 0x3C,
  PRINTAT = 0x3D,
  WAITKEY = 0x3E,
  OPENLOG = 0x3F,
  NEEDSPACE = 0x40,
  CHECKSPACE = 0x41,
  EDITFILE = 0x42,
  EDITTOP = 0x43,
  EDITDISABLE = 0x44,
  EDITBACKUP = 0x45,
  EDITBOTTOM = 0x46,
  EDITPREFIX = 0x47,
  EDITTARGET = 0x48,
  EDITPATH = 0x49,
  EDITEND = 0x4A,
  CALL = 0x4D,
  RETURN = 0x4E,
  IFKEY = 0x4F,
  REPAINT = 0x50,
  CHDIR = 0x51,
  NEEDDOS = 0x52,
  COLDBOOT = 0x53,
  WARMBOOT = 0x54,
  VIEWFILE = 0x55,
  BEEP = 0x56,
  FINDBOOT = 0x57,
  WRITEFILE = 0x58,
  WINDOW = 0x5A,
  CLOSEWINDOW = 0x5B,
  INPUT = 0x5C,
  COPYBLOCK = 0x5D,
  DISKLABEL = 0x5E,
  DESTDIR = 0x5F,
  STATUSAT = 0x60,
  COPYFILES = 0x64,
  EXTRACT = 0x65,
  COPYEND = 0x66,
  MENU = 0x68,
  MENUITEM = 0x69,
  MENUEND = 0x6A,
  SETVAR1 = 0x6E,
  SETVAR2 = 0x6F,
  SETVAR3 = 0x70,
  SHELL = 0x73,
  VIEWTEXTCOLORS = 0x74,
  VIEWPROMPTCOLORS = 0x75,
  END = 0xC7,
};

struct OpcodeInfo {
  Opcode opcode;
  std::string_view name;
  // Fetch order of the operands: 'b' one operand byte, 't' one text. WRITEFILE's "tb*" means the
  // byte is a count of further texts. CHECKSPACE's text is fetched only when bytes are required.
  std::string_view operands;
  // Inner instruction of a block (read by the block's handler; does nothing on its own).
  bool inner;
};

// The table entry of a value; nullopt for an unassigned value.
const OpcodeInfo* FindOpcode(uint8_t value);
const OpcodeInfo* FindOpcode(std::string_view name);

}  // namespace script
