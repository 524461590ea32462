// The buffered byte source over an archive and the buffered byte sink into a member's file. Both
// work in blocks of 2048 bytes (the source in larger ones where the caller asks) so that the
// decoder can go one byte at a time; the file itself is reached through a block callable, so the
// same buffers serve the installer's DOS files and the host files of the authors' tools.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace lzw {

inline constexpr int kBlockSize = 2048;

// ReadBlock: int(uint8_t* buffer, int size) gives the number of bytes read (0 at the end of the
// file) or a negative number on a read error. Reads are of BlockSize bytes.
template <typename ReadBlock, int BlockSize = kBlockSize>
class ArchiveReader {
 public:
  explicit ArchiveReader(ReadBlock readBlock) : readBlock_(std::move(readBlock)) {}

  // Forgets what the buffer holds (a newly opened archive).
  void Empty() {
    count_ = 0;
    position_ = 0;
  }

  // The next byte (0..255), or -1 at the end of the data or on a read error; the call after a -1
  // tries to read again.
  int ReadArchiveByte() {
    if (position_ == count_) [[unlikely]] {
      if (!Refill()) return -1;
    }
    return buffer_[position_++];
  }

  // As the decoder's byte source.
  int operator()() { return ReadArchiveByte(); }

  // Or lending the decoder its buffer: the bytes not yet taken (a new block when there are none;
  // empty at the end of the data or on a read error), and how many of them were used.
  std::pair<const uint8_t*, const uint8_t*> Window() {
    if (position_ == count_) Refill();
    return {buffer_.data() + position_, buffer_.data() + count_};
  }
  void Take(std::size_t used) { position_ += static_cast<int>(used); }

 private:
  bool Refill() {
    position_ = 0;
    const int got = readBlock_(buffer_.data(), BlockSize);
    count_ = std::clamp(got, 0, BlockSize);
    return count_ > 0;
  }

  ReadBlock readBlock_;
  std::array<uint8_t, BlockSize> buffer_;
  int count_ = 0;
  int position_ = 0;
};

// WriteBlock: int(const uint8_t* bytes, int size) writes the bytes and gives 0 or the error code.
template <typename WriteBlock>
class MemberWriter {
 public:
  explicit MemberWriter(WriteBlock writeBlock) : writeBlock_(std::move(writeBlock)) {}

  // Forgets what the buffer holds (a newly created member file).
  void Empty() { fill_ = 0; }

  // While set, nothing of the member reaches the file: the user chose to keep an existing one.
  bool SkipMember() const { return skipMember_; }
  void SetSkipMember(bool skip) { skipMember_ = skip; }

  // Buffers one byte; a full buffer is written. Returns 0 or the error code of that write.
  int WriteMemberByte(uint8_t byte) {
    buffer_[fill_++] = byte;
    if (fill_ == kBlockSize) [[unlikely]]
      return Flush();
    return 0;
  }

  // Writes what the buffer holds (what closing the member does first). Returns 0 or the error.
  int Flush() {
    const int size = fill_;
    fill_ = 0;
    if (size == 0 || skipMember_) return 0;
    return writeBlock_(buffer_.data(), size);
  }

  // As the decoder's byte sink: one byte, or a run of bytes. A run fills and writes the buffer
  // exactly as the same bytes one at a time would.
  void operator()(uint8_t byte) { WriteMemberByte(byte); }
  void operator()(const uint8_t* bytes, std::size_t size) {
    while (size > 0) {
      const std::size_t room = static_cast<std::size_t>(kBlockSize - fill_);
      const std::size_t part = std::min(room, size);
      std::memcpy(buffer_.data() + fill_, bytes, part);
      fill_ = static_cast<uint16_t>(fill_ + part);
      bytes += part;
      size -= part;
      if (fill_ == kBlockSize) Flush();
    }
  }

 private:
  WriteBlock writeBlock_;
  std::array<uint8_t, kBlockSize> buffer_;
  uint16_t fill_ = 0;
  bool skipMember_ = false;
};

}  // namespace lzw
