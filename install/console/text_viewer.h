// The text-file viewer: a file shown full-screen, 24 lines a page with a prompt row below, paged
// with PgUp and PgDn, searched with F4 and sent to a printer or serial port with F8. The file is
// never held in memory: each page, search and print reads it afresh from its start.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "install/console/line_editor.h"
#include "install/console/screen.h"

namespace console {

struct ViewerColours {
  uint8_t textForeground = 7;  // the text rows
  uint8_t textBackground = 0;
  uint8_t promptForeground = 0;  // the prompt row, the cleared screen and search hits
  uint8_t promptBackground = 7;
};

// What the viewer takes from the installer around it.
struct ViewerContext {
  ConsoleState& console;
  ViewerColours colours;
  EditField& editField;  // the shared field; the search prompt sets it up for its entry
  // Message table line by index; lines 0 to 6 are the viewer's prompts.
  std::function<std::string(int index)> messageLine;
  // Shows a numbered error (2 for a file that cannot be opened, 160 for the printer) and tells
  // whether the user asked to try again (false: quit).
  std::function<bool(int16_t error, std::string_view name)> askRetry;
  // Told the key that ended the search entry (13 or 27), as every line entry reports it.
  std::function<void(uint8_t key)> editorEnded;
};

enum class ViewerRowKind { kText, kPagePrompt, kPrinterPrompt, kSearchPrompt, kResultsPrompt };

// Writes one row of the viewer screen: a text row (1..24, at most 80 characters) or one of the
// prompts, always on row 25. Page and pages feed the page prompt and its counter.
void ViewerLine(ViewerContext& viewer, int row, int page, int pages, std::string_view text,
                ViewerRowKind kind);

// Shows the file (a DOS path, opened read-only) until the user leaves with ESC; the last page stays
// on the screen. A file that cannot be opened is reported as kDosFileNotFound with its name, and
// retried while the user asks to.
void TextViewer(ViewerContext& viewer, std::string_view fileName);

}  // namespace console
