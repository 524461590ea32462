#include "lzw/lzw_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "lzw/lzw_reference.h"

namespace lzw {
namespace {

using Bytes = std::vector<uint8_t>;

// Packs a list of codes most significant bit first, at the widths the decoder reads them:
// 9 bits at the start and after CodeReset, one more after each CodeWiden; zero fill at the end.
Bytes PackCodes(const std::vector<unsigned>& codes) {
  Bytes out;
  reference::CodePacker packer(out);
  for (unsigned code : codes) packer.Put(code);
  packer.EndStream();
  return out;
}

// Appends `code`, preceded by as many CodeWiden as it needs to fit.
void PushWidened(std::vector<unsigned>& codes, int& width, unsigned code) {
  while (code >= (1u << width)) {
    codes.push_back(CodeWiden);
    ++width;
  }
  codes.push_back(code);
}

struct Source {
  const Bytes* bytes;
  std::size_t position = 0;
  int calls = 0;
  int operator()() {
    ++calls;
    return position < bytes->size() ? (*bytes)[position++] : -1;
  }
};

// Lends its bytes `window` at a time, as a buffered reader lends its block: a new window only
// once the last one is taken whole.
struct Lender {
  const Bytes* bytes;
  std::size_t window;
  std::size_t position = 0;
  std::size_t lent = 0;
  std::pair<const uint8_t*, const uint8_t*> Window() {
    if (position == lent) lent = std::min(bytes->size(), position + window);
    return {bytes->data() + position, bytes->data() + lent};
  }
  void Take(std::size_t n) {
    position += n;
    EXPECT_LE(position, lent) << "took more than was lent";
  }
};

class Decoder : public ::testing::Test {
 protected:
  void SetUp() override { Init(14); }
  void TearDown() override { Release(); }

  void Init(int bits) {
    Release();
    ASSERT_EQ(DecoderInit(decoder_, Malloc, bits), kDecodeOk);
  }
  void Release() {
    if (decoder_.initialised) DecoderFree(decoder_, Free);
  }

  // Decodes one stream from `source`; the bytes sent to the sink land in *out.
  int Decode(Source& source, Bytes* out) {
    out->clear();
    return DecodeStream(decoder_, source, [out](uint8_t b) { out->push_back(b); });
  }
  int Decode(const Bytes& stream, Bytes* out) {
    Source source{&stream};
    return Decode(source, out);
  }
  int Decode(Lender& source, Bytes* out) {
    out->clear();
    return DecodeStream(decoder_, source, [out](uint8_t b) { out->push_back(b); });
  }

  static void* Malloc(std::size_t size) { return std::malloc(size); }
  static int Free(void* block, std::size_t) {
    std::free(block);
    return 0;
  }

