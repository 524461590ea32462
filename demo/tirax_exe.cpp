// A stand-in for TIRAX.EXE: a small DOS program that says what it is, and behind its load image
// the 50-byte record in which TIRAX keeps the user's screen colours.
#include <array>
#include <cstdint>
#include <string>

#include "demo/sample_dir.h"

namespace demo {
namespace {

void Put16(std::string& out, size_t at, uint16_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>(value >> 8);
}

// The colours the demo's TIRAX user chose: white text, yellow emphasis, on blue. They differ from
// DOPEVIEW's built-in grey on black, so a screen shows which ones were taken.
constexpr std::array<uint16_t, 5> kColours = {15, 14, 7, 1, 3};

// The image size says 4 full pages and 300 bytes of a fifth: 2348 bytes.
constexpr uint16_t kLastPageBytes = 300;
constexpr uint16_t kPages = 5;
constexpr size_t kHeaderBytes = 32;  // two paragraphs

std::string ExeImage() {
  const size_t imageSize = (kPages - 1) * 512u + kLastPageBytes;
  std::string exe(imageSize, '\0');
  exe[0] = 'M';
  exe[1] = 'Z';
  Put16(exe, 2, kLastPageBytes);
  Put16(exe, 4, kPages);
  Put16(exe, 6, 0);                  // no relocations
  Put16(exe, 8, kHeaderBytes / 16);  // header paragraphs
  Put16(exe, 10, 0x0010);            // minimum extra paragraphs
  Put16(exe, 12, 0xFFFF);            // maximum extra paragraphs
  Put16(exe, 14, 0x0000);            // SS, relative to the image
  Put16(exe, 16, 0x0900);            // SP: above the code, inside the image
  Put16(exe, 20, 0x0000);            // IP
  Put16(exe, 22, 0x0000);            // CS
  Put16(exe, 24, 0x001C);            // relocation table offset
  // push cs / pop ds / mov ah,9 / mov dx,message / int 21h / mov ax,4C00h / int 21h
  const std::string message =
      "TIRAX demo stand-in: the ballistics program itself is not part of this package.\r\n$";
  const unsigned char code[] = {0x0E, 0x1F, 0xB4, 0x09, 0xBA, 14,   0x00,
                                0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
  std::string image(reinterpret_cast<const char*>(code), sizeof code);
  image += message;
  exe.replace(kHeaderBytes, image.size(), image);
  return exe;
}

std::string ColourRecord() {
  std::string record(50, '\0');
  // The first 40 bytes are TIRAX's own business; the demo puts its name there.
  const std::string own = "TIRAX demo settings";
  record.replace(0, own.size(), own);
  for (size_t i = 0; i < kColours.size(); ++i) Put16(record, 40 + 2 * i, kColours[i]);
  return record;
}

}  // namespace

void WriteTiraxExe(SampleDir& dir) {
  dir.Write("TIRAX.EXE", ExeImage() + ColourRecord());
}

}  // namespace demo
