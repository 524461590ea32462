// The packing side of the archive format, for authors of installation disks: LZW code streams the
// installer's decoder reads, and archives of named members.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace lzw {

// Longest string one code may stand for: its expansion must fit the decoder's stack.
inline constexpr int kMaxStringLength = 4001;

// Appends the code stream of `data` to `out`, codes at most `maxCodeBits` (12, 13 or 14) wide.
// The stream keeps the decoder's rules: the first code after the start and after each reset is a
// byte code, a code is at most the entry being defined, the width grows before a code needs it and
// never past maxCodeBits, the dictionary is reset before it would pass its highest code, and the
// stream ends with the end code, zero-filled to a byte boundary.
void AppendCodeStream(std::span<const uint8_t> data, int maxCodeBits, std::vector<uint8_t>& out);

// The same code stream made piece by piece, for data too large to hold: the pieces fed one after
// another give the stream AppendCodeStream gives their whole. Codes are appended to `out` as they
// are made; the caller may take them out of it (and clear it) between calls.
class StreamEncoder {
 public:
  StreamEncoder(int maxCodeBits, std::vector<uint8_t>& out);
  ~StreamEncoder();
  StreamEncoder(const StreamEncoder&) = delete;
  StreamEncoder& operator=(const StreamEncoder&) = delete;

  void Feed(std::span<const uint8_t> data);
  // Sends the last string and the end code; nothing is fed after it.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Appends one archive member: an optional 00h, the name (no 00h in it), 00h and the code stream.
void AppendMember(std::string_view name, std::span<const uint8_t> data, int maxCodeBits,
                  bool padding, std::vector<uint8_t>& archive);

}  // namespace lzw
