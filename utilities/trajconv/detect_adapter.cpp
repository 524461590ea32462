/*
 * Tries three INT 10h calls in turn, each only when the one before it gave no answer, and turns
 * the first usable reply into an adapter name.
 */
#include "utilities/trajconv/detect_adapter.h"

#include "platform/bios/int10.h"

namespace trajconv {

std::string DetectAdapter(platform::Video& video) {
  platform::Registers in, out;
  in.ax = 0x1A00;  // read display combination
  platform::Intr(0x10, in, out, video);
  // A BIOS that supports this function returns 1Ah in AL; otherwise the older calls below decide.
  if (out.al() == 0x1A) {
    switch (out.bl()) {
      case 1:
        return "MDA";
      case 2:
        return "CGA";
      case 4:
      case 5:
        return "EGA";
      case 6:
        return "PGA";
      case 7:
      case 8:
        return "VGA";
      default:
        return "";
    }
  }
  in = {};
  in.ax = 0x1200;  // EGA information: an EGA BIOS changes BL
  in.bx = 0x0010;
  platform::Intr(0x10, in, out, video);
  if (out.bl() != 0x10) return "EGA";
  in = {};
  in.ax = 0x0F00;  // video mode
  platform::Intr(0x10, in, out, video);
  return out.al() == platform::Video::kModeMono ? "MDA" : "CGA";
}

}  // namespace trajconv
