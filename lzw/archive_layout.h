// The archive layout: a plain sequence of members, each an optional 00h, a name ended by 00h and a
// code stream ended by CodeEnd. No header, count, size or checksum; the archive ends where its
// data ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lzw {

inline constexpr int kArchiveCodeBits = 14;          // every member of an archive is decoded so
inline constexpr std::size_t kMemberNameLimit = 80;  // bytes of a name kept; the rest is dropped

// Reads the next member's name from the byte source (int() giving 0..255 or -1). One 00h before
// the name is skipped, and a second one is ignored as well. Returns false at the end of the
// archive; a name cut off by the end of the data is dropped.
template <typename Source>
bool ReadMemberName(Source&& source, std::string& name) {
  name.clear();
  int byte = source();
  if (byte == 0) byte = source();
  do {
    if (byte < 0) return false;
    if (byte != 0 && name.size() < kMemberNameLimit) name.push_back(static_cast<char>(byte));
    byte = source();
  } while (byte != 0);
  return true;
}

// The member's file name (name plus extension): the directory part, up to the last backslash or
// drive colon, is dropped.
std::string MemberFileName(std::string_view name);

}  // namespace lzw
