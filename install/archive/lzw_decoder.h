// Variable-width LZW decoder for the members of an archive. It pulls bytes from a byte source and
// pushes bytes into a byte sink, both supplied per stream, and takes its dictionary from the
// caller's allocator. DecodeStream is a template so that the source and sink inline into the
// per-code loop: the decoder does no allocation and no indirect call per code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace archive {

inline constexpr unsigned CodeEnd = 256;
inline constexpr unsigned CodeWiden = 257;
inline constexpr unsigned CodeReset = 258;
inline constexpr unsigned FirstFreeCode = 259;

// Results of DecoderInit, DecodeStream and DecoderFree.
inline constexpr int kDecodeOk = 0;
inline constexpr int kStreamEnded = 1;      // CodeEnd was read
inline constexpr int kNoDictionary = -2;    // AllocateFn supplied no block
inline constexpr int kNotInitialised = -4;  // DecodeStream before DecoderInit
inline constexpr int kBadCodeBits = -5;     // MaxCodeBits not 12, 13 or 14
inline constexpr int kStreamDamaged = -6;   // the code stream breaks a rule; decoding stopped

inline constexpr int kMinCodeBits = 9;
inline constexpr int kStackSize = 4002;       // one expanded string, plus one byte
inline constexpr int kMaxExpandSteps = 4000;  // a longer chain does not fit the stack

// Dictionary slots for a maximum code width, 0 for a width the decoder refuses.
constexpr int DictionarySize(int maxCodeBits) {
  switch (maxCodeBits) {
    case 12:
      return 5021;
    case 13:
      return 9029;
    case 14:
      return 18041;
    default:
      return 0;
  }
}

// Block of `size` bytes, or nullptr when none can be supplied.
using AllocateFn = std::function<void*(std::size_t size)>;
// Takes back a block obtained from AllocateFn, with its size; returns 0.
using ReleaseFn = std::function<int(void* block, std::size_t size)>;

struct LzwDecoder {
  bool initialised = false;
  int maxCodeBits = 0;
  int dictionarySize = 0;
  uint16_t* parentCode = nullptr;  // per slot: the code whose string this entry extends
  uint8_t* lastByte = nullptr;     // per slot: the byte this entry adds
  // The expanded string is built from the top down, so it lies in order from its first byte
  // to the end of the stack and reaches the sink as one contiguous run.
  std::array<uint8_t, kStackSize> stringStack{};
};

// Obtains both tables (2 bytes per slot for parent codes, then 1 byte per slot for last bytes).
// Returns kDecodeOk, kBadCodeBits (nothing asked for) or kNoDictionary (a block already obtained
// stays with the caller's allocator; the decoder is left uninitialised).
int DecoderInit(LzwDecoder& decoder, const AllocateFn& allocate, int maxCodeBits);

// Hands both tables back with their sizes and clears the decoder. Returns 0.
int DecoderFree(LzwDecoder& decoder, const ReleaseFn& release);

namespace detail {

// Hands out the run [first, last) to the sink: in one call when the sink takes runs
// (sink(const uint8_t*, size_t)), else byte by byte.
template <typename Sink>
inline void Emit(Sink& sink, const uint8_t* first, const uint8_t* last) {
  if constexpr (std::is_invocable_v<Sink&, const uint8_t*, std::size_t>) {
    sink(first, static_cast<std::size_t>(last - first));
  } else {
    for (; first != last; ++first) sink(*first);
  }
}

}  // namespace detail

// Decodes one code stream. The source is called with no argument and returns the next byte
// (0..255) or -1 at the end of the data; the sink is called with each byte (its result is not
// looked at), or with runs of bytes when it accepts them. Returns kStreamEnded after CodeEnd,
// kNotInitialised (nothing read), or kStreamDamaged when the stream ends before CodeEnd, starts
// with a code that is not a byte code, uses a code above NextCode, widens past MaxCodeBits,
// defines an entry past the last slot or needs a string longer than the stack. A damaged stream
// never makes the decoder touch memory outside its tables and stack.
template <typename Source, typename Sink>
int DecodeStream(LzwDecoder& decoder, Source&& source, Sink&& sink) {
  if (!decoder.initialised) return kNotInitialised;
  uint16_t* const parentCode = decoder.parentCode;
  uint8_t* const lastByte = decoder.lastByte;
  uint8_t* const stackEnd = decoder.stringStack.data() + kStackSize;
  const unsigned maxWidth = static_cast<unsigned>(decoder.maxCodeBits);
  const unsigned dictionarySize = static_cast<unsigned>(decoder.dictionarySize);

  // Bit reader: codes are packed most significant bit first. It takes a byte from the source
  // only when the code needs it, so the stream's last byte is the one holding CodeEnd's last
  // bit and the next stream starts on the following byte. Bits left over are dropped.
  uint32_t bits = 0;
  unsigned bitCount = 0;
  unsigned codeWidth = kMinCodeBits;
  auto readCode = [&](unsigned& code) -> bool {
    while (bitCount < codeWidth) {
      const int byte = source();
      if (byte < 0) return false;
      bits = (bits << 8) | static_cast<uint8_t>(byte);
      bitCount += 8;
    }
    bitCount -= codeWidth;
    code = (bits >> bitCount) & ((1u << codeWidth) - 1);
    return true;
  };

  for (;;) {  // one pass per dictionary: the start and every CodeReset
    unsigned nextCode = FirstFreeCode;
    codeWidth = kMinCodeBits;
    unsigned code;
    if (!readCode(code)) return kStreamDamaged;
    if (code == CodeEnd) return kStreamEnded;
    if (code > 255) return kStreamDamaged;
    unsigned previousCode = code;
    uint8_t firstByte = static_cast<uint8_t>(code);
    detail::Emit(sink, &firstByte, &firstByte + 1);

    for (;;) {
      if (!readCode(code)) return kStreamDamaged;
      if (code >= CodeEnd && code < FirstFreeCode) {
        if (code == CodeEnd) return kStreamEnded;
        if (code == CodeReset) break;
        if (codeWidth == maxWidth) return kStreamDamaged;
        ++codeWidth;
        continue;
      }
      uint8_t* top = stackEnd;
      unsigned chain = code;
      if (code >= nextCode) {
        // The entry the encoder has only just defined: the previous string and its first byte.
        if (code != nextCode) return kStreamDamaged;
        *--top = firstByte;
        chain = previousCode;
      }
      uint8_t* const limit = top - kMaxExpandSteps;
      while (chain > 255) {
        if (top == limit) return kStreamDamaged;
        *--top = lastByte[chain];
        chain = parentCode[chain];
      }
      *--top = static_cast<uint8_t>(chain);
      firstByte = *top;
      detail::Emit(sink, top, stackEnd);

      if (nextCode >= dictionarySize) return kStreamDamaged;
      parentCode[nextCode] = static_cast<uint16_t>(previousCode);
      lastByte[nextCode] = firstByte;
      ++nextCode;
      previousCode = code;
    }
  }
}

}  // namespace archive
