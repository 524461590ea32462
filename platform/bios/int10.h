// A software interrupt issued with register records, as DOS compilers' Intr does: the registers are
// loaded from one record and stored back into the other. Interrupt 10h is answered by the video
// BIOS of the adapter the machine has (Video::adapter); other interrupts leave the registers alone.
#pragma once

#include <cstdint>

#include "platform/bios/video.h"

namespace platform {

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0;

  uint8_t al() const { return ax & 0xFF; }
  uint8_t ah() const { return ax >> 8; }
  uint8_t bl() const { return bx & 0xFF; }
  uint8_t bh() const { return bx >> 8; }
  uint8_t cl() const { return cx & 0xFF; }
  uint8_t ch() const { return cx >> 8; }
  uint8_t dl() const { return dx & 0xFF; }
  uint8_t dh() const { return dx >> 8; }
  static uint16_t Pair(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }
};

// Video BIOS functions answered: 01h set cursor shape, 02h set cursor position, 03h read cursor,
// 08h read character and attribute, 09h write character and attribute, 0Fh read video mode,
// 12h/BL=10h EGA information (EGA and VGA classes), 1Ah/AL=00h read display combination (EGA,
// VGA, VGA-MONO, MCGA, PGA). A function the adapter's BIOS lacks returns the registers unchanged.
void Intr(uint8_t interrupt, const Registers& in, Registers& out, Video& video);

}  // namespace platform
