// Any bytes as archive members' code streams, at the code width the first byte chooses. Every
// stream must end or be found damaged, with exactly the bytes and the result of the plain
// decoder that expands each code down its chain.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lzw/lzw_decoder.h"
#include "lzw/lzw_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int bits = 12 + data[0] % 3;
  ++data;
  --size;
  static lzw::LzwDecoder decoder;
  if (lzw::DecoderInit(
          decoder, [](std::size_t n) { return std::malloc(n); }, bits) != 0) {
    std::abort();
  }
  std::size_t position = 0;
  std::size_t expectedPosition = 0;
  std::vector<uint8_t> out;
  std::vector<uint8_t> expected;
  // Several streams one after another, as the members of an archive.
  for (int stream = 0; stream < 4 && position < size; ++stream) {
    out.clear();
    expected.clear();
    const int result = lzw::DecodeStream(
        decoder, [&]() -> int { return position < size ? data[position++] : -1; },
        [&](const uint8_t* bytes, std::size_t n) { out.insert(out.end(), bytes, bytes + n); });
    const int wanted = lzw::reference::Decode(data, size, expectedPosition, bits, expected);
    if (result != wanted || out != expected) std::abort();
    if (result == lzw::kStreamEnded && position != expectedPosition) std::abort();
    if (result == lzw::kStreamDamaged) break;
  }
  lzw::DecoderFree(decoder, [](void* block, std::size_t) {
    std::free(block);
    return 0;
  });
  return 0;
}
