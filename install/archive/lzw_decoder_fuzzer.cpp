// Any bytes as an archive member's code stream, at each code width the decoder takes (chosen by
// the first byte). The stream must end or be found damaged; the output is bounded by the input.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "install/archive/lzw_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int bits = 12 + data[0] % 3;
  ++data;
  --size;
  static archive::LzwDecoder decoder;
  if (archive::DecoderInit(
          decoder, [](std::size_t n) { return std::malloc(n); }, bits) != 0) {
    std::abort();
  }
  std::size_t position = 0;
  std::size_t produced = 0;
  // Several streams one after another, as the members of an archive.
  for (int stream = 0; stream < 4 && position < size; ++stream) {
    const int result = archive::DecodeStream(
        decoder, [&]() -> int { return position < size ? data[position++] : -1; },
        [&](uint8_t) { ++produced; });
    if (result != archive::kStreamEnded && result != archive::kStreamDamaged) std::abort();
    if (result == archive::kStreamDamaged) break;
  }
  // No string is longer than the stack, and each code takes at least 9 bits.
  if (produced > (size * 8 / 9 + 4) * archive::kStackSize) std::abort();
  archive::DecoderFree(decoder, [](void* block, std::size_t) {
    std::free(block);
    return 0;
  });
  return 0;
}
