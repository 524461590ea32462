// A plain LZW decoder for tests: one bit at a time, strings expanded code by code onto a
// 4002-byte stack, no history. The decoder proper must give exactly its bytes and results. And
// the packer that writes codes as the decoders read them, for tests that make their streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lzw/lzw_decoder.h"

namespace lzw::reference {

// Decodes one stream of data[position..size), moving position past the bytes it took. Returns
// kStreamEnded or kStreamDamaged; `out` gets the bytes decoded up to the end or the damage.
inline int Decode(const uint8_t* data, std::size_t size, std::size_t& position, int maxCodeBits,
                  std::vector<uint8_t>& out) {
  const unsigned slots = static_cast<unsigned>(DictionarySize(maxCodeBits));
  std::vector<uint16_t> parent(slots);
  std::vector<uint8_t> last(slots);
  uint8_t stack[kStackSize];
  unsigned byte = 0;
  int bitsLeft = 0;
  unsigned width = 9;
  auto readCode = [&](unsigned& code) {
    code = 0;
    for (unsigned i = 0; i < width; ++i) {
      if (bitsLeft == 0) {
        if (position >= size) return false;
        byte = data[position++];
        bitsLeft = 8;
      }
      code = (code << 1) | ((byte >> 7) & 1);
      byte <<= 1;
      --bitsLeft;
    }
    return true;
  };
  // Writes the string of `code` from stack[start] upwards, last byte first; -1 when too long.
  auto expand = [&](unsigned code, int start) {
    int at = start;
    for (int steps = 0; code > 255; ++steps) {
      if (steps == kMaxExpandSteps) return -1;
      stack[at++] = last[code];
      code = parent[code];
    }
    stack[at] = static_cast<uint8_t>(code);
    return at;
  };
  for (;;) {
    unsigned nextCode = FirstFreeCode;
    width = 9;
    unsigned code;
    if (!readCode(code)) return kStreamDamaged;
    if (code == CodeEnd) return kStreamEnded;
    if (code > 255) return kStreamDamaged;
    out.push_back(static_cast<uint8_t>(code));
    unsigned previous = code;
    uint8_t first = static_cast<uint8_t>(code);
    for (;;) {
      if (!readCode(code)) return kStreamDamaged;
      if (code == CodeEnd) return kStreamEnded;
      if (code == CodeReset) break;
      if (code == CodeWiden) {
        if (width == static_cast<unsigned>(maxCodeBits)) return kStreamDamaged;
        ++width;
        continue;
      }
      int top;
      if (code >= nextCode) {
        if (code > nextCode) return kStreamDamaged;
        stack[0] = first;
        top = expand(previous, 1);
      } else {
        top = expand(code, 0);
      }
      if (top < 0) return kStreamDamaged;
      first = stack[top];
      for (int i = top; i >= 0; --i) out.push_back(stack[i]);
      if (nextCode >= slots) return kStreamDamaged;
      parent[nextCode] = static_cast<uint16_t>(previous);
      last[nextCode] = first;
      ++nextCode;
      previous = code;
    }
  }
}

// Packs codes most significant bit first, at the widths the decoder reads them: 9 bits at the
// start and after CodeReset, one more after each CodeWiden.
class CodePacker {
 public:
  explicit CodePacker(std::vector<uint8_t>& out) : out_(out) {}
  unsigned Width() const { return width_; }
  void Put(unsigned code) {
    held_ = (held_ << width_) | (code & ((1u << width_) - 1));
    bits_ += width_;
    while (bits_ >= 8) {
      bits_ -= 8;
      out_.push_back(static_cast<uint8_t>(held_ >> bits_));
    }
    if (code == CodeWiden) ++width_;
    if (code == CodeReset) width_ = kMinCodeBits;
  }
  // Zero bits up to the byte boundary, where the next stream starts at 9 bits.
  void EndStream() {
    if (bits_ > 0) out_.push_back(static_cast<uint8_t>(held_ << (8 - bits_)));
    bits_ = 0;
    width_ = kMinCodeBits;
  }

 private:
  std::vector<uint8_t>& out_;
  uint32_t held_ = 0;  // only the low bits_ bits are still to be written
  unsigned bits_ = 0;
  unsigned width_ = kMinCodeBits;
};

}  // namespace lzw::reference
