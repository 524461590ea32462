/*
 * Reads up to count bytes from a file's start with one Read call.
 */
#include "platform/dos/file_head.h"

#include "platform/dos/read_handle.h"

namespace platform {

std::optional<std::string> FileHead(DosFs& dos, std::string_view path, size_t count) {
  ReadHandle handle(dos);
  if (handle.Open(path) != kDosOk) return std::nullopt;
  std::string head(count, '\0');
  size_t done = 0;
  if (dos.Read(handle.get(), head.data(), head.size(), &done) != kDosOk) return std::nullopt;
  // Cuts the unused zero bytes when Read delivered less.
  head.resize(done);
  return head;
}

}  // namespace platform
