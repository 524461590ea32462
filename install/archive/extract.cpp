#include "install/archive/extract.h"

#include <memory>
#include <string>
#include <vector>

#include "install/fileops/install_log.h"
#include "lzw/archive_buffers.h"
#include "lzw/archive_layout.h"
#include "lzw/lzw_decoder.h"
#include "platform/dos/read_handle.h"
#include "platform/dos/work_file.h"

namespace archive {
namespace {

using platform::DosFs;

// Blocks of the installer's heap, at most `limit` bytes in all.
class Heap {
 public:
  explicit Heap(std::size_t limit) : limit_(limit) {}

  void* Allocate(std::size_t size) {
    if (size > limit_ - used_) return nullptr;
    blocks_.push_back(std::make_unique<uint8_t[]>(size));
    used_ += size;
    return blocks_.back().get();
  }
  int Release(void* block, std::size_t size) {
    std::erase_if(blocks_, [block](const auto& b) { return b.get() == block; });
    used_ -= size;
    return 0;
  }

 private:
  std::size_t limit_;
  std::size_t used_ = 0;
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;  // what is not given back is freed with the heap
};

// The member's file while it is written: a work file beside it that takes its name only when the
// member is complete. The first failing write is kept; nothing is written after it.
struct MemberFile {
  MemberFile(DosFs& d, int archive) : dos(d), work(d), archiveHandle(archive) {}
  DosFs& dos;
  platform::WorkFile work;  // where it is written
  int archiveHandle;        // the archive being read
  std::string path;         // the member's file
  int error = platform::kDosOk;

