// Variable-width LZW decoder for the members of an archive. It pulls bytes from a byte source and
// pushes bytes into a byte sink, both supplied per stream, and takes its dictionary from the
// caller's allocator. DecodeStream is a template so that the source and sink inline into the
// per-code loop: the decoder does no allocation and no indirect call per code.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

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
// Strings are limited as if each were expanded onto a stack of 4002 bytes: a code may need at
// most 4000 steps down its chain (4001 bytes), the entry being defined one byte more.
inline constexpr int kStackSize = 4002;
inline constexpr int kMaxExpandSteps = 4000;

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

// Recent output of the stream being decoded. Every dictionary entry is the previous string plus
// one byte, so it stands contiguously in the output; while that spot is still here a code is one
// copy instead of a walk down its chain of parent codes, one dependent load per byte.
inline constexpr std::size_t kHistoryKeep = 65536;  // bytes kept when the history slides
inline constexpr std::size_t kHistorySlide = 2 * kHistoryKeep;  // fill that makes it slide
inline constexpr std::size_t kCopySlack = 16;                   // copies go in 16-byte pieces

// About 240 KB: only the two tables come from AllocateFn, the rest lives here, so keep the decoder
// static or on the heap rather than on a small stack.
struct LzwDecoder {
  bool initialised = false;
  int maxCodeBits = 0;
  int dictionarySize = 0;
  uint16_t* parentCode = nullptr;  // per slot: the code whose string this entry extends
  uint8_t* lastByte = nullptr;     // per slot: the byte this entry adds
  // Per slot: where the entry's string stands in the output (counted from the stream's start,
  // modulo 2^32) and its length, side by side so that a code costs one cache line, not two.
  struct StringSpan {
    uint32_t start = 0;
    uint32_t length = 0;
  };
  std::array<StringSpan, DictionarySize(14)> strings{};
  std::array<uint8_t, kHistorySlide + kStackSize + kCopySlack> history{};
  uint32_t chainWalks = 0;  // codes expanded from the tables: their string had left the history
};

// Obtains both tables (2 bytes per slot for parent codes, then 1 byte per slot for last bytes).
// Returns kDecodeOk, kBadCodeBits (nothing asked for) or kNoDictionary (a block already obtained
// stays with the caller's allocator; the decoder is left uninitialised). A decoder set up before
// is handed back with DecoderFree first: this call does not release its tables.
int DecoderInit(LzwDecoder& decoder, const AllocateFn& allocate, int maxCodeBits);

// Hands both tables back with their sizes and clears the decoder. Returns 0.
int DecoderFree(LzwDecoder& decoder, const ReleaseFn& release);

