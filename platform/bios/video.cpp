/*
 * Keeps the text screen as pairs of bytes, character then attribute, together with the cursor.
 * Rows and columns count from 0, and a call that reaches outside the screen does nothing, so
 * callers may pass positions unchecked.
 */
#include "platform/bios/video.h"

#include <cstring>
#include <string>

#include "platform/bios/ascii.h"

namespace platform {

// The whole name must match, in either case: "vga-mono" is found, "VGA2" gives nullopt.
std::optional<Adapter> ParseAdapter(std::string_view name) {
  const std::string upper = AsciiUpper(name);
  static constexpr std::pair<std::string_view, Adapter> kNames[] = {
      {"MDA", Adapter::kMda},        {"CGA", Adapter::kCga}, {"EGA", Adapter::kEga},
      {"EGA-OLD", Adapter::kEgaOld}, {"VGA", Adapter::kVga}, {"VGA-MONO", Adapter::kVgaMono},
      {"MCGA", Adapter::kMcga},      {"PGA", Adapter::kPga}};
  for (const auto& [n, a] : kNames)
    if (upper == n) return a;
  return std::nullopt;
}

Video::Video() {
  for (int i = 0; i < kBytes; i += 2) {
    memory_[i] = ' ';
    memory_[i + 1] = 0x07;
  }
}

void Video::PutCell(int row, int col, uint8_t ch, uint8_t attr) {
  if (row < 0 || row >= kRows || col < 0 || col >= kColumns) return;
  memory_[Offset(row, col)] = ch;
  memory_[Offset(row, col) + 1] = attr;
}

void Video::ScrollUp(int top, int bottom, int left, int right, uint8_t attr) {
  // A rectangle partly outside is refused whole, not clipped.
  if (top < 0 || bottom >= kRows || left < 0 || right >= kColumns || top > bottom || left > right)
    return;
  const size_t bytes = static_cast<size_t>(right - left + 1) * 2;
  // Rows go from the top down, so each is copied before it is overwritten. A rectangle of one row
  // skips this and is just blanked.
  for (int r = top; r < bottom; ++r)
    std::memmove(&memory_[Offset(r, left)], &memory_[Offset(r + 1, left)], bytes);
  for (int c = left; c <= right; ++c) PutCell(bottom, c, ' ', attr);
}

void Video::SetCursor(int row, int col) {
  if (row < 0 || row >= kRows || col < 0 || col >= kColumns) return;
  cursorRow_ = row;
  cursorCol_ = col;
}

}  // namespace platform
