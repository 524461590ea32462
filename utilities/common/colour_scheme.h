// The screen colours the user chose in TIRAX, which it keeps in a record behind its own
// executable's load image; each utility has built-in colours for when TIRAX.EXE is not there.
#pragma once

#include <cstdint>

namespace utilities {

struct ColourScheme {
  int16_t normal = 7;
  int16_t highlight = 15;
  int16_t thirdValue = 7;  // kept as read; no utility uses it
  int16_t background = 0;
  int16_t fifthValue = 0;  // kept as read; no utility uses it
  friend bool operator==(const ColourScheme&, const ColourScheme&) = default;
};

}  // namespace utilities
