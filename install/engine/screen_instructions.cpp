/*
 * Carries out the script instructions that paint the screen, open windows, take input, show files
 * and offer menus. Operands and texts are fetched through cursors kept in the engine, so the order
 * of the fetches is the instruction's format and must not change. What later instructions depend
 * on stays in the engine: the colours and taken lines in its console, the open windows in its
 * stack, and the last key, input and choice in its state. Menu is the one that also moves the
 * instruction position and the call stack.
 */
#include "install/engine/screen_instructions.h"

#include <algorithm>
#include <vector>

#include "install/console/line_editor.h"
#include "install/console/menu.h"
#include "install/console/text_viewer.h"
#include "install/engine/texts.h"
#include "install/script/opcodes.h"
#include "platform/bios/keys.h"

namespace engine {

using script::HasTarget;
using script::Opcode;
using script::PositionOf;
using script::ScriptImage;

using console::SetColour;
using console::WriteAt;

namespace {

// The colour the instruction's next two operands name, foreground then background, is set.
void SetColourFromOperands(Engine& e) {
  // Two statements fix the order; as arguments of one call the fetches could run in either order
  // and swap the colours.
  const uint8_t fg = FetchOperand(e);
  const uint8_t bg = FetchOperand(e);
  SetColour(e.console, fg, bg);
}

}  // namespace

void Backdrop(Engine& e) {
  std::string line = FetchText(e);
  line.resize(std::min(line.size(), size_t{console::kTextLimit}));
  e.console.backdropLine = std::move(line);
  // A taken line is left out when the backdrop is repainted, so both are released for the new
  // backdrop to cover all rows.
  e.console.topLineTaken = false;
  e.console.bottomLineTaken = false;
  e.console.backdropForeground = FetchOperand(e);
  e.console.backdropBackground = FetchOperand(e);
  // Closing a window puts back what it covered, so this must come before the painting or old cells
  // would land on the new backdrop.
  console::CloseAllWindows(e.console, e.windows);
  console::PaintBackdrop(e.console);
  e.state.backdropShown = true;
}

// The backdrop's line and colours and backdropShown are kept, so a later REPAINT can bring it
// back, now over the whole screen.
void ClearScreen(Engine& e) {
  console::CloseAllWindows(e.console, e.windows);
  SetColour(e.console, 7, 0);
  e.machine.console.ClearScreen();
  e.console.topLineTaken = false;
  e.console.bottomLineTaken = false;
}

void Repaint(Engine& e) {
  // Without a backdrop the windows stay open too.
  if (!e.state.backdropShown) return;
  console::CloseAllWindows(e.console, e.windows);
  console::PaintBackdrop(e.console);
}

void TopLine(Engine& e) {
  e.console.topLineTaken = true;
  SetColourFromOperands(e);
  // Blanks the row in the new colours first, so a shorter text leaves nothing of the old line.
  WriteAt(e.console, 1, 1, std::string(80, ' '));
  WriteAt(e.console, 1, 1, FetchText(e));
}

void BottomLine(Engine& e) {
  e.console.bottomLineTaken = true;
  SetColourFromOperands(e);
  WriteAt(e.console, 1, 25, std::string(79, ' '));
  // The last cell goes through the BIOS, so that the screen does not scroll.
  console::PutBottomRightCell(e.console, ' ', 79, 25);
  // Cut to 79 characters, so column 80 keeps the blank just put there.
  WriteAt(e.console, 1, 25, FetchText(e).substr(0, 79));
}

void PrintAt(Engine& e) {
  const uint8_t column = FetchOperand(e);
  const uint8_t row = FetchOperand(e);
  // A position off the screen leaves the cursor where it was, and the text continues from there.
  e.machine.console.GotoXY(column, row);
  SetColourFromOperands(e);
  e.machine.console.Write(FetchText(e));
}

void Window(Engine& e) {
  // With every slot in use the instruction is ignored, its operands unread.
  if (e.windows.windowCount >= console::WindowStack::kSlots) return;
  console::WindowValues v;
  v.column = static_cast<int8_t>(FetchOperand(e));
  v.row = static_cast<int8_t>(FetchOperand(e));
  v.width = static_cast<int8_t>(FetchOperand(e));
  v.height = static_cast<int8_t>(FetchOperand(e));
  v.fillColour = FetchOperand(e);
  v.frameColour = FetchOperand(e);
  // Only 1 means yes; any other value counts as no.
  v.framed = FetchOperand(e) == 1;
  v.shadow = FetchOperand(e) == 1;
  v.title = FetchText(e);
  v.footer = FetchText(e);
  console::PushWindow(e.console, e.windows, v);
}

void CloseWindow(Engine& e) {
  console::CloseTopWindow(e.console, e.windows);
}

void Input(Engine& e) {
  // A reference into the state: the edited field outlives the instruction, and ViewFile hands the
  // same one to the viewer.
  EditField& field = e.state.editField;
  field.column = static_cast<int8_t>(FetchOperand(e));
  field.row = static_cast<int8_t>(FetchOperand(e));
  field.width = static_cast<int8_t>(FetchOperand(e));
  field.foreground = FetchOperand(e);
  field.background = FetchOperand(e);
  field.text = FetchText(e);
  const uint8_t key = console::LineEditor(e.console, field);
  e.state.lastKey = key;
  // The key is already stored for the script to test, but without Enter the previous input result
  // stays.
  if (key != platform::key::kEnter) return;
  std::string result = field.text;
  result.erase(result.find_last_not_of(' ') + 1);  // npos + 1: all blank becomes empty
  e.state.variables.inputResult = std::move(result);
}

void ViewFile(Engine& e) {
  const std::string name = FetchText(e);
  console::ViewerContext viewer{
      e.console,
      {e.state.viewerTextColours.foreground, e.state.viewerTextColours.background,
       e.state.viewerPromptColours.foreground, e.state.viewerPromptColours.background},
      e.state.editField,
      [&e](int index) { return e.errors.Message(index); },
      [&e](int16_t error, std::string_view subject) {
        return e.errors.Show(error, subject) == console::ChoiceRetry;
      },
      [&e](uint8_t key) { e.state.lastKey = key; },
  };
  console::TextViewer(viewer, name);
  console::CloseAllWindows(e.console, e.windows);
}

void Beep(Engine& e) {
  // The operand counts tens of hertz: 44 sounds 440.
  e.machine.Tone(FetchOperand(e) * 10, 300);
}

void Pause(Engine& e) {
  // The operand is in seconds.
  e.machine.Delay(FetchOperand(e) * 1000);
}

void ViewTextColors(Engine& e) {
  e.state.viewerTextColours.foreground = FetchOperand(e);
  e.state.viewerTextColours.background = FetchOperand(e);
}

void ViewPromptColors(Engine& e) {
  e.state.viewerPromptColours.foreground = FetchOperand(e);
  e.state.viewerPromptColours.background = FetchOperand(e);
}

void Menu(Engine& e) {
  const int menuPosition = e.state.instructionPosition;
  console::MenuHeader h;
  // The operands are stored in the order of this list, one byte each.
  for (uint8_t* field :
       {&h.column, &h.row, &h.width, &h.height, &h.highlightForeground, &h.highlightBackground,
        &h.foreground, &h.background, &h.gap, &h.layout, &h.highlightFrameColour})
    *field = FetchOperand(e);

  std::vector<console::MenuItem> items;
  for (;;) {
    // Past the last slot nothing is a MENUITEM, and the position left there ends the run.
    const int next = e.state.instructionPosition + ScriptImage::kSlotBytes;
    // The first instruction that is not a MENUITEM has been entered by this test and is thereby
    // used up: the script resumes in the slot after it.
    if (EnterInstruction(e, next).opcode != static_cast<uint8_t>(Opcode::MENUITEM)) break;
    if (static_cast<int>(items.size()) == console::kMenuItemLimit)
      StopDamagedScript(e, "the menu at " + std::to_string(menuPosition) + " has more than " +
                               std::to_string(console::kMenuItemLimit) + " items");
    console::MenuItem item;
    item.label = FetchText(e);
    item.result = FetchText(e);
    const uint8_t high = FetchOperand(e);
    const uint8_t low = FetchOperand(e);
    item.target = HasTarget(high) ? PositionOf(high, low) : -1;
    items.push_back(std::move(item));
  }
  // A menu without items offers nothing to choose; the script goes on after it.
  if (items.empty()) return;

  // The choice counts from 1.
  const int chosen = console::LightBarMenu(e.console, h, items);
  const console::MenuItem& item = items[static_cast<size_t>(chosen - 1)];
  e.state.lastKey = 13;
  e.state.variables.choiceResult = item.result;
  if (item.target != -1) {
    // Unlike CALL, a menu choice on a full stack replaces the top slot.
    e.state.callDepth = std::min(e.state.callDepth + 1, InterpreterState::kCallSlots);
    // Slots are used from 1 on. The saved position is that of the instruction that ended the
    // items, so RETURN resumes after it.
    e.state.callStack[static_cast<size_t>(e.state.callDepth)] = e.state.instructionPosition;
    // The interpreter steps one slot on after each instruction: for target 200 the position is set
    // to 196.
    e.state.instructionPosition = item.target - ScriptImage::kSlotBytes;
  }
}

}  // namespace engine
