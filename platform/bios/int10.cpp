/*
 * Answers interrupt 10h from the state of a Video, in the way the BIOS of its adapter would. Intr
 * copies the input registers to the output, then VideoBios picks the function by AH and overwrites
 * just the registers that function returns. A function or adapter without an answer therefore
 * needs no code of its own: returning early leaves the registers as they came. Rows and columns
 * count from 0 here, as in Video.
 */
#include "platform/bios/int10.h"

namespace platform {
namespace {

// An EGA drives either kind of display, so the video mode tells which; the two VGA kinds are
// separate adapters.
bool Monochrome(const Video& video) {
  return video.mode == Video::kModeMono;
}

// Display combination codes of function 1Ah.
constexpr uint8_t kCodeEgaColour = 0x04, kCodeEgaMono = 0x05, kCodePga = 0x06, kCodeVgaMono = 0x07,
                  kCodeVgaColour = 0x08, kCodeMcgaColour = 0x0C;

void ReadDisplayCombination(const Registers& in, Registers& out, const Video& video) {
  uint8_t active = 0;
  switch (video.adapter) {
    case Adapter::kEga:
      active = Monochrome(video) ? kCodeEgaMono : kCodeEgaColour;
      break;
    case Adapter::kVga:
      active = kCodeVgaColour;
      break;
    case Adapter::kVgaMono:
      active = kCodeVgaMono;
      break;
    case Adapter::kMcga:
      active = kCodeMcgaColour;
      break;
    case Adapter::kPga:
      active = kCodePga;
      break;
    case Adapter::kMda:
    case Adapter::kCga:
    case Adapter::kEgaOld:
      return;  // BIOS lacks 1Ah
  }
  // 1Ah in AL tells the caller that the function exists; where it is lacking, AL keeps the 00h of
  // the request.
  out.ax = Registers::Pair(in.ah(), 0x1A);
  out.bx = Registers::Pair(0x00, active);  // no alternate display
}

// Callers pass BL = 10h and take a changed BL as the sign of an EGA or VGA. In a colour mode BX
// comes back as 0003h, in the monochrome mode as 0103h.
void ReadEgaInformation(Registers& out, const Video& video) {
  switch (video.adapter) {
    case Adapter::kEga:
    case Adapter::kEgaOld:
    case Adapter::kVga:
    case Adapter::kVgaMono:
      break;
    default:
      return;  // no EGA BIOS: BL stays 10h
  }
  // BH 0 colour / 1 mono, BL 3 for 256K of memory; CH feature bits, CL switch settings.
  out.bx = Registers::Pair(Monochrome(video) ? 1 : 0, 3);
  out.cx = Registers::Pair(0, Monochrome(video) ? 0x0B : 0x09);
}

void VideoBios(const Registers& in, Registers& out, Video& video) {
  switch (in.ah()) {
    case 0x01:
      video.SetCursorShape(in.ch(), in.cl());
      break;
    case 0x02:
      // SetCursor ignores a position outside the screen, so the cursor then stays where it was.
      video.SetCursor(in.dh(), in.dl());
      break;
    case 0x03:
      out.cx = Registers::Pair(video.CursorStart(), video.CursorEnd());
      out.dx = Registers::Pair(video.CursorRow(), video.CursorCol());
      break;
    case 0x08: {
      int row = video.CursorRow(), col = video.CursorCol();
      out.ax = Registers::Pair(video.AttrAt(row, col), video.CharAt(row, col));
      break;
    }
    case 0x09: {
      // Repeats along the row and on into the next ones, as the BIOS does; the cursor stays.
      int offset = video.CursorRow() * Video::kColumns + video.CursorCol();
      // A count that runs past the last cell is cut off: from row 24, column 78 the offset is
      // 1998, so a count of 5 writes two cells. A count of 0 writes none.
      for (int i = 0; i < in.cx && offset + i < Video::kColumns * Video::kRows; ++i) {
        int cell = offset + i;
        video.PutCell(cell / Video::kColumns, cell % Video::kColumns, in.al(), in.bl());
      }
      break;
    }
    case 0x0F:
      out.ax = Registers::Pair(Video::kColumns, video.mode);
      // BH is the active page, 0 here; BL is handed back as it came.
      out.bx = Registers::Pair(0, in.bl());
      break;
    case 0x12:
      if (in.bl() == 0x10) ReadEgaInformation(out, video);
      break;
    case 0x1A:
      if (in.al() == 0x00) ReadDisplayCombination(in, out, video);
      break;
    default:
      break;
  }
}

}  // namespace

void Intr(uint8_t interrupt, const Registers& in, Registers& out, Video& video) {
  // This has to come before VideoBios, which fills in single registers and counts on the others
  // being copied already.
  out = in;
  if (interrupt == 0x10) VideoBios(in, out, video);
}

}  // namespace platform
