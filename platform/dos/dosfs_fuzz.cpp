// DOS paths from outside (typed by users, taken from scripts and archives) must never reach past
// their drive's root. The input is split at the first 00h-01h pair into two paths; each is tried
// as every kind of name the layer takes, and afterwards nothing but the drive may stand beside it.
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos/dosfs.h"

namespace {

int RemoveAll(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

// A fresh base directory for each input, removed afterwards.
std::string& Base() {
  static std::string base;
  return base;
}

void MakeBase() {
  std::string pattern = "/tmp/tirax-dosfs-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  mkdir((pattern + "/root").c_str(), 0777);
  mkdir((pattern + "/root/SUB").c_str(), 0777);
  Base() = pattern;
}

// Only the drive's root stands in the base directory.
void CheckNothingOutside() {
  DIR* d = opendir(Base().c_str());
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != ".." && n != "root") {
      std::fprintf(stderr, "made outside the drive: %s\n", n.c_str());
      std::abort();
    }
  }
  closedir(d);
}

void CheckFullPath(platform::DosFs& dos, std::string_view path) {
  std::string full;
  if (dos.FullPath(path, &full) != platform::kDosOk) return;
  if (full.size() < 3 || full[1] != ':' || full[2] != '\\' ||
      full.find("\\..") != std::string::npos || full.find('/') != std::string::npos)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t cut = input.find(std::string("\0\1", 2));
  std::string a = input.substr(0, cut), b = cut == std::string::npos ? "X" : input.substr(cut + 2);
  MakeBase();
  // Only where the calls lead and what they leave on the disk are checked, not what they return.
  const auto tried = [](platform::DosCode) {};
  platform::DosFs dos;
  dos.MapDrive('C', Base() + "/root");
  tried(dos.ChangeDirectory("C:\\SUB"));
  dos.devices().SetTarget(platform::DosDevice::kLpt1, "/dev/null");
  for (const std::string& p : {a, b}) {
    CheckFullPath(dos, p);
    int h;
    if (dos.Create(p, &h) == platform::kDosOk) {
      size_t done;
      tried(dos.Write(h, "x", 1, &done));
      tried(dos.Close(h));
    }
    if (dos.Open(p, platform::DosAccess::kRead, &h) == platform::kDosOk) tried(dos.Close(h));
    tried(dos.MakeDirectory(p));
    platform::DosDirEntry e;
    for (int r = dos.FindFirst(p, platform::kAttrAll, &e); r == 0; r = dos.FindNext(&e)) {
    }
    std::string host;
    if (dos.HostPathOf(p, &host) == platform::kDosOk &&
        host.compare(0, Base().size() + 5, Base() + "/root") != 0)
      std::abort();
  }
  tried(dos.Rename(a, b));
  tried(dos.Delete(a));
  tried(dos.RemoveDirectory(b));
  CheckNothingOutside();
  nftw(Base().c_str(), RemoveAll, 8, FTW_DEPTH | FTW_PHYS);
  return 0;
}
