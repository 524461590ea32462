#include "install/fileops/copy_block.h"

#include <algorithm>

#include "install/console/screen.h"
#include "install/fileops/install_log.h"
#include "platform/bios/ascii.h"
#include "platform/bios/cp437.h"
#include "platform/machine.h"
#include "platform/shell/prompt.h"

namespace fileops {
namespace {

// What a pattern's directory search returns: the files of the directory, hidden, system and
// read-only ones included. Directories (".", ".." and subdirectories) and the volume label are
// no files to copy and are passed over.
constexpr uint8_t kPatternMask = platform::kAttrReadOnly | platform::kAttrHidden |
                                 platform::kAttrSystem | platform::kAttrArchive;

bool IsPattern(std::string_view fileSpec) {
  return fileSpec.find("*.") != std::string_view::npos ||
         fileSpec.find(".*") != std::string_view::npos;
}

void CopyOne(Context& files, const CopyBlockState& block, const FileSpec& fileSpec,
             const std::string& fileName) {
  const std::string destination = block.destinationDir + "\\" + fileName;
  if (destination.size() > kPathLimit) return;  // too long: skipped without a word
  ShowStatusField(files.console, block.statusField, fileName);
  CopyFile(files, fileSpec.directory + fileName, destination, true);
  // Written whatever the copy's outcome, also when the user kept an existing file.
  WriteLogEntry(files.log, kLogCopiedFile, destination);
}

// Started from the host's shell, the user stays where they were and no screen names the host
// directory: it is said once the screen is given back. A DOS prompt goes there itself.
void TellWhereOnTheHost(Context& files, const std::string& directory) {
  platform::Machine& machine = files.console.machine;
  const std::optional<std::string> prompt =
      machine.env.GetHost(platform::shell::kDirectoryFileSetting);
  if (prompt && !prompt->empty()) return;
  std::string full, host;
  uint8_t attributes = 0;
  if (files.dos.FullPath(directory, &full) != platform::kDosOk ||
      files.dos.GetAttributes(full, &attributes) != platform::kDosOk ||
      !(attributes & platform::kAttrDirectory) ||
      files.dos.HostPathOf(full, &host) != platform::kDosOk)
    return;
  const std::string note = platform::Cp437TextToUtf8(full) + " is " + host;
  std::vector<std::string>& notes = machine.hostNotes;
  if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
}

}  // namespace

FileSpec SplitFileSpec(std::string_view fileSpec) {
  FileSpec parts;
  const size_t cut = fileSpec.find_last_of("\\:");
  if (cut != std::string_view::npos) {
    parts.directory = std::string(fileSpec.substr(0, cut + 1));
    fileSpec.remove_prefix(cut + 1);
  }
  const size_t dot = fileSpec.find_last_of('.');
  parts.name = std::string(fileSpec.substr(0, std::min<size_t>(dot, 8)));
  if (dot != std::string_view::npos) parts.extension = std::string(fileSpec.substr(dot, 4));
  return parts;
}

std::string BlockText(std::string_view text) {
  std::string kept;
  for (char c : platform::AsciiUpper(text))
    if (c != ' ') kept.push_back(c);
  return kept.substr(0, kPathLimit);
}

int MakeDirectories(Context& files, std::string_view path) {
  // Without a trailing backslash, which names no further level (the root's own is kept).
  while (path.size() > 1 && path.back() == '\\' && path[path.size() - 2] != ':')
    path.remove_suffix(1);
  // The levels start after the drive and the root's backslash, if any.
  size_t first = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  if (first < path.size() && path[first] == '\\') ++first;
  int result = platform::kDosFileNotFound;  // nothing made yet
  for (size_t end = first; end < path.size(); ++end) {
    end = std::min(path.find('\\', end), path.size());
    const std::string level(path.substr(0, end));
    uint8_t attributes = 0;
    if (files.dos.GetAttributes(level, &attributes) == platform::kDosOk &&
        (attributes & platform::kAttrDirectory))
      continue;
    result = files.dos.MakeDirectory(level);
    if (result != platform::kDosOk) return result;
    WriteLogEntry(files.log, kLogCreatedDirectory, level);
  }
  return result;
}

void SetDestination(Context& files, CopyBlockState& block, std::string_view text) {
  block.destinationDir = BlockText(text);
  // Every failure, a directory that was there already included, is logged under one caption.
  if (MakeDirectories(files, block.destinationDir) != platform::kDosOk)
    WriteLogEntry(files.log, kLogDirectoryExists, block.destinationDir);
  TellWhereOnTheHost(files, block.destinationDir);
}

void CopyFiles(Context& files, CopyBlockState& block, std::string_view fileText) {
  const std::string text = BlockText(fileText);
  const FileSpec fileSpec = SplitFileSpec(text);
  CheckLabelOnce(files, block, text);
  if (!IsPattern(text)) return CopyOne(files, block, fileSpec, fileSpec.FileName());
  platform::DosSearch search;
  platform::DosDirEntry entry;
  // A pattern that matches nothing is copied as a name, so that the copy names it as missing.
  if (files.dos.FindFirst(text, kPatternMask, &search, &entry) != platform::kDosOk)
    return CopyOne(files, block, fileSpec, fileSpec.FileName());
  do {
    CopyOne(files, block, fileSpec, entry.name);
  } while (files.dos.FindNext(&search, &entry) == platform::kDosOk);
}

void CheckLabelOnce(Context& files, CopyBlockState& block, std::string_view fileSpec) {
  if (block.requiredLabel.empty() || block.labelChecked) return;
  while (CheckDiskLabel(files, block, fileSpec) != 0) {
  }
  block.labelChecked = true;
}

std::string VolumeLabel(platform::DosFs& dos, std::string_view driveRoot) {
  platform::DosDirEntry entry;
  platform::DosSearch search;
  if (dos.FindFirst(std::string(driveRoot) + "*.*", platform::kAttrVolume, &search, &entry) !=
      platform::kDosOk)
    return "";
  std::string label = entry.name.substr(0, 12);
  if (label.size() > 8 && label[8] == '.') label.erase(8, 1);
  return label;
}

int CheckDiskLabel(Context& files, const CopyBlockState& block, std::string_view fileSpec) {
  const std::string root = fileSpec.find(":\\") != std::string_view::npos
                               ? std::string(fileSpec.substr(0, 3))
                               : files.dos.CurrentPath().substr(0, 3);
  std::string label;
  for (char c : VolumeLabel(files.dos, root))
    if (c != ' ') label.push_back(c);
  if (label == block.requiredLabel) return 0;
  if (files.errors.Show(console::ErrorDiskLabel, block.requiredLabel) != console::ChoiceRetry)
    files.errors.Quit();
  return 1;
}

}  // namespace fileops
