/*
 * Shows text windows over the screen and takes them off again by keeping a copy of the cells
 * beneath. Opening copies those cells into the window's record and then draws; closing writes them
 * back and drops the copy. Overlapping windows must close newest first, the order the stack
 * functions follow, or a copy would be written over a newer window.
 */
#include "install/console/windows.h"

#include <algorithm>
#include <cstring>

namespace console {
namespace {

using platform::Video;

// The part of one extent row that lies on the screen: byte offsets into the screen memory and into
// the region. Cells off the screen are neither saved nor put back, so a window placed partly off
// the screen cannot reach outside the screen memory.
struct RowSpan {
  size_t screenOffset = 0;
  size_t regionOffset = 0;
  size_t bytes = 0;
};

bool SpanOf(const Rect& extent, int i, RowSpan* span) {
  const int row = extent.top + i;
  if (row < 1 || row > Video::kRows) return false;
  const int first = std::max(extent.left, 1);
  const int last = std::min(extent.Right(), Video::kColumns);
  if (first > last) return false;
  span->screenOffset = static_cast<size_t>((row - 1) * 160 + (first - 1) * 2);
  // With an extent starting at column -1, first is 1, so the copy begins 4 bytes into the region's
  // row and the two hidden cells stay zero.
  span->regionOffset = static_cast<size_t>(i * extent.columns * 2 + (first - extent.left) * 2);
  span->bytes = static_cast<size_t>((last - first + 1) * 2);
  return true;
}

}  // namespace

void OpenWindow(ConsoleState& console, WindowRecord& window) {
  const Rect extent = WindowExtent(window);
  SavedRegion region;
  if (extent.columns > 0 && extent.rows > 0) {
    region.cells.assign(static_cast<size_t>(extent.rows * extent.columns * 2), 0);
    const auto& memory = console.machine.video.Memory();
    for (int i = 0; i < extent.rows; ++i) {
      RowSpan span;
      if (SpanOf(extent, i, &span))
        std::memcpy(region.cells.data() + span.regionOffset, memory.data() + span.screenOffset,
                    span.bytes);
    }
  }
  // Stored before drawing, or the copy would hold the window itself.
  window.savedRegion = std::move(region);
  DrawWindow(console, window);
}

void CloseWindow(ConsoleState& console, WindowRecord& window) {
  if (!window.savedRegion) return;
  const Rect extent = WindowExtent(window);
  auto& memory = console.machine.video.Memory();
  const auto& cells = window.savedRegion->cells;
  // The extent is worked out anew, so if its size changed while open, nothing is copied back: the
  // offsets could run past the saved cells.
  if (cells.size() == static_cast<size_t>(std::max(extent.rows * extent.columns * 2, 0))) {
    for (int i = 0; i < extent.rows; ++i) {
      RowSpan span;
      if (SpanOf(extent, i, &span))
        std::memcpy(memory.data() + span.screenOffset, cells.data() + span.regionOffset,
                    span.bytes);
    }
  }
  window.savedRegion.reset();
}

void PushWindow(ConsoleState& console, WindowStack& stack, const WindowValues& values) {
  // A push onto a full stack is dropped silently, so a matching CloseTopWindow would close the
  // window before it.
  if (stack.windowCount >= WindowStack::kSlots) return;
  ++stack.windowCount;
  WindowRecord& w = stack.Top();
  static_cast<WindowValues&>(w) = values;
  w.title = values.title.substr(0, kTextLimit);
  w.footer = values.footer.substr(0, kTextLimit);
  OpenWindow(console, w);
}

void CloseTopWindow(ConsoleState& console, WindowStack& stack) {
  if (stack.windowCount <= 0) return;
  CloseWindow(console, stack.Top());
  --stack.windowCount;
}

void CloseAllWindows(ConsoleState& console, WindowStack& stack) {
  while (stack.windowCount > 0) CloseTopWindow(console, stack);
}

}  // namespace console