namespace detail {

// Hands out the run [first, last) to the sink: in one call when the sink takes runs
// (sink(const uint8_t*, size_t)), else byte by byte.
template <typename Sink>
inline void Emit(Sink& sink, const uint8_t* first, const uint8_t* last) {
  if constexpr (std::is_invocable_v<Sink&, const uint8_t*, std::size_t>) {
    if (first != last) sink(first, static_cast<std::size_t>(last - first));
  } else {
    for (; first != last; ++first) sink(*first);
  }
}

// Each byte value as a string of its own, with room for a 16-byte read from any of them.
inline constexpr std::array<uint8_t, 256 + 16> kByteStrings = [] {
  std::array<uint8_t, 256 + 16> bytes{};
  for (unsigned i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}();

// A byte source that lends its buffered bytes: Window() gives those not yet taken as {first,
// last}, read anew when there are none (an empty window at the end of the data or on an error);
// Take(n) marks the first n of them as used. The decoder reads such a source eight bytes at a
// time from its buffer, keeping the read position in a register, and hands back the bytes it
// read ahead once the stream has ended.
template <typename Source>
concept LendingSource = requires(Source& source, std::size_t n) {
  { source.Window() } -> std::same_as<std::pair<const uint8_t*, const uint8_t*>>;
  source.Take(n);
};

// Copies `size` bytes (at least 1) that end at or before `to`, in 16-byte pieces, and gives the
// first of them from the piece read rather than from the copy just stored. Up to 15 bytes after
// to + size are overwritten with junk the next string replaces.
inline uint8_t CopyString(uint8_t* to, const uint8_t* from, std::size_t size) {
  uint8_t piece[16];
  std::memcpy(piece, from, 16);
  std::memcpy(to, piece, 16);
  const uint8_t first = piece[0];
  for (std::size_t done = 16; done < size; done += 16) {
    std::memcpy(piece, from + done, 16);
    std::memcpy(to + done, piece, 16);
  }
  return first;
}

}  // namespace detail

// Decodes one code stream. The source is called with no argument and returns the next byte
// (0..255) or -1 at the end of the data, or lends its buffer (LendingSource); the sink is called with each byte (its result is not
// looked at), or with runs of bytes when it accepts them. Returns kStreamEnded after CodeEnd,
// kNotInitialised (nothing read), or kStreamDamaged when the stream ends before CodeEnd, starts
// with a code that is not a byte code, uses a code above NextCode, widens past MaxCodeBits,
// defines an entry past the last slot or needs a string longer than the stack (more than 4000
// steps down its chain). Everything decoded before the end or the damage reaches the sink. A
// damaged stream never makes the decoder touch memory outside its tables and history.
template <typename Source, typename Sink>
int DecodeStream(LzwDecoder& decoder, Source&& source, Sink&& sink) {
  if (!decoder.initialised) return kNotInitialised;
  uint16_t* const parentCode = decoder.parentCode;
  uint8_t* const lastByte = decoder.lastByte;
  LzwDecoder::StringSpan* const strings = decoder.strings.data();
  const unsigned maxWidth = static_cast<unsigned>(decoder.maxCodeBits);
  const unsigned dictionarySize = static_cast<unsigned>(decoder.dictionarySize);

  // The history: out is where the next string goes, sent the first byte the sink has not had,
  // and base the output position of history[0].
  uint8_t* const history = decoder.history.data();
  uint8_t* out = history;
  uint8_t* sent = history;
  uint32_t base = 0;
  auto position = [&](const uint8_t* p) { return base + static_cast<uint32_t>(p - history); };
  // Before each string: room for the longest one, sliding the history down when it is full.
  auto makeRoom = [&] {
    if (static_cast<std::size_t>(out - history) < kHistorySlide) [[likely]]
      return;
    detail::Emit(sink, sent, out);
    const std::size_t drop = static_cast<std::size_t>(out - history) - kHistoryKeep;
    std::memmove(history, history + drop, kHistoryKeep);
    base += static_cast<uint32_t>(drop);
    out -= drop;
    sent = out;
  };

  // Bit reader: codes are packed most significant bit first. In effect it takes a byte from the
  // source only when the code needs it, so the stream's last byte is the one holding CodeEnd's
  // last bit and the next stream starts on the following byte. Bits left over are dropped.
  uint64_t bits = 0;
  unsigned bitCount = 0;
  unsigned codeWidth = kMinCodeBits;
  constexpr bool kLending = detail::LendingSource<std::remove_reference_t<Source>>;
  // A lending source's window: what is left of it, and where it began.
  const uint8_t* in = nullptr;
  const uint8_t* inEnd = nullptr;
  const uint8_t* inStart = nullptr;
  if constexpr (kLending) std::tie(in, inEnd) = source.Window();
  inStart = in;
  // Inlined by force: a call would keep the reader and window state in memory, not registers.
  auto readCode = [&](unsigned& code) __attribute__((always_inline)) -> bool {
    if (bitCount < codeWidth) {
      if constexpr (kLending) {
        if (inEnd - in >= 8) [[likely]] {
          // As many whole bytes as the 64 bits hold, in one load.
          uint64_t word;
          std::memcpy(&word, in, 8);
          if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
          const unsigned take = (63 - bitCount) >> 3;
          bits = (bits << (take * 8)) | (word >> (64 - take * 8));
          in += take;
          bitCount += take * 8;
        } else {
          while (bitCount < codeWidth) {
            if (in == inEnd) {
              source.Take(static_cast<std::size_t>(in - inStart));
              std::tie(in, inEnd) = source.Window();
              inStart = in;
              if (in == inEnd) [[unlikely]]
                return false;
            }
            bits = (bits << 8) | *in++;
            bitCount += 8;
          }
        }
      } else {
        while (bitCount < codeWidth) {
          const int byte = source();
          if (byte < 0) [[unlikely]]
            return false;
          bits = (bits << 8) | static_cast<uint8_t>(byte);
          bitCount += 8;
        }
      }
    }
    bitCount -= codeWidth;
    code = static_cast<unsigned>(bits >> bitCount) & ((1u << codeWidth) - 1);
    return true;
  };
  auto finish = [&](int result) {
    detail::Emit(sink, sent, out);
    if constexpr (kLending) {
      // The whole bytes read ahead go back: the next stream starts right after this one's end.
      const std::size_t used = static_cast<std::size_t>(in - inStart);
      source.Take(used - std::min<std::size_t>(used, bitCount / 8));
    }
    return result;
  };

  for (;;) {  // one pass per dictionary: the start and every CodeReset
    unsigned nextCode = FirstFreeCode;
    codeWidth = kMinCodeBits;
    unsigned code;
    if (!readCode(code)) return finish(kStreamDamaged);
    if (code == CodeEnd) return finish(kStreamEnded);
    if (code > 255) return finish(kStreamDamaged);
    makeRoom();
    unsigned previousCode = code;
    uint32_t previousStart = position(out);
    unsigned previousLength = 1;
    uint8_t firstByte = static_cast<uint8_t>(code);
    *out++ = firstByte;

    for (;;) {
      if (!readCode(code)) return finish(kStreamDamaged);
      if (code >= CodeEnd && code < FirstFreeCode) [[unlikely]] {
        if (code == CodeEnd) return finish(kStreamEnded);
        if (code == CodeReset) break;
        if (codeWidth == maxWidth) return finish(kStreamDamaged);
        ++codeWidth;
        continue;
      }
      makeRoom();
      uint8_t* const string = out;
      unsigned length;
      uint8_t first = firstByte;  // the string's first byte
      if (code < nextCode) [[likely]] {
        // A byte code's string is its byte, and its length is 1 in the table.
        LzwDecoder::StringSpan& known = strings[code];
        length = known.length;
        if (length > kMaxExpandSteps + 1) return finish(kStreamDamaged);
        const uint32_t back = position(out) - known.start;
        const bool inHistory = back <= static_cast<uint32_t>(out - history);
        const uint8_t* const from = code < 256 ? detail::kByteStrings.data() + code : out - back;
        if (code > 255 && !inHistory) [[unlikely]] {
          // Gone from the history: walk the chain, last byte first.
          ++decoder.chainWalks;
          unsigned chain = code;
          for (unsigned i = length - 1; i > 0; --i) {
            out[i] = lastByte[chain];
            chain = parentCode[chain];
          }
          out[0] = first = static_cast<uint8_t>(chain);
        } else {
          first = detail::CopyString(out, from, length);
        }
        // The copy just made is the same string, and the nearest one.
        known.start = position(out);
      } else {
        // The entry the encoder has only just defined: the previous string and its first byte.
        if (code != nextCode) return finish(kStreamDamaged);
        if (previousLength > kMaxExpandSteps + 1) return finish(kStreamDamaged);
        detail::CopyString(out, out - previousLength, previousLength);
        out[previousLength] = firstByte;
        length = previousLength + 1;
      }
      out += length;
      firstByte = first;

      if (nextCode >= dictionarySize) return finish(kStreamDamaged);
      parentCode[nextCode] = static_cast<uint16_t>(previousCode);
      lastByte[nextCode] = firstByte;
      strings[nextCode] = {previousStart, previousLength + 1};
      ++nextCode;
      previousCode = code;
      previousStart = position(string);
      previousLength = length;
    }
  }
}

}  // namespace archive
