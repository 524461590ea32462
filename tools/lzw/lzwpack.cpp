// lzwpack [-b 12|13|14] ARCHIVE FILE...
// Packs the files into an archive the installer extracts, each member named by its file's bare
// name in the DOS character set. The archive replaces ARCHIVE only once it is complete; it is
// written as it is made, the files read a block at a time.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lzw/archive_layout.h"
#include "platform/bios/cp437.h"
#include "platform/host/command_line.h"
#include "tools/common/host_files.h"
#include "tools/lzw/lzw_encoder.h"

namespace {

constexpr platform::ProgramUsage kUsage{
    "lzwpack",
    "lzwpack [-b 12|13|14] ARCHIVE FILE...\n"
    "lzwpack --help | --version",
    "Packs each FILE as a member of ARCHIVE, for the installer to extract; -b is the largest\n"
    "code width (default 14; the installer reads archives of every width).\n"};

int Fail(const std::string& message) {
  std::fprintf(stderr, "lzwpack: %s\n", message.c_str());
  return 1;
}

// The member name for a host file, or "" with `error` set when the installer could not use it.
std::string MemberName(const std::string& path, std::string& error) {
  const std::string bare = tools::BareName(path);
  const std::string name = platform::Utf8ToCp437(bare);
  if (platform::Cp437TextToUtf8(name) != bare) {
    error = path + ": the name has characters the DOS character set lacks";
  } else if (name.empty() || name == "." || name == ".." || name == "/") {
    error = path + ": not a file name";
  } else if (name.find_first_of("\\:") != std::string::npos) {
    error = path + ": the installer would take part of the name for a directory";
  } else if (name.size() > lzw::kMemberNameLimit) {
    error = path + ": the name is longer than 80 characters";
  } else {
    return name;
  }
  return "";
}

// The options read, the code width into *bits; the exit status when they are not ones to run.
std::optional<int> ReadOptions(int argc, char** argv, int* bits) {
  if (auto status = platform::HostToolOption(argc, argv, kUsage)) return status;
  if (auto status = platform::RefuseLongOptions(argc, argv, kUsage)) return status;
  for (int option; (option = getopt(argc, argv, ":b:")) != -1;) {
    if (option == 'b' && (std::strcmp(optarg, "12") == 0 || std::strcmp(optarg, "13") == 0 ||
                          std::strcmp(optarg, "14") == 0)) {
      *bits = std::atoi(optarg);
    } else if (option == 'b') {
      return platform::UsageError(kUsage, "-b takes 12, 13 or 14");
    } else {
      return platform::GetoptError(kUsage, option, optopt);
    }
  }
  if (argc - optind < 2) return platform::UsageError(kUsage, "an ARCHIVE and at least one FILE");
  return std::nullopt;
}

// The archive being written: bytes made but not yet written go out a block's worth at a time.
struct ArchiveOut {
  int fd;
  int bits;
  std::vector<uint8_t> made;
  std::vector<uint8_t> block = std::vector<uint8_t>(std::size_t{1} << 16);

  bool WriteMade() {
    const bool written = tools::WriteAll(fd, made.data(), made.size());
    made.clear();
    return written;
  }
};

// One file packed as a member, its name first; false with *error set when it cannot be.
bool PackMember(ArchiveOut& out, const std::string& path, const std::string& archivePath,
                std::string* error) {
  const std::string name = MemberName(path, *error);
  if (name.empty()) return false;
  const int input = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (input < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  out.made.insert(out.made.end(), name.begin(), name.end());
  out.made.push_back(0);
  lzw::StreamEncoder encoder(out.bits, out.made);
  for (;;) {
    const int got = tools::ReadBlock(input, out.block.data(), static_cast<int>(out.block.size()));
    if (got < 0) {
      *error = path + ": " + std::strerror(errno);
      close(input);
      return false;
    }
    if (got == 0) break;
    encoder.Feed(std::span<const uint8_t>(out.block.data(), static_cast<std::size_t>(got)));
    if (out.made.size() >= out.block.size() && !out.WriteMade()) {
      *error = archivePath + ": " + std::strerror(errno);
      close(input);
      return false;
    }
  }
  close(input);
  encoder.Finish();
  if (out.WriteMade()) return true;
  *error = archivePath + ": " + std::strerror(errno);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int bits = lzw::kArchiveCodeBits;
  if (auto status = ReadOptions(argc, argv, &bits)) return *status;
  const std::string archivePath = argv[optind];

  // The archive is written as it is made, through a work file that replaces ARCHIVE only once
  // it is complete: a member's file is read a block at a time, so memory stays small whatever
  // the files' sizes.
  std::string error;
  tools::PendingFile file;
  if (!file.Create(tools::DirectoryOf(archivePath), error)) return Fail(error);
  ArchiveOut out{file.Fd(), bits, {}};
  for (int i = optind + 1; i < argc; ++i)
    if (!PackMember(out, argv[i], archivePath, &error)) return Fail(error);
  if (!file.Commit(archivePath, error)) return Fail(error);
  return 0;
}