  LzwDecoder decoder_;
};

TEST_F(Decoder, PackHelperMatchesTheKnownVectors) {
  EXPECT_EQ(PackCodes({65, 66, CodeEnd}), (Bytes{0x20, 0x90, 0xA0, 0x00}));
  EXPECT_EQ(PackCodes({65, 259, CodeEnd}), (Bytes{0x20, 0xC0, 0xE0, 0x00}));
}

TEST_F(Decoder, KnownStreams) {
  struct Case {
    const char* what;
    Bytes stream;
    Bytes expected;
  };
  const Case cases[] = {
      {"two byte codes", {0x20, 0x90, 0xA0, 0x00}, {0x41, 0x42}},
      {"code equal to NextCode", {0x20, 0xC0, 0xE0, 0x00}, {0x41, 0x41, 0x41}},
      {"end code first", {0x80, 0x40}, {}},
      // 65, CodeWiden, then 10 bits: 66, 259 ("AB"), CodeEnd.
      {"10-bit codes after a widening", {0x20, 0xC0, 0x44, 0x24, 0x0D, 0x00}, {'A', 'B', 'A', 'B'}},
      // 65, CodeWiden, 66, CodeReset (10 bits), then 9 bits: 67 as a plain first byte and 259,
      // which is NextCode again ("CC"), not the "AB" it was before the reset.
      {"9-bit codes and a plain first byte after a reset",
       {0x20, 0xC0, 0x44, 0x24, 0x08, 0x87, 0x03, 0x80, 0x00},
       {'A', 'B', 'C', 'C', 'C'}},
  };
  for (const Case& c : cases) {
    Bytes out;
    Source source{&c.stream};
    EXPECT_EQ(Decode(source, &out), kStreamEnded) << c.what;
    EXPECT_EQ(out, c.expected) << c.what;
    // The stream's last byte holds CodeEnd's last bit; nothing after it is taken.
    EXPECT_EQ(source.position, c.what == std::string("end code first") ? 2u : c.stream.size())
        << c.what;
  }
}

TEST_F(Decoder, StreamsFollowOneAnotherOnByteBoundaries) {
  // Eight 9-bit codes end exactly on a byte boundary (9 bytes); the three of the next stream leave
  // 5 bits over, which are dropped before the third stream.
  std::vector<unsigned> first = {'a', 'b', 'c', 'd', 'e', 'f', 'g', CodeEnd};
  Bytes stream = PackCodes(first);
  ASSERT_EQ(stream.size(), 9u);
  const Bytes second = PackCodes({'x', 259, CodeEnd});
  const Bytes third = PackCodes({'z', CodeEnd});
  stream.insert(stream.end(), second.begin(), second.end());
  stream.insert(stream.end(), third.begin(), third.end());

  Source source{&stream};
  Bytes out;
  ASSERT_EQ(Decode(source, &out), kStreamEnded);
  EXPECT_EQ(std::string(out.begin(), out.end()), "abcdefg");
  ASSERT_EQ(Decode(source, &out), kStreamEnded);
  EXPECT_EQ(std::string(out.begin(), out.end()), "xxx");
  ASSERT_EQ(Decode(source, &out), kStreamEnded);
  EXPECT_EQ(std::string(out.begin(), out.end()), "z");
  EXPECT_EQ(source.position, stream.size());
}

// Read eight bytes at a time from a lent buffer, the decoder still ends each stream on the byte
// that holds its CodeEnd, wherever the windows end.
TEST_F(Decoder, LentBytesDecodeAsBytesOneAtATime) {
  Bytes stream = PackCodes({'a', 'b', 'c', 'd', 'e', 'f', 'g', CodeEnd});  // ends on a boundary
  std::vector<unsigned> longer = {'q'};
  int width = kMinCodeBits;
  for (unsigned c = FirstFreeCode; c < 700; ++c) PushWidened(longer, width, c % 3 ? c : 'r');
  longer.push_back(CodeEnd);
  for (const Bytes& next : {PackCodes({'x', 259, CodeEnd}), PackCodes(longer),
                            PackCodes({'z', CodeEnd}), PackCodes({CodeEnd})})
    stream.insert(stream.end(), next.begin(), next.end());
  std::vector<Bytes> expected;
  std::vector<std::size_t> ends;
  Source bytes{&stream};
  for (int k = 0; k < 5; ++k) {
    Bytes out;
    ASSERT_EQ(Decode(bytes, &out), kStreamEnded);
    expected.push_back(out);
    ends.push_back(bytes.position);
  }
  for (std::size_t window : {1, 2, 3, 5, 7, 8, 9, 13, 64, 2048}) {
    Lender lender{&stream, window};
    for (int k = 0; k < 5; ++k) {
      Bytes out;
      ASSERT_EQ(Decode(lender, &out), kStreamEnded) << window << " " << k;
      EXPECT_EQ(out, expected[static_cast<std::size_t>(k)]) << window << " " << k;
      EXPECT_EQ(lender.position, ends[static_cast<std::size_t>(k)]) << window << " " << k;
    }
    Bytes out;
    EXPECT_EQ(Decode(lender, &out), kStreamDamaged) << "nothing is left: " << window;
  }
}

TEST_F(Decoder, RunSinkGetsTheSameBytesAsAByteSink) {
  std::vector<unsigned> codes = {'t', 'o', 'b', 'e', 'o', 'r', 'n', 'o',    't',
                                 259, 261, 263, 258, 'q', 259, 260, CodeEnd};
  const Bytes stream = PackCodes(codes);
  Bytes perByte;
  ASSERT_EQ(Decode(stream, &perByte), kStreamEnded);
  Bytes runs;
  Source source{&stream};
  ASSERT_EQ(
      DecodeStream(decoder_, source,
                   [&runs](const uint8_t* p, std::size_t n) { runs.insert(runs.end(), p, p + n); }),
      kStreamEnded);
  EXPECT_EQ(runs, perByte);
  EXPECT_EQ(std::string(perByte.begin(), perByte.end()), "tobeornottobeorqqqqqq");
}

TEST(DecoderSetUp, AsksForTheDictionaryOfItsWidthAndRefusesOthers) {
  for (int bits : {12, 13, 14}) {
    std::vector<std::size_t> asked;
    std::vector<Bytes> blocks(2);
    LzwDecoder decoder;
    ASSERT_EQ(DecoderInit(
                  decoder,
                  [&](std::size_t size) {
                    blocks[asked.size()].resize(size);
                    void* block = blocks[asked.size()].data();
                    asked.push_back(size);
                    return block;
                  },
                  bits),
              kDecodeOk);
    ASSERT_EQ(asked.size(), 2u);
    const std::size_t slots = static_cast<std::size_t>(DictionarySize(bits));
    EXPECT_EQ(asked[0], 2 * slots);
    EXPECT_EQ(asked[1], slots);
    if (bits == 14) {
      EXPECT_EQ(asked[0] + asked[1], 54123u);
    }
    EXPECT_TRUE(decoder.initialised);

    std::vector<std::pair<void*, std::size_t>> released;
    EXPECT_EQ(DecoderFree(decoder,
                          [&](void* block, std::size_t size) {
                            released.emplace_back(block, size);
                            return 0;
                          }),
              0);
    EXPECT_FALSE(decoder.initialised);
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[0], std::make_pair(static_cast<void*>(blocks[0].data()), 2 * slots));
    EXPECT_EQ(released[1], std::make_pair(static_cast<void*>(blocks[1].data()), slots));
  }
  EXPECT_EQ(DictionarySize(12) + DictionarySize(13), 5021 + 9029);

