// The first bytes of a file, by which a program tells what kind of file it is (an executable's
// header, a script's "#!", a text or a data file) before it reads the rest.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dosfs.h"

namespace platform {

// The first count bytes of the DOS file at path (fewer in a shorter file); nothing when it cannot
// be opened or read (a directory among them).
std::optional<std::string> FileHead(DosFs& dos, std::string_view path, size_t count);

}  // namespace platform
