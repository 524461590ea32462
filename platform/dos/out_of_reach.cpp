#include "platform/dos/out_of_reach.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/bios/ascii.h"

#include <string>

namespace platform {

int CountFilesOutOfReach(DosFs& dos, std::string_view pattern) {
  const std::string dir = dos.HostCurrentDirectory();
  if (dir.empty()) return 0;
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  int count = 0;
  while (const dirent* entry = readdir(d)) {
    const std::string_view name = entry->d_name;
    if (name.empty() || name.front() == '.' || DosNameFromHost(name)) continue;
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size() || name.size() - dot - 1 > 3)
      continue;
    const std::string extension = AsciiUpper(name.substr(dot + 1));
    // The name part is what DOS cannot show; the extension alone says whether it is of the kind.
    if (!MatchesDosPattern("X." + extension, pattern)) continue;
    struct stat st;
    if (fstatat(dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ++count;
  }
  closedir(d);
  return count;
}

}  // namespace platform
