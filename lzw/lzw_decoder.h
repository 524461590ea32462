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
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace lzw {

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
// copy instead of a walk down its chain of parent codes, one dependent load per byte. Each
// dictionary starts its output at the bottom of the history (nothing of an earlier dictionary is
// ever named again), so a dictionary whose output fits never slides and every code is a copy.
// Each byte value, where its code copies from, and the 16 bytes a copy of the last one reads.
inline constexpr std::size_t kByteStrings = 256 + 16;
inline constexpr std::size_t kHistoryKeep = 65536;                 // kept when the history slides
inline constexpr std::size_t kHistorySize = std::size_t{1} << 18;  // every start fits 18 bits
inline constexpr std::size_t kCopySlack = 16;                      // copies go in 16-byte pieces
// The fill that makes the history slide: room for the longest string and its last piece above it.
inline constexpr std::size_t kHistoryLimit = kHistorySize - kStackSize - kCopySlack;

// A dictionary slot in one word, so that a code costs one load and an entry one store: bits 0-17
// where the entry's string starts in the history, bits 18-31 its parent code (the code read
// before the one that made it), bits 32-63 its length. A length with kNotPlain set is no plain
// copy: a string that slid out of the history (start kGone), and with every bit set (kUnmade) the
// three control codes and every slot from NextCode on.
namespace slot {
inline constexpr unsigned kStartBits = 18;
inline constexpr uint32_t kGone = (1u << kStartBits) - 1;
inline constexpr uint32_t kNotPlain = 0x80000000;
inline constexpr uint64_t kUnmade = ~uint64_t{0};  // what a fill of 0xFF bytes writes
constexpr uint64_t Make(uint32_t start, uint32_t parent, uint32_t length) {
  return start | uint64_t{parent} << kStartBits | uint64_t{length} << 32;
}
constexpr uint32_t Start(uint64_t slot) {
  return static_cast<uint32_t>(slot) & kGone;
}
constexpr uint32_t Parent(uint64_t slot) {
  return static_cast<uint32_t>(slot) >> kStartBits;
}
constexpr uint32_t Length(uint64_t slot) {
  return static_cast<uint32_t>(slot >> 32);
}
}  // namespace slot

// About 400 KB: only the two tables come from AllocateFn, the rest lives here, so keep the decoder
// static or on the heap rather than on a small stack.
struct LzwDecoder {
  bool initialised = false;
  int maxCodeBits = 0;
  int dictionarySize = 0;
  // Per slot, the parent code and the byte the entry adds, written when the history slides: the
  // chains of strings that slid out are walked through them.
  uint16_t* parentCode = nullptr;
  uint8_t* lastByte = nullptr;
  std::array<uint64_t, DictionarySize(14)> strings{};  // per slot: see slot:: above
  uint32_t madeUpTo = 0;  // slots from 259 below this may hold entries of an earlier dictionary
  // history[0..255] holds each byte value (the byte codes' strings); the output follows.
  std::array<uint8_t, kHistorySize> history{};
  uint32_t chainWalks = 0;  // codes expanded from the tables: their string had left the history
};

// Obtains both tables (2 bytes per slot for parent codes, then 1 byte per slot for last bytes).
// Returns kDecodeOk, kBadCodeBits (nothing asked for) or kNoDictionary (a block already obtained
// stays with the caller's allocator; the decoder is left uninitialised). A decoder set up before
// is handed back with DecoderFree first: this call does not release its tables.
int DecoderInit(LzwDecoder& decoder, const AllocateFn& allocate, int maxCodeBits);

// Hands both tables back with their sizes and clears the decoder. Returns 0.
int DecoderFree(LzwDecoder& decoder, const ReleaseFn& release);

// A decoder whose tables come from the free store and go back when it goes, for callers with no
// heap of their own to hand it (the host tools). The decoder is large, so it is held there too.
class OwnedDecoder {
 public:
  OwnedDecoder() = default;
  OwnedDecoder(const OwnedDecoder&) = delete;
  OwnedDecoder& operator=(const OwnedDecoder&) = delete;
  ~OwnedDecoder();

  // Sets the decoder up once; DecoderInit's result.
  int Init(int maxCodeBits);
  LzwDecoder& Get() { return *decoder_; }

 private:
  std::unique_ptr<LzwDecoder> decoder_ = std::make_unique<LzwDecoder>();
  std::vector<std::unique_ptr<uint8_t[]>> tables_;
};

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

// A byte source that lends its buffered bytes: Window() gives those not yet taken as {first,
// last}, read anew when there are none (an empty window at the end of the data or on an error);
// Take(n) marks the first n of them as used. The decoder reads such a source eight bytes at a
// time from its buffer and takes only the bytes up to the one holding a stream's last bit.
template <typename Source>
concept LendingSource = requires(Source& source, std::size_t n) {
  { source.Window() } -> std::same_as<std::pair<const uint8_t*, const uint8_t*>>;
  source.Take(n);
};

// A source of single bytes (source() gives 0..255, or -1 at the end) lent one byte at a time, so
// that no byte is asked for before a code needs it.
template <typename Source>
class ByteAtATime {
 public:
  explicit ByteAtATime(Source& source) : source_(source) {}
  std::pair<const uint8_t*, const uint8_t*> Window() {
    if (!held_) {
      const int byte = source_();
      if (byte < 0) return {&byte_, &byte_};
      byte_ = static_cast<uint8_t>(byte);
      held_ = true;
    }
    return {&byte_, &byte_ + 1};
  }
  void Take(std::size_t n) { held_ = held_ && n == 0; }

 private:
  Source& source_;
  uint8_t byte_ = 0;
  bool held_ = false;
};

// Copies `size` bytes that end at or before `to`, in 16-byte pieces. Up to 15 bytes after
// to + size are overwritten with junk the next string replaces.
inline void CopyString(uint8_t* to, const uint8_t* from, std::size_t size) {
  for (std::size_t done = 0; done < size; done += 16) {
    uint8_t piece[16];
    std::memcpy(piece, from + done, 16);
    std::memcpy(to + done, piece, 16);
  }
}

inline uint64_t LoadBigEndian64(const uint8_t* at) {
  uint64_t word;
  std::memcpy(&word, at, 8);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

// One code stream through the decoder. Codes are packed most significant bit first; the reader
// stands at bit `bitOffset_` of the byte at `in_`, inside the source's window.
template <typename Source, typename Sink>
class StreamDecoding {
 public:
  StreamDecoding(LzwDecoder& decoder, Source& source, Sink& sink)
      : decoder_(decoder),
        source_(source),
        sink_(sink),
        history_(decoder.history.data()),
        strings_(decoder.strings.data()) {
    std::tie(in_, inEnd_) = source_.Window();
    inStart_ = in_;
    StartDictionary();
  }

  int Run() {
    for (;;) {
      if (!atDictionaryStart_) Fast();
      const int result = OneCode();
      if (result != kDecodeOk) return result;
    }
  }

 private:
  static constexpr uint32_t kLongest = kMaxExpandSteps + 1;  // longest string a code may name

  // Codes as long as nothing but plain ones come: no control code, no string that left the
  // history or is too long, the dictionary not full, room for the longest string and the next
  // code's eight bytes inside the window. The first code that is not plain is left unread for
  // OneCode.
  void Fast() {
    switch (width_) {
      case 9:
        return FastAt<9>();
      case 10:
        return FastAt<10>();
      case 11:
        return FastAt<11>();
      case 12:
        return FastAt<12>();
      case 13:
        return FastAt<13>();
      default:
        return FastAt<14>();
    }
  }

  // Eight codes of Width bits fill Width bytes, so in blocks of eight every code's place in its
  // eight-byte load and every shift is a constant, and the room, the window and the dictionary
  // need checking only once a block.
  static constexpr uint32_t kBlock = 8;
  // Room for a block of strings of up to 16 bytes, each followed by the junk of its last piece.
  static constexpr uint32_t kBlockRoom = kHistoryLimit - kBlock * 16;

  // A code of the loop that is no copy of one piece: a string longer than that, or the entry
  // being defined (`defining`: the previous string and its own first byte), copied to history +
  // out. Gives the slot of the string copied, or kUnmade (nothing copied) when the code is for
  // OneCode: a control code, a string gone from the history, too long or without room.
  static uint64_t CopyUncommon(uint8_t* history, uint32_t out, uint64_t string, bool defining) {
    const uint32_t length = slot::Length(string);
    if (length > kLongest + (defining ? 1 : 0) || out + length >= kBlockRoom) return slot::kUnmade;
    uint8_t* const to = history + out;
    const uint8_t* const from = history + slot::Start(string);
    if (defining) {
      CopyString(to, from, length - 1);
      to[length - 1] = *from;
    } else {
      CopyString(to, from, length);
    }
    return string;
  }

  template <unsigned Width>
  __attribute__((always_inline)) void FastAt() {
    uint64_t* const strings = strings_;
    uint8_t* const history = history_;
    const uint8_t* bytes = in_;
    const unsigned skip = bitOffset_;      // bits of the first byte already read
    uint64_t* made = strings + nextCode_;  // the slot the next entry goes to
    uint64_t* const lastBlock = strings + decoder_.dictionarySize - kBlock;
    uint32_t out = out_;
    uint64_t entry = pending_;
    uint32_t taken = 0;  // codes taken in the block that stopped
    while (inEnd_ - bytes >= Width + 8 && made <= lastBlock && out < kBlockRoom) {
      uint32_t k = 0;
#pragma GCC unroll 8
      for (; k < kBlock; ++k) {
        // Unrolled, k is a constant: so are the code's byte in the block and its shift.
        const uint64_t word = LoadBigEndian64(bytes + k * Width / 8) << skip;
        const auto code =
            static_cast<uint32_t>(word >> (64 - Width - k * Width % 8)) & ((1u << Width) - 1);
        uint64_t known = strings[code];
        if (slot::Length(known) > 16) [[unlikely]] {
          const bool defining = code == static_cast<uint32_t>(made - strings) + k;
          known = CopyUncommon(history, out, defining ? entry : known, defining);
          if (known == slot::kUnmade) break;
        } else {
          uint8_t piece[16];
          std::memcpy(piece, history + slot::Start(known), 16);
          std::memcpy(history + out, piece, 16);
        }
        made[k] = entry;
        entry = slot::Make(out, code, slot::Length(known) + 1);
        out += slot::Length(known);
      }
      if (k < kBlock) {
        taken = k;
        break;
      }
      bytes += Width;
      made += kBlock;
    }
    const uint32_t bit = skip + taken * Width;
    in_ = bytes + bit / 8;
    bitOffset_ = bit % 8;
    out_ = out;
    nextCode_ = static_cast<uint32_t>(made - strings) + taken;
    pending_ = entry;
  }

  // Any code, at any place in the stream: kDecodeOk to go on, or the stream's result.
  int OneCode() {
    unsigned code;
    if (!ReadCode(code)) return Finish(kStreamDamaged);
    if (code == CodeEnd) return Finish(kStreamEnded);
    if (atDictionaryStart_) {
      if (code > 255) return Finish(kStreamDamaged);
      atDictionaryStart_ = false;
      history_[out_] = static_cast<uint8_t>(code);
      pending_ = slot::Make(out_++, code, 2);
      return kDecodeOk;
    }
    if (code == CodeReset) {
      StartDictionary();
      return kDecodeOk;
    }
    if (code == CodeWiden) {
      if (width_ == static_cast<unsigned>(decoder_.maxCodeBits)) return Finish(kStreamDamaged);
      ++width_;
      return kDecodeOk;
    }
    if (code > nextCode_) return Finish(kStreamDamaged);
    MakeRoom();
    const uint32_t length = PutString(code);
    if (length == 0) return Finish(kStreamDamaged);
    if (nextCode_ >= static_cast<uint32_t>(decoder_.dictionarySize)) {
      out_ += length;
      return Finish(kStreamDamaged);
    }
    strings_[nextCode_++] = pending_;
    pending_ = slot::Make(out_, code, length + 1);
    out_ += length;
    return kDecodeOk;
  }

  // Writes the string of `code` (at most NextCode) at the output; its length, or 0 when it is
  // longer than the stack allows.
  uint32_t PutString(unsigned code) {
    uint8_t* const to = history_ + out_;
    if (code == nextCode_) {
      // The entry the encoder has only just defined: the previous string and its first byte.
      const uint32_t previousLength = slot::Length(pending_) - 1;
      const uint32_t previousStart = slot::Start(pending_);
      if (previousLength > kLongest) return 0;
      CopyString(to, history_ + previousStart, previousLength);
      to[previousLength] = history_[previousStart];
      return previousLength + 1;
    }
    uint64_t& known = strings_[code];
    const uint32_t length = slot::Length(known) & ~slot::kNotPlain;
    if (length > kLongest) return 0;
    if (slot::Start(known) != slot::kGone) {
      CopyString(to, history_ + slot::Start(known), length);
      return length;
    }
    // Gone from the history: walk the chain, last byte first. The copy made is the nearest now.
    ++decoder_.chainWalks;
    unsigned chain = code;
    for (uint32_t i = length - 1; i > 0; --i) {
      to[i] = decoder_.lastByte[chain];
      chain = decoder_.parentCode[chain];
    }
    to[0] = static_cast<uint8_t>(chain);
    known = slot::Make(out_, slot::Parent(known), length);
    return length;
  }

  // Takes the next code a byte at a time, asking for a new window only once this one is used up.
  bool ReadCode(unsigned& code) {
    unsigned value = 0;
    for (unsigned needed = width_; needed > 0;) {
      if (in_ == inEnd_) {
        source_.Take(static_cast<std::size_t>(in_ - inStart_));
        std::tie(in_, inEnd_) = source_.Window();
        inStart_ = in_;
        if (in_ == inEnd_) return false;
      }
      const unsigned left = 8 - bitOffset_;
      const unsigned taken = std::min(left, needed);
      value = (value << taken) | ((*in_ >> (left - taken)) & ((1u << taken) - 1));
      needed -= taken;
      bitOffset_ += taken;
      if (bitOffset_ == 8) {
        ++in_;
        bitOffset_ = 0;
      }
    }
    code = value;
    return true;
  }

  // A new dictionary: what the last one decoded goes out, and its output starts again at the
  // bottom of the history.
  void StartDictionary() {
    detail::Emit(sink_, history_ + sent_, history_ + out_);
    // The entries of the dictionary before are unmade again, as the slots past them are: then a
    // code at or past NextCode needs no test of its own in the loop. A fill of bytes is the
    // quickest there is (a loop of word stores took a quarter of the decoding time).
    decoder_.madeUpTo = std::max(decoder_.madeUpTo, nextCode_);
    std::memset(strings_ + FirstFreeCode, 0xFF,
                (decoder_.madeUpTo - FirstFreeCode) * sizeof(uint64_t));
    decoder_.madeUpTo = FirstFreeCode;
    out_ = sent_ = kByteStrings;
    nextCode_ = notedUpTo_ = FirstFreeCode;
    width_ = kMinCodeBits;
    atDictionaryStart_ = true;
  }

  // Before each string: room for the longest one, sliding the history down when it is full.
  void MakeRoom() {
    if (out_ < kHistoryLimit) [[likely]]
      return;
    detail::Emit(sink_, history_ + sent_, history_ + out_);
    // The parents and last bytes of the entries made since the last slide, while their strings
    // are still here.
    for (uint32_t code = notedUpTo_; code < nextCode_; ++code) {
      const uint64_t known = strings_[code];
      decoder_.parentCode[code] = static_cast<uint16_t>(slot::Parent(known));
      decoder_.lastByte[code] = history_[slot::Start(known) + slot::Length(known) - 1];
    }
    notedUpTo_ = nextCode_;
    const uint32_t drop = out_ - static_cast<uint32_t>(kByteStrings + kHistoryKeep);
    std::memmove(history_ + kByteStrings, history_ + kByteStrings + drop, kHistoryKeep);
    // A string that starts below what is kept has slid out (also when only its start did): it is
    // marked as gone for good, not moved onto the byte values below the output.
    for (uint32_t code = FirstFreeCode; code < nextCode_; ++code) {
      uint64_t& known = strings_[code];
      const uint32_t start = slot::Start(known);
      if (start >= kByteStrings + drop && start != slot::kGone) {
        known -= drop;
      } else {
        known = slot::Make(slot::kGone, slot::Parent(known), slot::Length(known) | slot::kNotPlain);
      }
    }
    pending_ -= drop;  // the previous string is recent: it is among the bytes kept
    out_ -= drop;
    sent_ = out_;
  }

  int Finish(int result) {
    detail::Emit(sink_, history_ + sent_, history_ + out_);
    decoder_.madeUpTo = std::max(decoder_.madeUpTo, nextCode_);
    sent_ = out_;
    // The byte holding the last bit is used; the next stream starts on the byte after it.
    if (bitOffset_ > 0) {
      ++in_;
      bitOffset_ = 0;
    }
    source_.Take(static_cast<std::size_t>(in_ - inStart_));
    return result;
  }

  LzwDecoder& decoder_;
  Source& source_;
  Sink& sink_;
  uint8_t* const history_;
  uint64_t* const strings_;
  const uint8_t* in_ = nullptr;
  const uint8_t* inEnd_ = nullptr;
  const uint8_t* inStart_ = nullptr;  // where the window began: what Take is told was used
  unsigned bitOffset_ = 0;
  unsigned width_ = kMinCodeBits;
  uint32_t out_ = kByteStrings;   // where the next string goes in the history
  uint32_t sent_ = kByteStrings;  // the first byte the sink has not had
  uint32_t nextCode_ = FirstFreeCode;
  uint32_t notedUpTo_ = FirstFreeCode;  // the first entry whose parent and last byte are not noted
  // The entry the next code defines: the previous string, its code as the parent, one byte more.
  uint64_t pending_ = 0;
  bool atDictionaryStart_ = true;
};

}  // namespace detail

// Decodes one code stream. The source is called with no argument and returns the next byte
// (0..255) or -1 at the end of the data, or lends its buffer (LendingSource); the sink is called
// with each byte (its result is not looked at), or with runs of bytes when it accepts them.
// Returns kStreamEnded after CodeEnd, kNotInitialised (nothing read), or kStreamDamaged when the
// stream ends before CodeEnd, starts with a code that is not a byte code, uses a code above
// NextCode, widens past MaxCodeBits, defines an entry past the last slot or needs a string longer
// than the stack (more than 4000 steps down its chain). Everything decoded before the end or the
// damage reaches the sink. A damaged stream never makes the decoder touch memory outside its
// tables and history.
template <typename Source, typename Sink>
int DecodeStream(LzwDecoder& decoder, Source&& source, Sink&& sink) {
  if (!decoder.initialised) return kNotInitialised;
  using SourceType = std::remove_reference_t<Source>;
  using SinkType = std::remove_reference_t<Sink>;
  if constexpr (detail::LendingSource<SourceType>) {
    return detail::StreamDecoding<SourceType, SinkType>(decoder, source, sink).Run();
  } else {
    detail::ByteAtATime<SourceType> bytes(source);
    return detail::StreamDecoding<detail::ByteAtATime<SourceType>, SinkType>(decoder, bytes, sink)
        .Run();
  }
}

}  // namespace lzw
