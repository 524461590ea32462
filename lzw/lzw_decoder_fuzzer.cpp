// Archive members' code streams through the decoder, read two ways: a byte at a time, and lent in
// windows of the sizes the input chooses, as the buffered readers lend their blocks (the
// eight-codes-at-a-time path runs only inside a window of a code's width plus eight bytes). Every
// stream must end or be found damaged, with exactly the bytes, the result and the end of the
// plain decoder that expands each code down its chain.
//
// Byte 0 chooses the code width (12 + b % 3) and what the rest is: the code stream itself (any
// bits), or a program of codes packed as the decoder reads them, so that long runs of good codes
// (which slide the history, walk chains of strings gone from it and fill the dictionary) come
// from short inputs. Bytes 1-3 choose the window sizes, taken in turn.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "lzw/lzw_decoder.h"
#include "lzw/lzw_reference.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lends `bytes` in windows of the chosen sizes, a new one only once the last is taken whole.
struct Lender {
  const Bytes& bytes;
  std::array<std::size_t, 3> sizes;
  std::size_t position = 0;
  std::size_t lent = 0;
  std::size_t windows = 0;
  std::pair<const uint8_t*, const uint8_t*> Window() {
    if (position == lent) lent = std::min(bytes.size(), position + sizes[windows++ % 3]);
    return {bytes.data() + position, bytes.data() + lent};
  }
  void Take(std::size_t n) {
    position += n;
    if (position > lent) std::abort();  // took more than was lent
  }
};

struct ByteSource {
  const Bytes& bytes;
  std::size_t position = 0;
  int operator()() { return position < bytes.size() ? bytes[position++] : -1; }
};

// Writes the codes an input's program asks for, keeping the count of entries, their lengths and
// where each string started in the stream's output as an encoder knows them; widens before a code
// that needs it and, when asked, starts a new dictionary before the last one overflows.
class Program {
 public:
  Program(int bits, bool resetWhenFull, Bytes& out)
      : maxBits_(static_cast<unsigned>(bits)),
        slots_(static_cast<unsigned>(lzw::DictionarySize(bits))),
        resetWhenFull_(resetWhenFull),
        packer_(out),
        length_(slots_ + 2),
        start_(slots_ + 2) {
    NewDictionary();
  }

  // The output so far of the streams made; programs stop making codes past a bound so that one
  // input stays quick.
  uint64_t Made() const { return made_; }

  // One step: the top three bits of `op` choose what, the low five `n`; `next` is the input's next
  // byte (0 at its end), and true is given when it was used.
  bool Step(unsigned op, unsigned next) {
    const unsigned n = op & 31;
    switch (op >> 5) {
      case 0:  // the entry being defined, time after time: each string one byte longer (a few
               // steps of the larger counts slide the history)
        return Defining(n < 16 ? n + 1 : (n - 15) * 32);
      case 1:  // a run of good codes drawn at random, seeded by the next byte
        Drawn((n + 1) * 16, next);
        return true;
      case 2:  // an entry made n + 1 codes ago
        Code(Back(n + 1));
        return false;
      case 3:  // an entry made long ago, perhaps gone from the history
        Code(Back(n * 256 + next + 1));
        return true;
      case 4:  // the newest entry whose string started at least this many bytes back
        Code(StartedBefore((n * 256 + next) * 16));
        return true;
      case 5:  // a byte code
        Code(next);
        return true;
      case 6:
        Control(n);
        return false;
      default:  // any code at all
        Code(n * 256 + next);
        return true;
    }
  }

  void Finish() { packer_.EndStream(); }

 private:
  // Codes as an encoder's output on varied data has them: a quarter byte codes, half the entries
  // made lately, the rest the entry being defined, any entry made or the one whose string started
  // up to 128 KB back (about the history's edge after it slid).
  void Drawn(unsigned count, unsigned seed) {
    uint32_t state = (seed + 1) * 2654435761u ^ static_cast<uint32_t>(made_);
    for (unsigned i = 0; i < count; ++i) {
      state = state * 1664525u + 1013904223u;
      const unsigned pick = state >> 24;
      const unsigned made = nextCode_ - lzw::FirstFreeCode;
      if (pick < 64 || made == 0) {
        Code(pick * 4 % 256 + (state >> 16) % 4);
      } else if (pick < 192) {
        Code(nextCode_ - 1 - (state >> 8) % std::min(made, 64u));
      } else if (pick < 224) {
        Code(nextCode_);
      } else if (pick < 240) {
        Code(lzw::FirstFreeCode + (state >> 8) % made);
      } else {
        Code(StartedBefore((state >> 8) % (1u << 17)));
      }
    }
  }

  bool Defining(unsigned times) {
    for (unsigned i = 0; i < times; ++i) Code(nextCode_);
    return false;
  }

  unsigned Back(unsigned distance) const {
    return nextCode_ - lzw::FirstFreeCode >= distance ? nextCode_ - distance : distance & 255;
  }

  // Entries start where the code before theirs put its string, so their starts only grow.
  unsigned StartedBefore(uint64_t bytes) const {
    if (bytes > output_) return static_cast<unsigned>(bytes & 255);
    const auto first = start_.begin() + lzw::FirstFreeCode;
    const auto after = std::upper_bound(first, start_.begin() + nextCode_, output_ - bytes);
    if (after == first) return static_cast<unsigned>(bytes & 255);
    return static_cast<unsigned>(after - start_.begin()) - 1;
  }

