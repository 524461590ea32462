// The video adapter as the BIOS presents it: 80x25 text screen memory, the cursor of page 0, the
// video mode byte and the adapter class. Rows and columns here count from 0, as the BIOS does.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

enum class Adapter { kMda, kCga, kEga, kEgaOld, kVga, kVgaMono, kMcga, kPga };

// Parses a DOS_ADAPTER value (MDA, CGA, EGA, EGA-OLD, VGA, VGA-MONO, MCGA, PGA; any case).
std::optional<Adapter> ParseAdapter(std::string_view name);

class Video {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kBytes = kColumns * kRows * 2;
  static constexpr uint8_t kModeColour = 3;
  static constexpr uint8_t kModeMono = 7;

  Video();

  // Screen memory exactly as the adapter holds it: character, attribute, character, ...
  std::array<uint8_t, kBytes>& Memory() { return memory_; }
  const std::array<uint8_t, kBytes>& Memory() const { return memory_; }

  uint8_t CharAt(int row, int col) const { return memory_[Offset(row, col)]; }
  uint8_t AttrAt(int row, int col) const { return memory_[Offset(row, col) + 1]; }
  // Writes one cell without moving the cursor (BIOS 09h with a count of 1). Off-screen is ignored.
  void PutCell(int row, int col, uint8_t ch, uint8_t attr);

  // BIOS 06h: scrolls rows top..bottom (columns left..right) up by one, blanking the last row.
  void ScrollUp(int top, int bottom, int left, int right, uint8_t attr);

  // Cursor of page 0 (BIOS 02h/03h). Positions off the screen are refused.
  void SetCursor(int row, int col);
  int CursorRow() const { return cursorRow_; }
  int CursorCol() const { return cursorCol_; }

  // Cursor shape (BIOS 01h/03h): start scan line (bit 5 set hides the cursor) and end scan line.
  void SetCursorShape(uint8_t start, uint8_t end) {
    cursorStart_ = start;
    cursorEnd_ = end;
  }
  uint8_t CursorStart() const { return cursorStart_; }
  uint8_t CursorEnd() const { return cursorEnd_; }
  bool CursorHidden() const { return (cursorStart_ & 0x20) != 0; }

  // The mode byte of the BIOS data area (40h:49h): 3 colour text, 7 monochrome text.
  uint8_t mode = kModeColour;
  Adapter adapter = Adapter::kVga;

  static int Offset(int row, int col) { return (row * kColumns + col) * 2; }

 private:
  std::array<uint8_t, kBytes> memory_{};
  int cursorRow_ = 0;
  int cursorCol_ = 0;
  uint8_t cursorStart_ = 6;
  uint8_t cursorEnd_ = 7;
};

}  // namespace platform
