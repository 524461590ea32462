#include "lzw/archive_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lzw/archive_buffers.h"
#include "lzw/lzw_decoder.h"

namespace lzw {
namespace {

struct StringSource {
  std::string bytes;
  std::size_t position = 0;
  int operator()() {
    return position < bytes.size() ? static_cast<uint8_t>(bytes[position++]) : -1;
  }
};

TEST(MemberName, ReadsTheNameAfterAtMostTwoZeros) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    bool found;
    std::string name;
    std::size_t after;  // bytes taken
  };
  const Case cases[] = {
      {"A.TXT\0rest"s, true, "A.TXT", 6},
      {"\0A.TXT\0"s, true, "A.TXT", 7},
      {"\0\0A.TXT\0"s, true, "A.TXT", 8},
      {"\0\0\0"s, true, "", 3},  // three zeros: an empty name
      {""s, false, "", 0},       // the end of the archive
      {"\0"s, false, "", 1},
      {"A.TX"s, false, "", 4},  // cut off by the end: dropped
      {std::string(100, 'N') + "\0X"s, true, std::string(80, 'N'), 101},
  };
  for (const Case& c : cases) {
    StringSource source{c.bytes};
    std::string name = "old";
    EXPECT_EQ(ReadMemberName(source, name), c.found) << c.bytes;
    if (c.found) {
      EXPECT_EQ(name, c.name);
    }
    EXPECT_EQ(source.position, c.after) << c.bytes;
  }
}

TEST(MemberName, DirectoryPartIsDropped) {
  EXPECT_EQ(MemberFileName("DOCS\\MANUAL.TXT"), "MANUAL.TXT");
  EXPECT_EQ(MemberFileName("C:\\TIRAX\\DOCS\\MANUAL.TXT"), "MANUAL.TXT");
  EXPECT_EQ(MemberFileName("A:README"), "README");
  EXPECT_EQ(MemberFileName("TIRAX.EXE"), "TIRAX.EXE");
  EXPECT_EQ(MemberFileName("DOCS\\"), "");
}

// Members back to back and with a padding byte, read through the buffered source the installer
// uses: each code stream starts on the byte after the previous member's end code.
TEST(Archive, MembersWithAndWithoutPadding) {
  using namespace std::string_literals;
  // 9-bit codes: 'A' 'B' CodeEnd / 'A' 259 CodeEnd / CodeEnd.
  const std::string ab = "\x20\x90\xA0\x00"s;
  const std::string aaa = "\x20\xC0\xE0\x00"s;
  const std::string empty = "\x80\x00"s;
  const std::string file =
      "DOCS\\AB.TXT\0"s + ab + "AAA.BIN\0"s + aaa + "\0EMPTY\0"s + empty + "\0"s;
  std::size_t offset = 0;
  ArchiveReader reader([&](uint8_t* buffer, int size) {
    const std::size_t got =
        std::min<std::size_t>(static_cast<std::size_t>(size), file.size() - offset);
    file.copy(reinterpret_cast<char*>(buffer), got, offset);
    offset += got;
    return static_cast<int>(got);
  });
  LzwDecoder decoder;
  ASSERT_EQ(DecoderInit(
                decoder, [](std::size_t size) { return ::operator new(size); }, kArchiveCodeBits),
            kDecodeOk);
  std::vector<std::pair<std::string, std::string>> members;
  std::string name;
  while (ReadMemberName(reader, name)) {
    std::string bytes;
    EXPECT_EQ(
        DecodeStream(decoder, reader, [&](uint8_t b) { bytes.push_back(static_cast<char>(b)); }),
        kStreamEnded);
    members.emplace_back(MemberFileName(name), bytes);
  }
  DecoderFree(decoder, [](void* block, std::size_t) {
    ::operator delete(block);
    return 0;
  });
  EXPECT_EQ(members, (std::vector<std::pair<std::string, std::string>>{
                         {"AB.TXT", "AB"}, {"AAA.BIN", "AAA"}, {"EMPTY", ""}}));
}

}  // namespace
}  // namespace lzw