  for (int bits : {0, 9, 11, 15, 16}) {
    int calls = 0;
    LzwDecoder decoder;
    EXPECT_EQ(DecoderInit(
                  decoder,
                  [&](std::size_t) -> void* {
                    ++calls;
                    return nullptr;
                  },
                  bits),
              kBadCodeBits)
        << bits;
    EXPECT_EQ(calls, 0) << bits;
    EXPECT_FALSE(decoder.initialised);
  }
}

TEST(DecoderSetUp, MissingTableOrNoSetUp) {
  static uint8_t block[2 * 18041];
  for (int failing : {0, 1}) {
    int calls = 0;
    LzwDecoder decoder;
    EXPECT_EQ(DecoderInit(
                  decoder,
                  [&](std::size_t) -> void* { return calls++ == failing ? nullptr : block; }, 14),
              kNoDictionary);
    EXPECT_EQ(calls, failing + 1);
    EXPECT_FALSE(decoder.initialised);

    // Not set up: nothing is read.
    const Bytes stream = {0x20, 0x90, 0xA0, 0x00};
    Source source{&stream};
    int sent = 0;
    EXPECT_EQ(DecodeStream(decoder, source, [&](uint8_t) { ++sent; }), kNotInitialised);
    EXPECT_EQ(source.calls, 0);
    EXPECT_EQ(sent, 0);
  }
}

TEST_F(Decoder, StreamCutShortAtEveryLengthIsDamaged) {
  // Text with repeats, a widening and a reset, so that every kind of code is cut somewhere.
  const Bytes stream = PackCodes({'i', 'f', ' ', 259, 'i', 't', 260, 262, 264, CodeWiden, CodeReset,
                                  'o', 'k', 259, 261, CodeEnd});
  Bytes whole;
  ASSERT_EQ(Decode(stream, &whole), kStreamEnded);
  EXPECT_EQ(std::string(whole.begin(), whole.end()), "if ifitf ifitfokokoko");

  for (std::size_t length = 0; length < stream.size(); ++length) {
    const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length));
    Bytes out;
    EXPECT_EQ(Decode(cut, &out), kStreamDamaged) << length;
    // What came out before the cut is the start of the whole.
    ASSERT_LE(out.size(), whole.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), whole.begin())) << length;
  }
}

