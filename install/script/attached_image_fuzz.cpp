// Fuzz target for the end of an installer's executable: any bytes, found or not as an attached
// image, never make the search read outside them, and an image found whole attaches back to the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "install/script/attached_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The file may be longer than the part read from its end.
  for (uint64_t fileSize : {static_cast<uint64_t>(size), static_cast<uint64_t>(size) + 100000}) {
    const script::AttachedImage found = script::FindAttachedImage(bytes, fileSize);
    if (found.found == script::AttachedImage::Found::kImage && fileSize == size) {
      const std::string_view program = script::WithoutAttachedImage(bytes);
      // (A program that itself ends in an attachment loses that one too when attached to.)
      if (script::WithoutAttachedImage(program) == program &&
          script::AttachImage(program, found.bytes) != bytes)
        __builtin_trap();
    }
  }
  return 0;
}
