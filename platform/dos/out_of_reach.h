// Host files DOS cannot see: a listing that finds its files by a DOS pattern can still say how
// many of the user's files of that kind it could not show.
#pragma once

#include <string_view>

#include "platform/dos/dosfs.h"

namespace platform {

// The regular files of the current directory whose host names no DOS name stands for (longer
// than 8.3, blanks or other characters DOS refuses, a second dot) while their extension matches
// the pattern's: "my hunt.ct1" and "longfilename.ct2" for "*.CT*". 0 when the directory cannot be
// read.
int CountFilesOutOfReach(DosFs& dos, std::string_view pattern);

}  // namespace platform