  int WriteBlock(const uint8_t* bytes, int size) {
    if (error == platform::kDosOk) error = work.Write(bytes, static_cast<size_t>(size));
    return error;
  }
};

struct MemberBlockWriter {
  MemberFile* file;
  int operator()(const uint8_t* bytes, int size) const { return file->WriteBlock(bytes, size); }
};

// 0 with the work file open, ErrorFileExists when the file exists and the question is to be asked,
// or the DOS code of a file that cannot be made or of a failed test for an existing one.
int OpenMemberOutput(MemberFile& file, lzw::MemberWriter<MemberBlockWriter>& writer, bool ask) {
  writer.Empty();
  file.error = platform::kDosOk;
  if (ask) {
    const int found = fileops::ProbeFile(file.dos, file.path);
    if (found == platform::kDosOk) return console::ErrorFileExists;
    if (found != platform::kDosFileNotFound) return found;
    // Nothing under the name: neither a read-only file nor the archive itself is in the way.
    return file.work.Create(file.path, fileops::kWorkName);
  }
  uint8_t attributes = 0;
  if (file.dos.GetAttributes(file.path, &attributes) == platform::kDosOk &&
      (attributes & (platform::kAttrReadOnly | platform::kAttrDirectory)))
    return platform::kDosAccessDenied;  // as creating over it would be refused
  // A member that would take the place of the archive being read.
  platform::HostFileId archive, target;
  if (file.dos.GetHostFileId(file.archiveHandle, &archive) == platform::kDosOk &&
      file.dos.GetHostFileId(file.path, &target) == platform::kDosOk && archive == target)
    return platform::kDosAccessDenied;
  return file.work.Create(file.path, fileops::kWorkName);
}

// Writes what is left, closes the work file and puts it in place when the member is whole;
// otherwise the work file goes and the member's file stays as it was. 0 or the failing code.
int CloseMemberOutput(MemberFile& file, lzw::MemberWriter<MemberBlockWriter>& writer, bool whole) {
  writer.Flush();
  if (!whole || file.error != platform::kDosOk) {
    file.work.Discard();
    return file.error;
  }
  return file.work.Commit();
}

// Reads the archive's blocks for its reader; a failing read is kept for the result.
struct ArchiveBlockReader {
  DosFs* dos;
  int handle;
  int* readError;
  int operator()(uint8_t* buffer, int size) const {
    size_t got = 0;
    if (int failed = dos->Read(handle, buffer, static_cast<size_t>(size), &got)) {
      *readError = failed;
      return -1;
    }
    return static_cast<int>(got);
  }
};

// The archive being read, its decoder and the member's file being written.
struct Extraction {
  fileops::Context& files;
  lzw::ArchiveReader<ArchiveBlockReader>& reader;
  lzw::LzwDecoder& decoder;
  MemberFile& file;
  lzw::MemberWriter<MemberBlockWriter>& writer;
  const int& readError;
};

// Whether the member is to be skipped: its file made, or the user's answer when it cannot be
// (Retry, Yes to replace the one there, No to keep it, Quit).
bool SkipMember(Extraction& x, const std::string& fileName) {
  bool ask = true;
  for (;;) {
    const int opened = OpenMemberOutput(x.file, x.writer, ask);
    const console::Choice choice = x.files.errors.Show(static_cast<int16_t>(opened), fileName);
    if (choice == console::ChoiceNone) return false;
    if (choice == console::ChoiceNo) return true;
    if (choice == console::ChoiceYes) ask = false;
    if (choice == console::ChoiceQuit) x.files.errors.Quit();
  }
}

// One member decoded into its file, or past it when skipped; 0 to go on to the next member, or
// the failure that ends the extraction.
int ExtractMember(Extraction& x, const std::string& fileName) {
  const bool skip = SkipMember(x, fileName);
  x.writer.SetSkipMember(skip);
  const int decoded = lzw::DecodeStream(x.decoder, x.reader, x.writer);
  const bool whole = decoded == lzw::kStreamEnded;
  if (!skip) {
    if (int closed = CloseMemberOutput(x.file, x.writer, whole)) return closed;
    // Logged once the file is in place: a member that failed changed nothing.
    if (whole) fileops::WriteLogEntry(x.files.log, fileops::kLogExtractedFile, x.file.path);
  }
  // A stream cut short by a failing read is that read's failure; otherwise the data is bad.
  if (!whole) return x.readError != platform::kDosOk ? x.readError : console::ErrorCompressedFile;
  return platform::kDosOk;
}

// The members one after the other into the destination; 0, or the first failure.
int ExtractMembers(Extraction& x, const std::string& destination,
                   const fileops::StatusField& status) {
  std::string name;
  while (lzw::ReadMemberName(x.reader, name)) {
    const std::string fileName = lzw::MemberFileName(name);
    if (fileName.empty()) return console::ErrorCompressedFile;
    fileops::ShowStatusField(x.files.console, status, fileName);
    x.file.path = destination + fileName;
    if (const int failed = ExtractMember(x, fileName)) return failed;
  }
  return platform::kDosOk;
}

}  // namespace

int ExtractArchive(fileops::Context& files, std::string_view archivePath,
                   std::string_view destinationDir, const fileops::StatusField& status,
                   std::size_t heapBytes) {
  DosFs& dos = files.dos;
  const std::string archiveName = fileops::ReduceBackslashes(archivePath.substr(0, 80));
  std::string destination = fileops::ReduceBackslashes(destinationDir.substr(0, 80));
  if (destination.empty() || destination.back() != '\\') destination += '\\';

  platform::ReadHandle archive(dos);
  if (int opened = archive.Open(archiveName)) return opened;
  const int archiveHandle = archive.get();
  int readError = platform::kDosOk;
  lzw::ArchiveReader reader(ArchiveBlockReader{&dos, archiveHandle, &readError});
  reader.Empty();

  Heap heap(heapBytes);
  auto decoder = std::make_unique<lzw::LzwDecoder>();
  const int init = lzw::DecoderInit(
      *decoder, [&heap](std::size_t size) { return heap.Allocate(size); }, lzw::kArchiveCodeBits);
  if (init != lzw::kDecodeOk) return init;

  MemberFile file(dos, archiveHandle);
  lzw::MemberWriter writer(MemberBlockWriter{&file});
  Extraction x{files, reader, *decoder, file, writer, readError};
  int result = ExtractMembers(x, destination, status);
  if (result == platform::kDosOk && readError != platform::kDosOk) result = readError;
  lzw::DecoderFree(*decoder,
                   [&heap](void* block, std::size_t size) { return heap.Release(block, size); });
  return result;
}

void Extract(fileops::Context& files, fileops::CopyBlockState& block,
             std::string_view archiveText) {
  const std::string text = fileops::BlockText(archiveText);
  const fileops::FileSpec fileSpec = fileops::SplitFileSpec(text);
  fileops::CheckLabelOnce(files, block, text);
  if (block.destinationDir.size() + fileSpec.name.size() > fileops::kPathLimit) return;
  for (;;) {
    fileops::ShowStatusField(files.console, block.statusField, fileSpec.FileName());
    const int result = ExtractArchive(files, text, block.destinationDir, block.statusField);
    const console::Choice choice =
        files.errors.Show(static_cast<int16_t>(result), fileSpec.FileName());
    if (choice == console::ChoiceQuit) files.errors.Quit();
    if (choice != console::ChoiceRetry) return;
  }
}

}  // namespace archive
