#include "tools/lzw/lzw_encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "lzw/archive_buffers.h"
#include "lzw/archive_layout.h"
#include "lzw/lzw_decoder.h"

namespace lzw {
namespace {

using lzw::CodeEnd;
using lzw::CodeReset;
using lzw::CodeWiden;
using lzw::FirstFreeCode;
using Bytes = std::vector<uint8_t>;

// What a code stream does, read independently of the decoder, and whether it keeps the rules
// the decoder does not check itself.
struct StreamFacts {
  int codes = 0;
  int resets = 0;
  int widenings = 0;
  unsigned highestEntry = 0;  // highest dictionary slot the decoder defines
  int longestString = 0;      // bytes of the longest string one code stands for
  bool ended = false;
  bool zeroFilled = false;
  std::size_t bytes = 0;  // up to the byte holding the end code's last bit
  std::string broken;     // the first rule broken
};

StreamFacts Inspect(const Bytes& stream, int maxCodeBits) {
  StreamFacts facts;
  std::size_t bit = 0;
  auto take = [&](int width, unsigned& code) {
    if (bit + static_cast<std::size_t>(width) > stream.size() * 8) return false;
    code = 0;
    for (int i = 0; i < width; ++i, ++bit)
      code = (code << 1) | ((stream[bit / 8] >> (7 - bit % 8)) & 1);
    return true;
  };
  int width = 9;
  unsigned nextCode = FirstFreeCode;
  unsigned previous = 0;
  std::vector<int> lengths(1u << maxCodeBits, 1);
  bool first = true;
  for (unsigned code; take(width, code);) {
    ++facts.codes;
    if (code == CodeEnd) {
      facts.ended = true;
      break;
    }
    if (first && code > 255) return facts.broken = "first code not a byte", facts;
    if (code == CodeReset) {
      ++facts.resets;
      width = 9;
      nextCode = FirstFreeCode;
      first = true;
      continue;
    }
    if (code == CodeWiden) {
      ++facts.widenings;
      if (++width > maxCodeBits) return facts.broken = "too wide", facts;
      continue;
    }
    if (code > nextCode && code > 255) return facts.broken = "code above NextCode", facts;
    const int length = code < 256 ? 1 : code == nextCode ? lengths[previous] + 1 : lengths[code];
    facts.longestString = std::max(facts.longestString, length);
    if (!first) {
      if (nextCode > (1u << maxCodeBits) - 2) return facts.broken = "entry past highest", facts;
      facts.highestEntry = std::max(facts.highestEntry, nextCode);
      lengths[nextCode] = lengths[previous] + 1;
      ++nextCode;
    }
    lengths[code] = length;  // byte codes, and the entry just completed
    previous = code;
    first = false;
  }
  facts.bytes = (bit + 7) / 8;
  facts.zeroFilled = bit % 8 == 0 || (stream[bit / 8] & (0xFF >> (bit % 8))) == 0;
  return facts;
}

void* Malloc(std::size_t size) {
  return std::malloc(size);
}
int Free(void* block, std::size_t) {
  std::free(block);
  return 0;
}

Bytes Decode(const Bytes& stream, int bits, int* result) {
  lzw::LzwDecoder decoder;
  EXPECT_EQ(lzw::DecoderInit(decoder, Malloc, bits), 0);
  std::size_t at = 0;
  Bytes out;
  *result = lzw::DecodeStream(
      decoder, [&]() -> int { return at < stream.size() ? stream[at++] : -1; },
      [&](uint8_t b) { out.push_back(b); });
  lzw::DecoderFree(decoder, Free);
  EXPECT_EQ(at, stream.size());
  return out;
}

Bytes Text(std::size_t size) {
  static const char* const words[] = {"muzzle ",  "velocity ", "drag ",   "the ",  "of ",
                                      "range ",   "table ",    "bullet ", "wind ", "drift.\r\n",
                                      "at ",      "1000 ",     "yards ",  "zero ", "sight ",
                                      "height, ", "G1 ",       "BC "};
  std::mt19937 random(7);
  Bytes text;
  while (text.size() < size) {
    const char* word = words[random() % std::size(words)];
    text.insert(text.end(), word, word + std::char_traits<char>::length(word));
  }
  text.resize(size);
  return text;
}

Bytes Binary(std::size_t size) {
  // Records of small numbers: what trajectory data and executables look like, compressible.
  std::mt19937 random(11);
  Bytes bytes;
  while (bytes.size() < size) {
    const uint32_t v = random() % 4096;
    for (uint8_t b : {uint8_t(v), uint8_t(v >> 8), uint8_t(0), uint8_t(random() % 3)})
      bytes.push_back(b);
  }
  bytes.resize(size);
  return bytes;
}

Bytes Random(std::size_t size) {
  std::mt19937 random(13);
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

TEST(Encoder, RoundTripsAtEveryWidth) {
  struct Case {
    const char* what;
    Bytes data;
    int minResets;  // at 14 bits
  };
  const Case cases[] = {
      {"empty", {}, 0},
      {"one byte", {0x7F}, 0},
      {"two equal bytes", {0, 0}, 0},
      {"text", Text(200000), 1},
      {"binary", Binary(200000), 1},
      {"run of one byte", Bytes(9000000, 'A'), 0},
      {"run of zeros", Bytes(50000, 0), 0},
      {"incompressible", Random(150000), 5},
      {"text after a run",
       [] {
         Bytes b(30000, ' ');
         Bytes t = Text(100000);
         b.insert(b.end(), t.begin(), t.end());
         return b;
       }(),
       0},
  };
  for (int bits : {12, 13, 14}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(bits) + " bits");
      Bytes stream;
      AppendCodeStream(c.data, bits, stream);
      const StreamFacts facts = Inspect(stream, bits);
      EXPECT_EQ(facts.broken, "");
      EXPECT_TRUE(facts.ended);
      EXPECT_TRUE(facts.zeroFilled);
      EXPECT_EQ(facts.bytes, stream.size());
      EXPECT_LE(facts.highestEntry, (1u << bits) - 2);
      if (bits == 14) {
        EXPECT_GE(facts.resets, c.minResets);
      }
      int result = 0;
      const Bytes back = Decode(stream, bits, &result);
      EXPECT_EQ(result, lzw::kStreamEnded);
      EXPECT_TRUE(back == c.data);
    }
  }
}

TEST(Encoder, UsesTheWholeDictionaryBeforeAReset) {
  // Incompressible data fills the dictionary quickly: each reset comes after the highest entry.
  for (int bits : {12, 13, 14}) {
    Bytes stream;
    AppendCodeStream(Random(100000), bits, stream);
    const StreamFacts facts = Inspect(stream, bits);
    EXPECT_EQ(facts.highestEntry, (1u << bits) - 2) << bits;
    EXPECT_GE(facts.resets, 2) << bits;
    EXPECT_GE(facts.widenings, facts.resets * (bits - 9)) << bits;
  }
}

TEST(Encoder, CompressesTextAndKeepsRunsWithinTheStack) {
  Bytes stream;
  AppendCodeStream(Text(200000), 14, stream);
  EXPECT_LT(stream.size(), 200000u * 45 / 100);
  EXPECT_EQ(Inspect(stream, 14).broken, "");

  // A run's strings grow by one byte per code; 1 + 2 + ... + 4001 bytes is about 8 MB, so this
  // one reaches the longest string the decoder's stack holds, and stays there. (At 12 bits the
  // dictionary is full before that.)
  for (int bits : {13, 14}) {
    stream.clear();
    AppendCodeStream(Bytes(9000000, 'A'), bits, stream);
    const StreamFacts facts = Inspect(stream, bits);
    EXPECT_EQ(facts.broken, "");
    EXPECT_EQ(facts.longestString, kMaxStringLength) << bits;
    EXPECT_LT(stream.size(), 9000u) << bits;
  }
}

// Fed in pieces, wherever they end (also inside a run longer than the decoder's stack and across
// a dictionary reset), the encoder makes the stream it makes of the whole.
TEST(Encoder, PiecesGiveTheStreamOfTheWhole) {
  Bytes data = Text(200000);
  data.insert(data.end(), 9000, 'z');  // a run past the longest string
  const Bytes random = Random(30000);
  data.insert(data.end(), random.begin(), random.end());
  for (int bits : {12, 14}) {
    Bytes whole;
    AppendCodeStream(data, bits, whole);
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{65536},
                              data.size()}) {
      Bytes pieces;
      StreamEncoder encoder(bits, pieces);
      for (std::size_t at = 0; at < data.size(); at += piece)
        encoder.Feed(std::span<const uint8_t>(data).subspan(at, std::min(piece, data.size() - at)));
      encoder.Finish();
      EXPECT_TRUE(pieces == whole) << bits << " bits, pieces of " << piece;
    }
  }
  Bytes empty, none;
  AppendCodeStream({}, 14, empty);
  StreamEncoder encoder(14, none);
  encoder.Feed({});
  encoder.Finish();
  EXPECT_EQ(none, empty) << "nothing fed is an empty stream";
}

