// lzwunpack [-b 12|13|14] -l ARCHIVE | -c ARCHIVE | [-f] ARCHIVE DIR
// Lists (-l) the members of an archive, writes their bytes one after another to standard output
// (-c), or extracts them into DIR under their bare file names. Every member goes through the
// installer's own decoder. A damaged member is named and ends the run with status 1. A file that
// already exists in DIR is not replaced unless -f is given: it is named, the other members are
// still extracted, and the run ends with status 1. A replacing file takes the old one's place only
// once it is complete and on the disk; files are put in place in batches, one flush for each.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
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
    if (*error == 0 && !tools::WriteAll(fd, bytes, size)) *error = errno;
    if (written != nullptr) *written += size;
  }
};

// Where the decoder's output goes when it is not wanted: a listing, a member not extracted.
struct Discard {
  void operator()(const uint8_t*, std::size_t) const {}
};

// The archive is read in large blocks: the installer's 2,048 bytes are for DOS, not for the host.
constexpr int kReadBlock = 128 * 1024;

// How many finished files wait for their flush and rename at most: enough that the flushes cost
// little beside the writing, few enough that a killed run leaves a bounded number of work files.
constexpr std::size_t kBatchFiles = 1024;
constexpr std::size_t kBatchBytes = std::size_t{64} << 20;

enum class Mode { kList, kToStdout, kExtract };

struct Options {
  int bits = lzw::kArchiveCodeBits;
  Mode mode = Mode::kExtract;
  bool replace = false;
  std::string archivePath;
  std::string directory;  // where extracted members go
};

// The options getopt reads into `options` and the two modes asked for; the exit status of a
// usage error.
std::optional<int> ReadOptions(int argc, char** argv, Options& options, bool& list,
                               bool& toStdout) {
  for (int option; (option = getopt(argc, argv, ":b:lcf")) != -1;) {
    if (option == 'b' && (std::strcmp(optarg, "12") == 0 || std::strcmp(optarg, "13") == 0 ||
                          std::strcmp(optarg, "14") == 0)) {
      options.bits = std::atoi(optarg);
    } else if (option == 'l') {
      list = true;
    } else if (option == 'c') {
      toStdout = true;
    } else if (option == 'f') {
      options.replace = true;
    } else if (option == 'b') {
      return platform::UsageError(kUsage, "-b takes 12, 13 or 14");
    } else {
      return platform::GetoptError(kUsage, option, optopt);
    }
  }
  return std::nullopt;
}

// The options, or the exit status when the command line ends the run (a usage error, --help,
// --version).
std::optional<int> ParseCommandLine(int argc, char** argv, Options& options) {
  if (auto status = platform::HostToolOption(argc, argv, kUsage)) return status;
  if (auto status = platform::RefuseLongOptions(argc, argv, kUsage)) return status;
  bool list = false;
  bool toStdout = false;
  if (auto status = ReadOptions(argc, argv, options, list, toStdout)) return status;
  const int operands = argc - optind;
  const bool extract = !list && !toStdout;
  // Extraction names its directory: an empty or forgotten one must not mean "here" or "/".
  if (list && toStdout) return platform::UsageError(kUsage, "-l and -c exclude each other");
  if (options.replace && !extract) return platform::UsageError(kUsage, "-f is for extracting");
  if (operands != (extract ? 2 : 1)) {
    return platform::UsageError(
        kUsage, extract ? "extracting needs an ARCHIVE and a DIR" : "one ARCHIVE only");
  }
  options.mode = list ? Mode::kList : toStdout ? Mode::kToStdout : Mode::kExtract;
  options.archivePath = argv[optind];
  if (extract) options.directory = argv[optind + 1];
  if (extract && options.directory.empty()) {
    return platform::UsageError(kUsage, "the target directory is an empty name");
  }
  return std::nullopt;
}

// One run over an open archive: each member listed, written out or extracted in turn.
class Unpacking {
 public:
  Unpacking(const Options& options, int archiveFd, lzw::LzwDecoder& decoder)
      : options_(options), decoder_(decoder), reader_(ReadFrom{archiveFd, &readError_}) {}

  // The exit status.
  int Run() {
    std::string name;
    for (int index = 1; NextMember(index, name); ++index) {
    }
    // The members finished before a failure are whole: they are put in place too.
    Commit();
    return refused_ > 0 ? 1 : status_;
  }

 private:
  struct ReadFrom {
    int fd;
    int* error;
    int operator()(uint8_t* buffer, int size) const {
      const int got = tools::ReadBlock(fd, buffer, size);
      if (got < 0) *error = errno;
      return got;
    }
  };

