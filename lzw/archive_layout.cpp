/*
 * Cuts a member name after its last backslash or colon, possibly leaving nothing.
 */
#include "lzw/archive_layout.h"

namespace lzw {

std::string MemberFileName(std::string_view name) {
  const std::size_t cut = name.find_last_of("\\:");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  return std::string(name);
}

}  // namespace lzw
