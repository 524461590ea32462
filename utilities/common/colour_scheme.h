// The screen colours the user chose in TIRAX, which it keeps in a record behind its own
// executable's load image; each utility has built-in colours for when TIRAX.EXE is not there.
#pragma once

#include <cstdint>

#include "platform/dos/dosfs.h"

namespace utilities {

struct ColourScheme {
  int16_t normal = 7;
  int16_t highlight = 15;
  int16_t thirdValue = 7;  // kept as read; no utility uses it
  int16_t background = 0;
  int16_t fifthValue = 0;  // kept as read; no utility uses it
  friend bool operator==(const ColourScheme&, const ColourScheme&) = default;
};

// The executable TIRAX keeps its colours behind.
constexpr const char* kTiraxExe = "TIRAX.EXE";
// Where the colours lie behind the load image: 40 bytes TIRAX keeps for itself, then the five
// values, little-endian 16-bit each.
constexpr uint32_t kColourRecordSkip = 40;
constexpr uint32_t kColourRecordSize = 50;

// The size of the load image the DOS executable header of an open file describes: its pages of
// 512 bytes, the last one holding only the bytes its last-page field says (0: a whole page). The
// signature is not looked at. 0 when the header cannot be read.
uint32_t ExeImageSize(platform::DosFs& dos, int handle);

// The colours from the record behind TIRAX.EXE in the current directory, or builtIn when the
// file is not there. Values are taken as they stand; a value the file ends before keeps its
// built-in value.
ColourScheme ReadColourScheme(platform::DosFs& dos, const ColourScheme& builtIn);

}  // namespace utilities
