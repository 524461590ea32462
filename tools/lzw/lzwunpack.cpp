// lzwunpack [-b 12|13|14] -l ARCHIVE | -c ARCHIVE | [-f] ARCHIVE DIR
// Lists (-l) the members of an archive, writes their bytes one after another to standard output
// (-c), or extracts them into DIR under their bare file names. Every member goes through the
// installer's own decoder. A damaged member is named and ends the run with status 1. A file that
// already exists in DIR is not replaced unless -f is given: it is named, the other members are
// still extracted, and the run ends with status 1. A replacing file takes the old one's place only
// once it is complete and on the disk; files are put in place in batches, one flush for each.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lzw/archive_buffers.h"
#include "lzw/archive_layout.h"
#include "lzw/lzw_decoder.h"
#include "platform/bios/cp437.h"
#include "platform/host/command_line.h"
#include "tools/common/host_files.h"

namespace {

constexpr platform::ProgramUsage kUsage{
    "lzwunpack",
    "lzwunpack [-b 12|13|14] -l ARCHIVE\n"
    "lzwunpack [-b 12|13|14] -c ARCHIVE\n"
    "lzwunpack [-b 12|13|14] [-f] ARCHIVE DIR\n"
    "lzwunpack --help | --version",
    "Lists (-l) the members of an installer archive, writes their bytes to standard output (-c)\n"
    "or extracts them into DIR, replacing existing files only with -f.\n"};

int Fail(const std::string& message) {
  std::fprintf(stderr, "lzwunpack: %s\n", platform::EscapeControls(message).c_str());
  return 1;
}

// Where a member goes on the host: its file name without any directory part, "" when nothing
// usable is left. A '/' is no separator on DOS, but here it would be one, so it is cut as well.
std::string HostFileName(const std::string& memberName) {
  std::string name = lzw::MemberFileName(memberName);
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (name == "." || name == "..") return "";
  return platform::Cp437TextToUtf8(name);
}

// The decoder's runs of output written to a descriptor as they come, in pieces of up to the
// decoder's history; the first error is kept for the report.
struct RunWriter {
  int fd;
  int* error;
  std::size_t* written = nullptr;
  void operator()(const uint8_t* bytes, std::size_t size) const {
    if (*error == 0 && !hostfiles::WriteAll(fd, bytes, size)) *error = errno;
    if (written != nullptr) *written += size;
  }
};

// The archive is read in large blocks: the installer's 2,048 bytes are for DOS, not for the host.
constexpr int kReadBlock = 128 * 1024;

// How many finished files wait for their flush and rename at most: enough that the flushes cost
// little beside the writing, few enough that a killed run leaves a bounded number of work files.
constexpr std::size_t kBatchFiles = 1024;
constexpr std::size_t kBatchBytes = std::size_t{64} << 20;

}  // namespace

