/*
 * Shows the DOS codes of pressed keys on the emulated console, one line a key, until Esc is
 * pressed twice in a row. The loop reads a byte from the keyboard: a nonzero one is a plain key
 * and is named by CharName, while zero announces an extended key, whose scan code is the next byte
 * and goes to ExtendedName. Title and headings are drawn first, above the text window the key
 * lines go to.
 */
#include "platform/keycodes/keycodes.h"

#include <cstdio>

namespace platform {
namespace {

const char* ExtendedName(uint8_t scan) {
  switch (scan) {
    case key::kHome:
      return "Home";
    case key::kUp:
      return "Up";
    case key::kPgUp:
      return "PgUp";
    case key::kLeft:
      return "Left";
    case key::kRight:
      return "Right";
    case key::kEnd:
      return "End";
    case key::kDown:
      return "Down";
    case key::kPgDn:
      return "PgDn";
    case key::kIns:
      return "Ins";
    case key::kDel:
      return "Del";
    case 15:
      return "Shift-Tab";
    case 76:
      return "Centre";
    case 133:
      return "F11";
    case 134:
      return "F12";
    default:
      break;
  }
  // Shared by the calls that build a name, so the result must be used before the next one; the key
  // loop formats it into its line at once.
  static char name[16];
  if (scan >= key::kF1 && scan <= key::kF10) {
    std::snprintf(name, sizeof name, "F%d", scan - key::kF1 + 1);
    return name;
  }
  // Scan 84 gives Shift-F1 and 93 gives Shift-F10.
  if (scan >= 84 && scan <= 93) {
    std::snprintf(name, sizeof name, "Shift-F%d", scan - 84 + 1);
    return name;
  }
  if (scan >= 94 && scan <= 103) {
    std::snprintf(name, sizeof name, "Ctrl-F%d", scan - 94 + 1);
    return name;
  }
  return "";
}

// What the line after the codes says about a plain key: its name, or the character itself.
std::string CharName(uint8_t ch) {
  switch (ch) {
    case key::kEnter:
      return "Enter";
    case key::kBackspace:
      return "Backspace";
    case key::kTab:
      return "Tab";
    case key::kEsc:
      return "Esc";
    default:
      break;
  }
  // Control codes with names of their own have returned by now; the others count up from '@', so 3
  // gives Ctrl-C.
  if (ch < 32) return std::string("Ctrl-") + static_cast<char>('@' + ch);
  return std::string("'") + static_cast<char>(ch) + "'";
}

}  // namespace

int RunKeycodes(Machine& machine, const std::vector<std::string>&) {
  Console& con = machine.console;
  const bool mono = machine.video.mode == Video::kModeMono;
  con.attribute = 0x07;
  con.ClearScreen();
  con.attribute = mono ? 0x70 : 0x1F;
  std::string title = " keycodes: the DOS codes of each key you press. Esc twice ends.";
  title.resize(Video::kColumns, ' ');
  // The whole row, the last cell included, without scrolling the screen.
  con.GotoXY(1, 1);
  con.Write(title.substr(0, Video::kColumns - 1));
  // PutCell counts from 0, where GotoXY counts from 1.
  machine.video.PutCell(0, Video::kColumns - 1, ' ', con.attribute);
  con.attribute = 0x07;
  con.GotoXY(1, 2);
  con.Write(" codes    key");
  con.SetTextWindow(3, Video::kRows);
  bool escBefore = false;
  for (;;) {
    const uint8_t first = machine.keyboard.ReadKey();
    char line[64];
    if (first == 0) {
      const uint8_t scan = machine.keyboard.ReadKey();
      std::snprintf(line, sizeof line, "%4d %3d   %s", first, scan, ExtendedName(scan));
    } else {
      std::snprintf(line, sizeof line, "%4d       %s", first, CharName(first).c_str());
    }
    std::string text = line;
    const bool esc = first == key::kEsc;
    if (esc && !escBefore) text += " (Esc once more ends)";
    con.Write(text);
    con.NewLine();
    if (esc && escBefore) break;
    // Another key in between clears this, so the two Escs must be consecutive.
    escBefore = esc;
  }
  con.Write("Ended.");
  return 0;
}

}  // namespace platform