  void Control(unsigned n) {
    switch (n % 4) {
      case 0:
        Put(lzw::CodeReset);
        return NewDictionary();
      case 1:
        return Put(lzw::CodeWiden);  // one too many makes the stream damaged
      case 2:
        Put(lzw::CodeEnd);
        packer_.EndStream();
        return NewDictionary();
      default:
        return Code(nextCode_ + 1 + n / 4);  // past NextCode: damaged
    }
  }

  void Code(unsigned code) {
    if (atStart_) code &= 255;
    if (resetWhenFull_ && nextCode_ >= slots_) {
      Put(lzw::CodeReset);
      NewDictionary();
      code &= 255;
    }
    while (code >= (1u << packer_.Width()) && packer_.Width() < maxBits_) Put(lzw::CodeWiden);
    Put(code);
    const uint64_t length = code == nextCode_ ? length_[previous_] + 1 : Length(code);
    if (!atStart_ && nextCode_ < slots_) {
      length_[nextCode_] = length_[previous_] + 1;
      start_[nextCode_] = previousStart_;
      ++nextCode_;
    }
    atStart_ = false;
    previous_ = code < slots_ ? code : 0;
    previousStart_ = output_;
    output_ += length;
    made_ += length;
  }

  uint64_t Length(unsigned code) const { return code < 256 || code >= slots_ ? 1 : length_[code]; }

  void Put(unsigned code) { packer_.Put(code); }

  void NewDictionary() {
    nextCode_ = lzw::FirstFreeCode;
    atStart_ = true;
    previous_ = 0;
    output_ = 0;
  }

  const unsigned maxBits_;
  const unsigned slots_;
  const bool resetWhenFull_;
  lzw::reference::CodePacker packer_;
  std::vector<uint64_t> length_;  // per code, its string's length
  std::vector<uint64_t> start_;   // per entry, where its string started in the output
  unsigned nextCode_ = lzw::FirstFreeCode;
  unsigned previous_ = 0;
  uint64_t previousStart_ = 0;  // where the previous code's string started
  bool atStart_ = true;
  uint64_t output_ = 0;  // of this dictionary
  uint64_t made_ = 0;
};

Bytes MakeStreams(const uint8_t* data, std::size_t size, int bits, bool resetWhenFull) {
  Bytes out;
  Program program(bits, resetWhenFull, out);
  constexpr uint64_t kMostOutput = uint64_t{1} << 20;  // four slides of the history
  for (std::size_t i = 0; i < size && program.Made() < kMostOutput; ++i) {
    const unsigned next = i + 1 < size ? data[i + 1] : 0;
    if (program.Step(data[i], next)) ++i;
  }
  program.Finish();
  return out;
}

// What the plain decoder makes of each stream: its result, its bytes and where it ended.
struct Decoded {
  int result;
  Bytes bytes;
  std::size_t end;
};

// Stream after stream until one is not ended or the data is used up (at most eight).
std::vector<Decoded> DecodePlainly(const Bytes& data, int bits) {
  std::vector<Decoded> streams;
  std::size_t position = 0;
  while (streams.size() < 8 && position < data.size()) {
    Decoded stream{0, {}, 0};
    stream.result = lzw::reference::Decode(data.data(), data.size(), position, bits, stream.bytes);
    stream.end = position;
    streams.push_back(std::move(stream));
    if (streams.back().result != lzw::kStreamEnded) break;
  }
  return streams;
}

// The decoder reading `source` must give what the plain decoder gave; `taken` tells how far the
// source has read.
template <typename Source, typename Taken>
void CheckStreams(lzw::LzwDecoder& decoder, const std::vector<Decoded>& wanted, Source& source,
                  Taken taken) {
  Bytes out;
  for (const Decoded& stream : wanted) {
    out.clear();
    const int result = lzw::DecodeStream(decoder, source, [&](const uint8_t* bytes, std::size_t n) {
      out.insert(out.end(), bytes, bytes + n);
    });
    if (result != stream.result || out != stream.bytes) std::abort();
    if (result == lzw::kStreamEnded && taken() != stream.end) std::abort();
  }
}

std::size_t WindowSize(uint8_t choice) {
  return 1 + std::size_t{choice} * choice / 4;  // 1 to 16,257 bytes, finely near a block's 22
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int bits = 12 + data[0] % 3;
  const bool program = (data[0] / 3) % 2 != 0;
  const bool resetWhenFull = (data[0] / 6) % 2 != 0;
  const std::array<std::size_t, 3> sizes{WindowSize(data[1]), WindowSize(data[2]),
                                         WindowSize(data[3])};
  const Bytes streams =
      program ? MakeStreams(data + 4, size - 4, bits, resetWhenFull) : Bytes(data + 4, data + size);
  static lzw::LzwDecoder decoder;
  if (lzw::DecoderInit(
          decoder, [](std::size_t n) { return std::malloc(n); }, bits) != 0) {
    std::abort();
  }
  const std::vector<Decoded> wanted = DecodePlainly(streams, bits);
  ByteSource bytes{streams};
  CheckStreams(decoder, wanted, bytes, [&] { return bytes.position; });
  Lender lender{streams, sizes};
  CheckStreams(decoder, wanted, lender, [&] { return lender.position; });
  lzw::DecoderFree(decoder, [](void* block, std::size_t) {
    std::free(block);
    return 0;
  });
  return 0;
}