int main(int argc, char** argv) {
  int bits = lzw::kArchiveCodeBits;
  bool list = false;
  bool toStdout = false;
  bool replace = false;
  if (auto status = platform::HostToolOption(argc, argv, kUsage)) return *status;
  if (auto status = platform::RefuseLongOptions(argc, argv, kUsage)) return *status;
  for (int option; (option = getopt(argc, argv, ":b:lcf")) != -1;) {
    if (option == 'b' && (std::strcmp(optarg, "12") == 0 || std::strcmp(optarg, "13") == 0 ||
                          std::strcmp(optarg, "14") == 0)) {
      bits = std::atoi(optarg);
    } else if (option == 'l') {
      list = true;
    } else if (option == 'c') {
      toStdout = true;
    } else if (option == 'f') {
      replace = true;
    } else if (option == 'b') {
      return platform::UsageError(kUsage, "-b takes 12, 13 or 14");
    } else {
      return platform::GetoptError(kUsage, option, optopt);
    }
  }
  const int operands = argc - optind;
  const bool extract = !list && !toStdout;
  // Extraction names its directory: an empty or forgotten one must not mean "here" or "/".
  if (list && toStdout) return platform::UsageError(kUsage, "-l and -c exclude each other");
  if (replace && !extract) return platform::UsageError(kUsage, "-f is for extracting");
  if (operands != (extract ? 2 : 1)) {
    return platform::UsageError(
        kUsage, extract ? "extracting needs an ARCHIVE and a DIR" : "one ARCHIVE only");
  }
  const std::string archivePath = argv[optind];
  const std::string directory = extract ? argv[optind + 1] : "";
  if (extract && directory.empty()) {
    return platform::UsageError(kUsage, "the target directory is an empty name");
  }

  const int archiveFd = open(archivePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (archiveFd < 0) return Fail(archivePath + ": " + std::strerror(errno));
  int readError = 0;
  auto readBlock = [archiveFd, &readError](uint8_t* buffer, int size) {
    const int got = hostfiles::ReadBlock(archiveFd, buffer, size);
    if (got < 0) readError = errno;
    return got;
  };
  lzw::ArchiveReader<decltype(readBlock), kReadBlock> reader(readBlock);

  lzw::LzwDecoder decoder;
  if (lzw::DecoderInit(
          decoder, [](std::size_t size) { return std::malloc(size); }, bits) !=
      lzw::kDecodeOk) {
    return Fail("out of memory");
  }
  int writeError = 0;
  const RunWriter toFd{STDOUT_FILENO, &writeError};

  int status = 0;
  int refused = 0;
  hostfiles::PendingBatch batch;
  std::size_t batchBytes = 0;
  // Puts the batch's files in place; false (with the status set) when that failed.
  auto commit = [&]() {
    std::string error;
    const bool done = batch.Commit(
        [&](const std::string& target, int why) {
          if (why == EEXIST && !replace) {
            Fail(target + " exists; not replaced (-f replaces)");
            ++refused;
          } else {
            status = Fail(target + ": " + std::strerror(why));
          }
        },
        error);
    batchBytes = 0;
    if (!done) status = Fail(error);
    return done && status == 0;
  };
  std::string name;
  for (int index = 1;; ++index) {
    if (!lzw::ReadMemberName(reader, name)) {
      if (readError != 0) {
        status = Fail(archivePath + ": " + std::strerror(readError));
      } else if (!name.empty()) {
        status = Fail(archivePath + ": the archive ends inside the name of member " +
                      std::to_string(index));
      }
      break;
    }
    // A member's name comes from whoever made the archive: no control byte of it is printed.
    const std::string shown = platform::EscapeControls(platform::Cp437TextToUtf8(name));
    const std::string which = "member " + std::to_string(index) + " \"" + shown + "\"";
    int result;
    if (list) {
      result = lzw::DecodeStream(decoder, reader, [](const uint8_t*, std::size_t) {});
    } else if (toStdout) {
      result = lzw::DecodeStream(decoder, reader, toFd);
    } else {
      const std::string fileName = HostFileName(name);
      if (fileName.empty()) {
        status = Fail(archivePath + ": " + which + " has no file name");
        break;
      }
      const std::string target = directory + "/" + fileName;
      struct stat existing;
      if (!replace && lstat(target.c_str(), &existing) == 0) {
        // Read past the member so that the ones after it are still found.
        result = lzw::DecodeStream(decoder, reader, [](const uint8_t*, std::size_t) {});
        if (result == lzw::kStreamEnded) {
          Fail(target + " exists; not replaced (-f replaces)");
          ++refused;
        }
      } else {
        std::string error;
        hostfiles::PendingFile file;
        if (!file.Create(directory, error)) {
          status = Fail(error);
          break;
        }
        result =
            lzw::DecodeStream(decoder, reader, RunWriter{file.Fd(), &writeError, &batchBytes});
        if (result == lzw::kStreamEnded && writeError == 0 &&
            !batch.Add(file, target, replace)) {
          writeError = errno;
        }
      }
    }
    if (writeError != 0) {
      const std::string written =
          toStdout ? std::string("standard output") : directory + "/" + HostFileName(name);
      status = Fail(written + ": " + std::strerror(writeError));
      break;
    }
    if (result != lzw::kStreamEnded) {
      status = Fail(readError != 0 ? archivePath + ": " + std::strerror(readError)
                                   : archivePath + ": " + which + " is damaged");
      break;
    }
    if (list) std::printf("%s\n", shown.c_str());
    if ((batch.Size() >= kBatchFiles || batchBytes >= kBatchBytes) && !commit()) break;
  }
  // The members finished before a failure are whole: they are put in place too.
  commit();
  lzw::DecoderFree(decoder, [](void* block, std::size_t) {
    std::free(block);
    return 0;
  });
  close(archiveFd);
  return refused > 0 ? 1 : status;
}
