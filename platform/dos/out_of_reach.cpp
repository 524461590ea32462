#include "platform/dos/out_of_reach.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/bios/ascii.h"

#include <string>
#include <vector>

namespace platform {

int CountFilesOutOfReach(DosFs& dos, std::string_view pattern) {
  const std::string dir = dos.HostCurrentDirectory();
  if (dir.empty()) return 0;
  // The names the last search of this directory could not show, else a reading of its own.
  std::vector<std::string> names;
  if (auto known = dos.UnreachableNamesHere()) {
    names = std::move(*known);
  } else {
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    while (const dirent* entry = readdir(d)) names.emplace_back(entry->d_name);
    closedir(d);
  }
  int count = 0;
  for (const std::string& name : names) {
    if (name.empty() || name.front() == '.' || DosNameFromHost(name)) continue;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size() || name.size() - dot - 1 > 3) continue;
    const std::string extension = AsciiUpper(std::string_view(name).substr(dot + 1));
    // The name part is what DOS cannot show; the extension alone says whether it is of the kind.
    if (!MatchesDosPattern("X." + extension, pattern)) continue;
    struct stat st;
    if (lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) ++count;
  }
  return count;
}

}  // namespace platform
