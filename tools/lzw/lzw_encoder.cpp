#include "tools/lzw/lzw_encoder.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "lzw/lzw_decoder.h"

namespace lzw {
namespace {

using lzw::CodeEnd;
using lzw::CodeReset;
using lzw::CodeWiden;
using lzw::FirstFreeCode;

class CodeWriter {
 public:
  explicit CodeWriter(std::vector<uint8_t>& out) : out_(out) {}

  // Writes `code`, first widening as often as it needs; most significant bit first.
  void Put(unsigned code) {
    while (code >= (1u << width_)) {
      Raw(CodeWiden);
      ++width_;
    }
    Raw(code);
  }
  void Reset() {
    Raw(CodeReset);
    width_ = lzw::kMinCodeBits;
  }
  void Finish() {
    Raw(CodeEnd);
    if (held_ > 0) out_.push_back(static_cast<uint8_t>(bits_ << (8 - held_)));
    held_ = 0;
  }

 private:
  void Raw(unsigned code) {
    bits_ = (bits_ << width_) | code;
    held_ += width_;
    while (held_ >= 8) {
      held_ -= 8;
      out_.push_back(static_cast<uint8_t>(bits_ >> held_));
    }
  }

  std::vector<uint8_t>& out_;
  uint32_t bits_ = 0;
  int held_ = 0;
  int width_ = lzw::kMinCodeBits;
};

// (code, byte) -> code of the string extended by that byte; open addressing.
class Dictionary {
 public:
  static constexpr unsigned kSlots = 1u << 15;  // over twice the 16,124 entries of 14 bits

  Dictionary() : keys_(kSlots, kEmpty), codes_(kSlots) {}

  void Clear() { std::fill(keys_.begin(), keys_.end(), kEmpty); }

  // The slot of (prefix, byte): holding it, or the empty one where it goes.
  unsigned Find(unsigned prefix, uint8_t byte) const {
    const uint32_t key = (prefix << 8) | byte;
    unsigned slot = (key * 2654435761u) >> 17;
    while (keys_[slot] != kEmpty && keys_[slot] != key) slot = (slot + 1) & (kSlots - 1);
    return slot;
  }
  bool Holds(unsigned slot) const { return keys_[slot] != kEmpty; }
  unsigned Code(unsigned slot) const { return codes_[slot]; }
  void Insert(unsigned slot, unsigned prefix, uint8_t byte, unsigned code) {
    keys_[slot] = (prefix << 8) | byte;
    codes_[slot] = static_cast<uint16_t>(code);
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  std::vector<uint32_t> keys_;
  std::vector<uint16_t> codes_;
};

}  // namespace

struct StreamEncoder::State {
  State(int maxCodeBits, std::vector<uint8_t>& out)
      : writer(out), highest((1u << maxCodeBits) - 2) {}
  CodeWriter writer;
  Dictionary dictionary;
  // The highest code the decoder may define; the dictionary starts afresh after it.
  const unsigned highest;
  unsigned nextCode = FirstFreeCode;
  unsigned current = 0;  // the code of the string matched so far
  int length = 0;        // its length; 0 before the first byte
};

StreamEncoder::StreamEncoder(int maxCodeBits, std::vector<uint8_t>& out)
    : state_(std::make_unique<State>(maxCodeBits, out)) {
  assert(maxCodeBits >= 12 && maxCodeBits <= 14);
}

StreamEncoder::~StreamEncoder() = default;

void StreamEncoder::Feed(std::span<const uint8_t> data) {
  State& s = *state_;
  std::size_t i = 0;
  if (s.length == 0 && !data.empty()) {
    s.current = data[0];
    s.length = 1;
    i = 1;
  }
  for (; i < data.size(); ++i) {
    const uint8_t byte = data[i];
    // A string at the longest the decoder takes is sent as it stands; the entry the decoder then
    // defines is one the encoder never uses.
    const bool mayGrow = s.length < kMaxStringLength;
    unsigned slot = 0;
    if (mayGrow) {
      slot = s.dictionary.Find(s.current, byte);
      if (s.dictionary.Holds(slot)) {
        s.current = s.dictionary.Code(slot);
        ++s.length;
        continue;
      }
    }
    s.writer.Put(s.current);
    if (s.nextCode <= s.highest) {
      if (mayGrow) s.dictionary.Insert(slot, s.current, byte, s.nextCode);
      ++s.nextCode;
    } else {
      // The decoder has just defined the highest code on reading `current`.
      s.writer.Reset();
      s.dictionary.Clear();
      s.nextCode = FirstFreeCode;
    }
    s.current = byte;
    s.length = 1;
  }
}

void StreamEncoder::Finish() {
  State& s = *state_;
  if (s.length > 0) s.writer.Put(s.current);
  s.writer.Finish();
}

void AppendCodeStream(std::span<const uint8_t> data, int maxCodeBits, std::vector<uint8_t>& out) {
  StreamEncoder encoder(maxCodeBits, out);
  encoder.Feed(data);
  encoder.Finish();
}

void AppendMember(std::string_view name, std::span<const uint8_t> data, int maxCodeBits,
                  bool padding, std::vector<uint8_t>& archive) {
  if (padding) archive.push_back(0);
  archive.insert(archive.end(), name.begin(), name.end());
  archive.push_back(0);
  AppendCodeStream(data, maxCodeBits, archive);
}

}  // namespace lzw
