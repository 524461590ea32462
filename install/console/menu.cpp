#include "install/console/menu.h"

#include <algorithm>

#include "install/console/windows.h"
#include "platform/bios/keys.h"

namespace console {
namespace {

void WriteLabel(ConsoleState& console, const MenuItem& item, uint8_t fg, uint8_t bg) {
  SetColour(console, fg, bg);
  WriteAt(console, item.box.column, item.box.row + item.box.height / 2, item.label);
}

void Highlight(ConsoleState& console, const MenuHeader& header, MenuItem& item) {
  CloseWindow(console, item.box);
  item.box.fillColour = header.highlightBackground;
  if (header.highlightFrameColour <= 15) {
    item.box.frameColour = header.highlightFrameColour;
    item.box.framed = true;
  }
  OpenWindow(console, item.box);
  WriteLabel(console, item, header.highlightForeground, header.highlightBackground);
}

void Unhighlight(ConsoleState& console, const MenuHeader& header, MenuItem& item) {
  CloseWindow(console, item.box);
  item.box.fillColour = header.background;
  item.box.framed = false;
  OpenWindow(console, item.box);
  WriteLabel(console, item, header.foreground, header.background);
}

// Every item's box at the header's place and size, plain.
void PlaceItems(const MenuHeader& header, std::vector<MenuItem>& items) {
  for (auto& item : items) {
    ResetWindow(item.box);
    item.box.column = static_cast<int8_t>(header.column);
    item.box.row = static_cast<int8_t>(header.row);
    item.box.width = static_cast<int8_t>(header.width);
    item.box.height = static_cast<int8_t>(header.height);
    item.box.fillColour = header.background;
    item.box.framed = false;
    item.box.shadow = false;
  }
}

// Each item opened with its label centred, and the next one placed after it: below it in a
// column (layout 1), else beside it in a row.
void ShowItems(ConsoleState& console, const MenuHeader& header, std::vector<MenuItem>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    MenuItem& item = items[i];
    OpenWindow(console, item.box);
    const int8_t pad = CentrePad(item.box.width, item.label);
    if (pad > 0) {
      const std::string blanks(static_cast<size_t>(pad), ' ');
      item.label = (blanks + item.label + blanks).substr(0, kTextLimit);
    }
    WriteLabel(console, item, header.foreground, header.background);
    if (i + 1 < items.size()) {
      WindowRecord& next = items[i + 1].box;
      if (header.layout == 1)
        next.row = static_cast<int8_t>(item.box.row + item.box.height + header.gap);
      else
        next.column = static_cast<int8_t>(item.box.column + item.box.width + header.gap);
    }
  }
}

// How far a key moves the bar: Up and Down in a column, Left and Right in a row; other keys,
// and every key in another layout, not at all.
int MoveOf(const MenuHeader& header, uint8_t code) {
  if (header.layout == 1) {
    if (code == platform::key::kUp) return -1;
    if (code == platform::key::kDown) return 1;
  } else if (header.layout == 0) {
    if (code == platform::key::kRight) return 1;
    if (code == platform::key::kLeft) return -1;
  }
  return 0;
}

}  // namespace

int LightBarMenu(ConsoleState& console, const MenuHeader& header, std::vector<MenuItem>& items) {
  const int count = static_cast<int>(items.size());
  if (count == 0) return 0;
  PlaceItems(header, items);
  ShowItems(console, header, items);

  int selection = 1;
  Highlight(console, header, items[0]);
  for (;;) {
    const int old = selection;
    uint8_t code = console.machine.keyboard.ReadKey();
    // Extended keys and plain characters are not told apart: only the code counts.
    if (code == 0) code = console.machine.keyboard.ReadKey();
    selection = std::clamp(selection + MoveOf(header, code), 1, count);
    if (selection != old) {
      Unhighlight(console, header, items[static_cast<size_t>(old - 1)]);
      Highlight(console, header, items[static_cast<size_t>(selection - 1)]);
    }
    if (code == platform::key::kEnter) break;
  }
  for (auto& item : items) CloseWindow(console, item.box);
  return selection;
}

}  // namespace console