TEST_F(Decoder, FlippedBitsEndOrAreDamagedNeverOutside) {
  std::vector<unsigned> codes = {'a', 'b', 259, 260,       261, 262, CodeWiden,
                                 263, 264, 'c', CodeReset, 'd', 259, CodeEnd};
  const Bytes stream = PackCodes(codes);
  Bytes whole;
  ASSERT_EQ(Decode(stream, &whole), kStreamEnded);
  EXPECT_EQ(std::string(whole.begin(), whole.end()), "ababbaabbbaaabbbbaaacddd");
  int damaged = 0;
  for (std::size_t bit = 0; bit < stream.size() * 8; ++bit) {
    Bytes flipped = stream;
    flipped[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
    Bytes out;
    const int result = Decode(flipped, &out);
    EXPECT_TRUE(result == kStreamEnded || result == kStreamDamaged) << bit << " " << result;
    damaged += result == kStreamDamaged;
  }
  EXPECT_GT(damaged, 0);
}

TEST_F(Decoder, RuleBreakingCodesAreDamaged) {
  struct Case {
    const char* what;
    int bits;
    std::vector<unsigned> codes;
  };
  const Case cases[] = {
      {"code above NextCode", 14, {'a', 260, CodeEnd}},
      {"code above NextCode after entries", 14, {'a', 'b', 'c', 262, CodeEnd}},
      {"code above NextCode right after a reset", 14, {'a', 'b', CodeReset, 'c', 260, CodeEnd}},
      {"widening as the first code", 14, {CodeWiden, 'a', CodeEnd}},
      {"reset as the first code", 14, {CodeReset, 'a', CodeEnd}},
      {"dictionary code as the first code", 14, {300, CodeEnd}},
      {"dictionary code first after a reset", 14, {'a', 'b', CodeReset, 259, CodeEnd}},
      {"widening past 12 bits", 12, {'a', CodeWiden, CodeWiden, CodeWiden, CodeWiden, CodeEnd}},
      {"widening past 14 bits",
       14,
       {'a', CodeWiden, CodeWiden, CodeWiden, CodeWiden, CodeWiden, CodeWiden, CodeEnd}},
  };
  for (const Case& c : cases) {
    Init(c.bits);
    Bytes out;
    EXPECT_EQ(Decode(PackCodes(c.codes), &out), kStreamDamaged) << c.what;
  }
  // The same widenings within the limit are fine.
  Init(12);
  Bytes out;
  EXPECT_EQ(Decode(PackCodes({'a', CodeWiden, CodeWiden, CodeWiden, 'b', CodeEnd}), &out),
            kStreamEnded);
  EXPECT_EQ(out, (Bytes{'a', 'b'}));
}

TEST_F(Decoder, CodesPastNextCodeAreDamagedWhereAnEarlierDictionaryMadeThem) {
  // Long runs of plain codes around the bad one, so that it comes amid codes read eight at a
  // time from a lent buffer; the slot it names was made by the dictionary before a CodeReset, or
  // by the stream before on the same decoder.
  auto bytesFrom = [](unsigned first, int count) {
    std::vector<unsigned> codes;
    for (int i = 0; i < count; ++i) codes.push_back('a' + (first + i) % 26);
    return codes;
  };
  auto join = [](std::vector<std::vector<unsigned>> parts) {
    std::vector<unsigned> codes;
    for (const auto& part : parts) codes.insert(codes.end(), part.begin(), part.end());
    return codes;
  };
  const std::vector<unsigned> end = {CodeEnd};
  struct Case {
    const char* what;
    std::vector<std::vector<unsigned>> streams;  // all but the last end well
  };
  const Case cases[] = {
      {"after a reset",
       {join({bytesFrom(0, 300), {CodeReset}, bytesFrom(3, 40), {400}, bytesFrom(5, 60), end})}},
      {"in the next stream",
       {join({bytesFrom(0, 300), end}), join({bytesFrom(3, 40), {400}, bytesFrom(5, 60), end})}},
      {"the slot right after NextCode",
       {join(
           {bytesFrom(0, 300), {CodeReset}, bytesFrom(3, 40), {298 + 1}, bytesFrom(5, 60), end})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Init(14);
    for (std::size_t i = 0; i < c.streams.size(); ++i) {
      const Bytes stream = PackCodes(c.streams[i]);
      Bytes expected;
      std::size_t at = 0;
      const int wanted = reference::Decode(stream.data(), stream.size(), at, 14, expected);
      EXPECT_EQ(wanted, i + 1 < c.streams.size() ? kStreamEnded : kStreamDamaged);
      Lender lender{&stream, 4096};
      Bytes out;
      EXPECT_EQ(Decode(lender, &out), wanted);
      EXPECT_TRUE(out == expected);
    }
  }
}

TEST_F(Decoder, NoEntryPastTheLastSlot) {
  // With 12 bits the table has 5021 slots: byte codes alone fill 259..5020 after 4763 codes.
  Init(12);
  std::vector<unsigned> codes(4763, 'z');
  codes.push_back(CodeEnd);
  Bytes out;
  EXPECT_EQ(Decode(PackCodes(codes), &out), kStreamEnded);
  EXPECT_EQ(out.size(), 4763u);
  codes.back() = 'z';
  codes.push_back(CodeEnd);
  EXPECT_EQ(Decode(PackCodes(codes), &out), kStreamDamaged);
}

TEST_F(Decoder, StringsUpToTheStackAndNoLonger) {
  // 'a' then 259, 260, ... each the entry just being defined: code 259+j is j+2 bytes of 'a'.
  // Expanding 259+4000 as NextCode takes 4000 steps and fills the whole stack (4002 bytes);
  // 259+4001 would take 4001 steps.
  auto chain = [](unsigned last) {
    std::vector<unsigned> codes = {'a'};
    int width = kMinCodeBits;
    for (unsigned code = FirstFreeCode; code <= last; ++code) PushWidened(codes, width, code);
    return codes;
  };
  std::vector<unsigned> codes = chain(FirstFreeCode + 4000);
  codes.push_back(CodeEnd);
  Bytes out;
  EXPECT_EQ(Decode(PackCodes(codes), &out), kStreamEnded);
  EXPECT_EQ(out.size(), 1u + (2u + 4002u) * 4001u / 2u);
  EXPECT_EQ(out, Bytes(out.size(), 'a'));

  codes = chain(FirstFreeCode + 4001);
  codes.push_back(CodeEnd);
  EXPECT_EQ(Decode(PackCodes(codes), &out), kStreamDamaged);

  // Naming the 4002-byte string directly needs 4001 steps as well.
  codes = chain(FirstFreeCode + 4000);
  codes.push_back(FirstFreeCode + 4000);
  codes.push_back(CodeEnd);
  EXPECT_EQ(Decode(PackCodes(codes), &out), kStreamDamaged);

  // Its 4001-byte parent is fine.
  codes = chain(FirstFreeCode + 4000);
  codes.push_back(FirstFreeCode + 3999);
  codes.push_back(CodeEnd);
  EXPECT_EQ(Decode(PackCodes(codes), &out), kStreamEnded);
}

TEST_F(Decoder, StringsThatLeftTheHistoryComeFromTheTables) {
  // "xy" becomes entry 259 and "yc" 260; then a chain of ever longer runs of 'c' (each code the
  // entry being defined) pushes well over the history's length of output before both are named.
  std::vector<unsigned> codes = {'x', 'y', 'c'};
  int width = kMinCodeBits;
  unsigned code = 261;
  for (std::size_t produced = 1; produced < kHistoryLimit + 2 * kHistoryKeep;
       produced += code - 259) {
    PushWidened(codes, width, code++);
  }
  for (unsigned again : {259u, 260u, code - 1, unsigned{'q'}, 259u}) codes.push_back(again);
  codes.push_back(CodeEnd);
  const Bytes stream = PackCodes(codes);

  decoder_.chainWalks = 0;
  Bytes out;
  ASSERT_EQ(Decode(stream, &out), kStreamEnded);
  // 259 and 260; then 259 again stands in the output just decoded, as does the longest run.
  EXPECT_EQ(decoder_.chainWalks, 2u);
  Bytes expected;
  std::size_t at = 0;
  ASSERT_EQ(reference::Decode(stream.data(), stream.size(), at, 14, expected), kStreamEnded);
  EXPECT_TRUE(out == expected);
  const std::string tail(out.end() - 6, out.end());
  EXPECT_EQ(tail.substr(0, 2), "cc");
  EXPECT_EQ(tail.substr(3), "qxy");
}

TEST_F(Decoder, EveryEntryNamedAfterTheHistorySlidAgreesWithThePlainDecoder) {
  // Each dictionary first makes half its entries from long strings (mostly the entry being
  // defined or a recent one, now and then one of the last few hundred), so that its output
  // slides the history; then it names every entry it made, in order. Whether a string is still
  // in the history, slid out, or slid out with only its first bytes, before the next slide or
  // after it, it must come out as the plain decoder gives it.
  for (const int bits : {12, 13, 14}) {
    SCOPED_TRACE(bits);
    std::mt19937 random(static_cast<unsigned>(bits));
    const unsigned half = FirstFreeCode + ((1u << bits) - 2 - FirstFreeCode) / 2;
    std::vector<unsigned> codes = {'a'};
    int width = kMinCodeBits;
    for (int round = 0; round < 2; ++round) {
      // The length of each code's string, to keep them all well within the stack.
      std::vector<unsigned> length(2 * half, 1);
      unsigned previous = codes.back();
      unsigned nextCode = FirstFreeCode;
      auto push = [&](unsigned c) {
        length[nextCode] = length[previous] + 1;
        if (length[c] > 3000) c = 'a' + random() % 26;
        PushWidened(codes, width, c);
        previous = c;
        ++nextCode;
      };
      while (nextCode < half) {
        const unsigned pick = random() % 100;
        const unsigned made = nextCode - FirstFreeCode;
        if (pick < 70 || made == 0) {
          push(nextCode);
        } else if (pick < 97) {
          push(nextCode - 1 - random() % std::min(made, 8u));
        } else {
          push(nextCode - 1 - random() % std::min(made, 400u));
        }
      }
      for (unsigned named = FirstFreeCode; named < half; ++named) push(named);
      codes.push_back(CodeReset);
      width = kMinCodeBits;
      codes.push_back('a' + random() % 26);
    }
    codes.push_back(CodeEnd);
    const Bytes stream = PackCodes(codes);
    Bytes expected;
    std::size_t at = 0;
    ASSERT_EQ(reference::Decode(stream.data(), stream.size(), at, bits, expected), kStreamEnded);
    ASSERT_GT(expected.size(), 4 * kHistoryLimit);  // each dictionary slides more than once

    Init(bits);
    decoder_.chainWalks = 0;
    Bytes out;
    EXPECT_EQ(Decode(stream, &out), kStreamEnded);
    EXPECT_TRUE(out == expected);
    EXPECT_GT(decoder_.chainWalks, 0u);
    Lender lender{&stream, 4096};
    EXPECT_EQ(Decode(lender, &out), kStreamEnded);
    EXPECT_TRUE(out == expected);
  }
}

TEST_F(Decoder, AgreesWithThePlainDecoderOnDamagedStreams) {
  // Pseudo-random codes, each valid when drawn, with now and then a rule broken.
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    const int bits = 12 + round % 3;
    std::vector<unsigned> codes = {static_cast<unsigned>(random() % 256)};
    unsigned nextCode = FirstFreeCode;
    int width = kMinCodeBits;
    const int count = 50 + static_cast<int>(random() % 3000);
    for (int i = 0; i < count; ++i) {
      const unsigned pick = random() % 100;
      unsigned c;
      if (pick < 2) {
        c = nextCode + 1 + random() % 5;  // above NextCode
      } else if (pick < 4) {
        codes.push_back(CodeReset);
        width = kMinCodeBits;
        nextCode = FirstFreeCode;
        codes.push_back(random() % 256);
        continue;
      } else if (pick < 40) {
        c = random() % 256;
      } else if (pick < 50) {
        c = nextCode;
      } else {
        c = nextCode > FirstFreeCode ? FirstFreeCode + random() % (nextCode - FirstFreeCode) : 'a';
      }
      if (c >= (1u << bits) - 1) break;
      PushWidened(codes, width, c);
      ++nextCode;
    }
    if (round % 2 == 0) codes.push_back(CodeEnd);
    Bytes stream = PackCodes(codes);
    if (round % 5 == 1 && !stream.empty()) stream[random() % stream.size()] ^= 0x10;

    Init(bits);
    Bytes out;
    const int result = Decode(stream, &out);
    Bytes expected;
    std::size_t at = 0;
    EXPECT_EQ(result, reference::Decode(stream.data(), stream.size(), at, bits, expected)) << round;
    EXPECT_TRUE(out == expected) << round;
    Lender lender{&stream, 1 + static_cast<std::size_t>(round) % 17};
    Init(bits);
    EXPECT_EQ(Decode(lender, &out), result) << "lent, round " << round;
    EXPECT_TRUE(out == expected) << "lent, round " << round;
  }
}

}  // namespace
}  // namespace lzw
