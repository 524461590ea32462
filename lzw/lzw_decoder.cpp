/*
 * Sets up and releases the state that DecodeStream works on. DecoderInit must succeed before a
 * stream is decoded, and DecoderFree returns the tables through the caller's callback;
 * OwnedDecoder wraps both and keeps the tables itself.
 */
#include "lzw/lzw_decoder.h"

namespace lzw {

int DecoderInit(LzwDecoder& decoder, const AllocateFn& allocate, int maxCodeBits) {
  const int slots = DictionarySize(maxCodeBits);
  // A refused width returns before the flag is cleared, so a decoder already set up stays usable.
  if (slots == 0) return kBadCodeBits;
  decoder.initialised = false;
  void* parents = allocate(static_cast<std::size_t>(slots) * 2);
  if (parents == nullptr) return kNoDictionary;
  void* bytes = allocate(static_cast<std::size_t>(slots));
  if (bytes == nullptr) return kNoDictionary;
  decoder.parentCode = static_cast<uint16_t*>(parents);
  decoder.lastByte = static_cast<uint8_t*>(bytes);
  for (unsigned byte = 0; byte < 256; ++byte) {
    // Code 65 copies one byte from history[65].
    decoder.strings[byte] = slot::Make(byte, 0, 1);
    decoder.history[byte] = static_cast<uint8_t>(byte);
  }
  // The control codes and every slot no dictionary has made yet are no plain copies.
  std::fill(decoder.strings.begin() + CodeEnd, decoder.strings.end(), slot::kUnmade);
  decoder.madeUpTo = FirstFreeCode;
  decoder.maxCodeBits = maxCodeBits;
  decoder.dictionarySize = slots;
  decoder.initialised = true;
  return kDecodeOk;
}

int DecoderFree(LzwDecoder& decoder, const ReleaseFn& release) {
  // Null after a first release, so a second call releases nothing.
  if (decoder.parentCode != nullptr) {
    release(decoder.parentCode, static_cast<std::size_t>(decoder.dictionarySize) * 2);
  }
  if (decoder.lastByte != nullptr) {
    release(decoder.lastByte, static_cast<std::size_t>(decoder.dictionarySize));
  }
  decoder.parentCode = nullptr;
  decoder.lastByte = nullptr;
  decoder.dictionarySize = 0;
  decoder.maxCodeBits = 0;
  decoder.initialised = false;
  return 0;
}

OwnedDecoder::~OwnedDecoder() {
  // The tables themselves go with tables_.
  DecoderFree(*decoder_, [](void*, std::size_t) { return 0; });
}

int OwnedDecoder::Init(int maxCodeBits) {
  return DecoderInit(
      *decoder_,
      [this](std::size_t size) {
        // The vector owns the block; its growth moves the pointers, not the blocks the decoder
        // points to.
        tables_.push_back(std::make_unique<uint8_t[]>(size));
        return static_cast<void*>(tables_.back().get());
      },
      maxCodeBits);
}

}  // namespace lzw