  // Reads the name of member `index` and the member; false when the run stops there (the end
  // of the archive or a failure, status_ then set).
  bool NextMember(int index, std::string& name) {
    const std::string& path = options_.archivePath;
    if (!lzw::ReadMemberName(reader_, name)) {
      if (readError_ != 0) {
        status_ = Fail(path + ": " + std::strerror(readError_));
      } else if (!name.empty()) {
        status_ =
            Fail(path + ": the archive ends inside the name of member " + std::to_string(index));
      }
      return false;
    }
    // A member's name comes from whoever made the archive: no control byte of it is printed.
    const std::string shown = platform::EscapeControls(platform::Cp437TextToUtf8(name));
    const std::string which = "member " + std::to_string(index) + " \"" + shown + "\"";
    std::optional<int> result = DecodeMember(name, which);
    if (!result) return false;
    if (writeError_ != 0) {
      const std::string written = options_.mode == Mode::kToStdout
                                      ? std::string("standard output")
                                      : options_.directory + "/" + HostFileName(name);
      status_ = Fail(written + ": " + std::strerror(writeError_));
      return false;
    }
    if (*result != lzw::kStreamEnded) {
      status_ = Fail(readError_ != 0 ? path + ": " + std::strerror(readError_)
                                     : path + ": " + which + " is damaged");
      return false;
    }
    if (options_.mode == Mode::kList) std::printf("%s\n", shown.c_str());
    return (batch_.Size() < kBatchFiles && batchBytes_ < kBatchBytes) || Commit();
  }

  // The decoder's result for the member, or nothing when it could not be started (status_ set).
  std::optional<int> DecodeMember(const std::string& name, const std::string& which) {
    if (options_.mode == Mode::kList) return lzw::DecodeStream(decoder_, reader_, Discard{});
    if (options_.mode == Mode::kToStdout) {
      return lzw::DecodeStream(decoder_, reader_, RunWriter{STDOUT_FILENO, &writeError_});
    }
    const std::string fileName = HostFileName(name);
    if (fileName.empty()) {
      status_ = Fail(options_.archivePath + ": " + which + " has no file name");
      return std::nullopt;
    }
    const std::string target = options_.directory + "/" + fileName;
    struct stat existing;
    if (!options_.replace && lstat(target.c_str(), &existing) == 0) {
      // Read past the member so that the ones after it are still found.
      const int result = lzw::DecodeStream(decoder_, reader_, Discard{});
      if (result == lzw::kStreamEnded) Refuse(target);
      return result;
    }
    std::string error;
    tools::PendingFile file;
    if (!file.Create(options_.directory, error)) {
      status_ = Fail(error);
      return std::nullopt;
    }
    const int result =
        lzw::DecodeStream(decoder_, reader_, RunWriter{file.Fd(), &writeError_, &batchBytes_});
    if (result == lzw::kStreamEnded && writeError_ == 0 &&
        !batch_.Add(file, target, options_.replace)) {
      writeError_ = errno;
    }
    return result;
  }

  void Refuse(const std::string& target) {
    Fail(target + " exists; not replaced (-f replaces)");
    ++refused_;
  }

  // Puts the batch's files in place; false (with the status set) when that failed.
  bool Commit() {
    std::string error;
    const bool done = batch_.Commit(
        [this](const std::string& target, int why) {
          if (why == EEXIST && !options_.replace) {
            Refuse(target);
          } else {
            status_ = Fail(target + ": " + std::strerror(why));
          }
        },
        error);
    batchBytes_ = 0;
    if (!done) status_ = Fail(error);
    return done && status_ == 0;
  }

  const Options& options_;
  lzw::LzwDecoder& decoder_;
  int readError_ = 0;
  int writeError_ = 0;
  lzw::ArchiveReader<ReadFrom, kReadBlock> reader_;
  int status_ = 0;
  int refused_ = 0;
  tools::PendingBatch batch_;
  std::size_t batchBytes_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (auto status = ParseCommandLine(argc, argv, options)) return *status;
  tools::InputFile archive;
  if (!archive.Open(options.archivePath)) {
    return Fail(options.archivePath + ": " + std::strerror(errno));
  }
  lzw::OwnedDecoder decoder;
  if (decoder.Init(options.bits) != lzw::kDecodeOk) return Fail("out of memory");
  return Unpacking(options, archive.Fd(), decoder.Get()).Run();
}
