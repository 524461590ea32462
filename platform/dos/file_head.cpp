#include "platform/dos/file_head.h"

namespace platform {

std::optional<std::string> FileHead(DosFs& dos, std::string_view path, size_t count) {
  int handle = -1;
  if (dos.Open(path, DosAccess::kRead, &handle) != kDosOk) return std::nullopt;
  std::string head(count, '\0');
  size_t done = 0;
  const int code = dos.Read(handle, head.data(), head.size(), &done);
  dos.Close(handle);
  if (code != kDosOk) return std::nullopt;
  head.resize(done);
  return head;
}

}  // namespace platform