TEST(Encoder, SeveralMembersWithAndWithoutPadding) {
  const std::vector<std::pair<std::string, Bytes>> members = {{"README.TXT", Text(5000)},
                                                              {"EMPTY.DAT", {}},
                                                              {"DATA\\TABLE.R01", Binary(70000)},
                                                              {"X", {'x'}},
                                                              {"NOISE.BIN", Random(40000)}};
  for (int bits : {12, 13, 14}) {
    for (bool padding : {false, true}) {
      SCOPED_TRACE(std::to_string(bits) + (padding ? " padded" : " packed"));
      Bytes file;
      for (std::size_t i = 0; i < members.size(); ++i) {
        // Padding before every other member, so both kinds meet in one archive.
        AppendMember(members[i].first, members[i].second, bits, padding && i % 2 == 1, file);
      }
      // Read back as the installer does: the buffered source, one name and stream after another.
      std::size_t offset = 0;
      lzw::ArchiveReader reader([&](uint8_t* buffer, int size) {
        const std::size_t got = std::min(static_cast<std::size_t>(size), file.size() - offset);
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), got, buffer);
        offset += got;
        return static_cast<int>(got);
      });
      lzw::LzwDecoder decoder;
      ASSERT_EQ(lzw::DecoderInit(decoder, Malloc, bits), 0);
      std::vector<std::pair<std::string, Bytes>> read;
      std::string name;
      while (lzw::ReadMemberName(reader, name)) {
        Bytes bytes;
        EXPECT_EQ(lzw::DecodeStream(decoder, reader, [&](uint8_t b) { bytes.push_back(b); }),
                  lzw::kStreamEnded);
        read.emplace_back(name, std::move(bytes));
      }
      lzw::DecoderFree(decoder, Free);
      EXPECT_TRUE(read == members);
    }
  }
}

}  // namespace
}  // namespace lzw
