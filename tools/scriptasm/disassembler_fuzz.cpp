// Any image, however damaged, must disassemble without reading outside it, and the listing must
// assemble back to the very same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "install/shipped/shipped_image.h"
#include "tools/scriptasm/scriptasm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  scriptasm::Image image;
  std::copy_n(shipped::ShippedImage().begin(), scriptasm::kImageSize, image.begin());
  if (size >= scriptasm::kImageSize) {
    std::memcpy(image.data(), data, scriptasm::kImageSize);
  } else if (size >= 2) {
    // Short inputs damage the image from an offset they choose, so every area gets its share.
    size_t offset = (data[0] << 8 | data[1]) % scriptasm::kImageSize;
    size_t count = std::min(size - 2, scriptasm::kImageSize - offset);
    std::memcpy(image.data() + offset, data + 2, count);
  }
  std::string listing = scriptasm::DisassembleScript(image);
  std::string error;
  std::optional<scriptasm::Image> again = scriptasm::AssembleScript(listing, &error);
  if (!again || *again != image) std::abort();
  return 0;
}
