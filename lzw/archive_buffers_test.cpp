/*
 * Checks the archive reader and the member writer against in-memory files, with lambdas standing
 * in for the block callables. The lambdas note the sizes asked for, the number of calls or the
 * blocks received, so the tests see when a block moves as well as which bytes arrive. The pattern
 * from Sample feeds both the reader and the writer, and FileLog collects what a writer hands out.
 */
#include "lzw/archive_buffers.h"

#include <gtest/gtest.h>

#include <vector>

namespace lzw {
namespace {

using Bytes = std::vector<uint8_t>;

// Multiplying by 7 alone would repeat every 256 bytes; adding i / 256 shifts each later stretch by
// one, so byte 0 is 0 and byte 256 is 1, and swapped blocks show.
Bytes Sample(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return bytes;
}

TEST(ArchiveReader, DeliversTheFileInBlocksAndRetriesAfterTheEnd) {
  const Bytes file = Sample(5000);
  std::size_t offset = 0;
  std::vector<int> asked;
  auto readBlock = [&](uint8_t* buffer, int size) {
    asked.push_back(size);
    // The 5000 bytes come as 2048, 2048 and 904, then 0 once offset reaches the end.
    const int got = static_cast<int>(std::min<std::size_t>(size, file.size() - offset));
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), got, buffer);
    offset += static_cast<std::size_t>(got);
    return got;
  };
  ArchiveReader reader(readBlock);
  Bytes read;
  for (int byte; (byte = reader.ReadArchiveByte()) >= 0;)
    read.push_back(static_cast<uint8_t>(byte));
  EXPECT_EQ(read, file);
  EXPECT_EQ(asked, (std::vector<int>{2048, 2048, 2048, 2048}));  // the last read finds nothing
  EXPECT_EQ(reader(), -1);
  EXPECT_EQ(asked.size(), 5u);  // each call at the end tries again
}

TEST(ArchiveReader, ReadErrorIsTheEndOfDataUntilAReadSucceeds) {
  int calls = 0;
  ArchiveReader reader([&](uint8_t* buffer, int) {
    // Refill clamps -5 to a count of 0, so the buffer stays empty and the next call reads again.
    if (++calls == 1) return -5;
    buffer[0] = 42;
    return 1;
  });
  EXPECT_EQ(reader.ReadArchiveByte(), -1);
  EXPECT_EQ(reader.ReadArchiveByte(), 42);
  EXPECT_EQ(calls, 2);

  reader.Empty();  // a new archive: nothing of the old buffer is delivered
  EXPECT_EQ(reader.ReadArchiveByte(), 42);
  EXPECT_EQ(calls, 3);
}

struct FileLog {
  std::vector<Bytes> blocks;
  int failWith = 0;
  int operator()(const uint8_t* bytes, int size) {
    // Copied, because the writer reuses its buffer for the next block.
    blocks.emplace_back(bytes, bytes + size);
    return failWith;
  }
};

TEST(MemberWriter, WritesFullBlocksThenTheRestOnFlush) {
  const Bytes member = Sample(5000);
  FileLog log;
  MemberWriter writer([&](const uint8_t* b, int n) { return log(b, n); });
  for (uint8_t byte : member) EXPECT_EQ(writer.WriteMemberByte(byte), 0);
  ASSERT_EQ(log.blocks.size(), 2u);
  EXPECT_EQ(writer.Flush(), 0);
  ASSERT_EQ(log.blocks.size(), 3u);
  EXPECT_EQ(log.blocks[0].size(), 2048u);
  EXPECT_EQ(log.blocks[1].size(), 2048u);
  EXPECT_EQ(log.blocks[2].size(), 904u);
  Bytes joined;
  for (const Bytes& block : log.blocks) joined.insert(joined.end(), block.begin(), block.end());
  EXPECT_EQ(joined, member);
  EXPECT_EQ(writer.Flush(), 0);  // nothing left: no empty write
  EXPECT_EQ(log.blocks.size(), 3u);
}

TEST(MemberWriter, RunsFillTheSameBlocksAsSingleBytes) {
  const Bytes member = Sample(9000);
  FileLog single;
  FileLog runs;
  MemberWriter one([&](const uint8_t* b, int n) { return single(b, n); });
  MemberWriter many([&](const uint8_t* b, int n) { return runs(b, n); });
  for (uint8_t byte : member) one(byte);
  std::size_t at = 0;
  // The first two runs fill block one exactly; the 3000 spans a block edge and leaves 953 bytes,
  // and the empty run must change nothing.
  for (std::size_t size : {1, 2047, 1, 3000, 0, 2900}) {
    many(member.data() + at, size);
    at += size;
  }
  many(member.data() + at, member.size() - at);
  one.Flush();
  many.Flush();
  EXPECT_EQ(runs.blocks, single.blocks);
}

TEST(MemberWriter, ReportsTheWriteErrorAndSkipsAKeptMember) {
  FileLog log;
  log.failWith = 101;
  MemberWriter writer([&](const uint8_t* b, int n) { return log(b, n); });
  for (int i = 0; i < 2047; ++i) EXPECT_EQ(writer.WriteMemberByte(1), 0);
  EXPECT_EQ(writer.WriteMemberByte(1), 101);  // the byte that fills the block
  // Flush empties the buffer before it writes, so the failed block is not offered again.
  EXPECT_EQ(writer.WriteMemberByte(2), 0);    // and on: the member keeps what was written

  FileLog kept;
  MemberWriter skipping([&](const uint8_t* b, int n) { return kept(b, n); });
  skipping.SetSkipMember(true);
  for (int i = 0; i < 5000; ++i) skipping(static_cast<uint8_t>(i));
  skipping(Sample(3000).data(), 3000);
  EXPECT_EQ(skipping.Flush(), 0);
  EXPECT_TRUE(kept.blocks.empty());

  // Empty leaves the skip flag alone, so it is cleared separately.
  skipping.SetSkipMember(false);
  skipping.Empty();
  skipping(7);
  skipping.Flush();
  ASSERT_EQ(kept.blocks.size(), 1u);
  EXPECT_EQ(kept.blocks[0], Bytes{7});
}

}  // namespace
}  // namespace lzw
