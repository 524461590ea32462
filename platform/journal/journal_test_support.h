// For the journal's tests: what a directory tree holds, compared whole (names, kinds, contents or
// link targets, sizes, permissions and modification times to the nanosecond).
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace platform::journal::test_support {

struct Entry {
  mode_t mode = 0;
  int64_t mtimeNs = 0;
  std::string content;  // a file's bytes, a link's target; empty for a directory
  bool operator==(const Entry&) const = default;
};
using Tree = std::map<std::string, Entry>;

inline void Walk(const std::string& root, const std::string& relative, Tree* tree,
                 bool directoryTimes) {
  const std::string path = relative.empty() ? root : root + "/" + relative;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  Entry e;
  e.mode = st.st_mode;
  e.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  if (S_ISDIR(st.st_mode) && !directoryTimes) e.mtimeNs = 0;
  if (S_ISREG(st.st_mode)) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    e.content = out.str();
  } else if (S_ISLNK(st.st_mode)) {
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    if (n > 0) e.content.assign(target, static_cast<size_t>(n));
  }
  (*tree)[relative.empty() ? "." : relative] = e;
  if (!S_ISDIR(st.st_mode)) return;
  if (DIR* d = opendir(path.c_str())) {
    while (const dirent* de = readdir(d)) {
      const std::string name = de->d_name;
      if (name == "." || name == "..") continue;
      Walk(root, relative.empty() ? name : relative + "/" + name, tree, directoryTimes);
    }
    closedir(d);
  }
}

inline Tree TreeOf(const std::string& root, bool directoryTimes = true) {
  Tree tree;
  Walk(root, "", &tree, directoryTimes);
  return tree;
}

// The names whose entries differ, for a failure message.
inline std::string Differences(const Tree& want, const Tree& got) {
  std::string out;
  for (const auto& [name, e] : want) {
    const auto it = got.find(name);
    if (it == got.end())
      out += " missing:" + name;
    else if (!(it->second == e))
      out += " changed:" + name;
  }
  for (const auto& [name, e] : got)
    if (!want.count(name)) out += " extra:" + name;
  return out;
}

}  // namespace platform::journal::test_support
