#include "install/script/opcodes.h"

#include <array>

namespace script {
namespace {

constexpr OpcodeInfo kTable[] = {
    {Opcode::BACKDROP, "BACKDROP", "tbb", false},
    {Opcode::CLEARSCREEN, "CLEARSCREEN", "", false},
    {Opcode::RUN, "RUN", "t", false},
    {Opcode::PAUSE, "PAUSE", "b", false},
    {Opcode::TOPLINE, "TOPLINE", "bbt", false},
    {Opcode::BOTTOMLINE, "BOTTOMLINE", "bbt", false},
    {Opcode::PRINTAT, "PRINTAT", "bbbbt", false},
    {Opcode::WAITKEY, "WAITKEY", "bbbb", false},
    {Opcode::OPENLOG, "OPENLOG", "t", false},
    {Opcode::NEEDSPACE, "NEEDSPACE", "bbbbbbbb", false},
    {Opcode::CHECKSPACE, "CHECKSPACE", "t", false},
    {Opcode::EDITFILE, "EDITFILE", "", false},
    {Opcode::EDITTOP, "EDITTOP", "t", true},
    {Opcode::EDITDISABLE, "EDITDISABLE", "t", true},
    {Opcode::EDITBACKUP, "EDITBACKUP", "t", true},
    {Opcode::EDITBOTTOM, "EDITBOTTOM", "t", true},
    {Opcode::EDITPREFIX, "EDITPREFIX", "t", true},
    {Opcode::EDITTARGET, "EDITTARGET", "t", true},
    {Opcode::EDITPATH, "EDITPATH", "t", true},
    {Opcode::EDITEND, "EDITEND", "", true},
    {Opcode::CALL, "CALL", "bb", false},
    {Opcode::RETURN, "RETURN", "", false},
    {Opcode::IFKEY, "IFKEY", "bbb", false},
    {Opcode::REPAINT, "REPAINT", "", false},
    {Opcode::CHDIR, "CHDIR", "t", false},
    {Opcode::NEEDDOS, "NEEDDOS", "bb", false},
    {Opcode::COLDBOOT, "COLDBOOT", "", false},
    {Opcode::WARMBOOT, "WARMBOOT", "", false},
    {Opcode::VIEWFILE, "VIEWFILE", "t", false},
    {Opcode::BEEP, "BEEP", "b", false},
    {Opcode::FINDBOOT, "FINDBOOT", "", false},
    {Opcode::WRITEFILE, "WRITEFILE", "tb*", false},
    {Opcode::WINDOW, "WINDOW", "bbbbbbbbtt", false},
    {Opcode::CLOSEWINDOW, "CLOSEWINDOW", "", false},
    {Opcode::INPUT, "INPUT", "bbbbbt", false},
    {Opcode::COPYBLOCK, "COPYBLOCK", "", false},
    {Opcode::DISKLABEL, "DISKLABEL", "t", true},
    {Opcode::DESTDIR, "DESTDIR", "t", true},
    {Opcode::STATUSAT, "STATUSAT", "bbbb", true},
    {Opcode::COPYFILES, "COPYFILES", "t", true},
    {Opcode::EXTRACT, "EXTRACT", "t", true},
    {Opcode::COPYEND, "COPYEND", "", true},
    {Opcode::MENU, "MENU", "bbbbbbbbbbb", false},
    {Opcode::MENUITEM, "MENUITEM", "ttbb", true},
    {Opcode::MENUEND, "MENUEND", "", true},
    {Opcode::SETVAR1, "SETVAR1", "t", false},
    {Opcode::SETVAR2, "SETVAR2", "t", false},
    {Opcode::SETVAR3, "SETVAR3", "t", false},
    {Opcode::SHELL, "SHELL", "t", false},
    {Opcode::VIEWTEXTCOLORS, "VIEWTEXTCOLORS", "bb", false},
    {Opcode::VIEWPROMPTCOLORS, "VIEWPROMPTCOLORS", "bb", false},
    {Opcode::END, "END", "", false},
};

struct ByValue {
  std::array<const OpcodeInfo*, 256> slots{};
  constexpr ByValue() {
    for (const auto& info : kTable) slots[static_cast<uint8_t>(info.opcode)] = &info;
  }
};
constexpr ByValue kByValue;

}  // namespace

const OpcodeInfo* FindOpcode(uint8_t value) {
  return kByValue.slots[value];
}

const OpcodeInfo* FindOpcode(std::string_view name) {
  for (const auto& info : kTable)
    if (info.name == name) return &info;
  return nullptr;
}

}  // namespace script
