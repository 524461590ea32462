#include "install/fileops/copy_block.h"

#include "install/archive/extract.h"
#include "install/console/screen.h"
#include "install/engine/error_dialog.h"
#include "install/engine/opcodes.h"
#include "install/engine/texts.h"
#include "install/fileops/install_log.h"

namespace fileops {
namespace {

using engine::Engine;
using engine::Opcode;

// What a pattern's directory search returns: the files of the directory, hidden, system and
// read-only ones included. Directories (".", ".." and subdirectories) and the volume label are
// no files to copy and are passed over.
constexpr uint8_t kPatternMask = platform::kAttrReadOnly | platform::kAttrHidden |
                                 platform::kAttrSystem | platform::kAttrArchive;

bool IsPattern(std::string_view fileSpec) {
  return fileSpec.find("*.") != std::string_view::npos ||
         fileSpec.find(".*") != std::string_view::npos;
}

void CheckLabelOnce(Engine& e, CopyBlockState& block, std::string_view fileSpec) {
  if (block.requiredLabel.empty() || block.labelChecked) return;
  while (CheckDiskLabel(e, block, fileSpec) != 0) {
  }
  block.labelChecked = true;
}

void DestDir(Engine& e, CopyBlockState& block) {
  block.destinationDir = BlockText(engine::FetchText(e));
  const bool created = e.machine.dos.MakeDirectory(block.destinationDir) == platform::kDosOk;
  WriteLogEntry(e.log, created ? kLogCreatedDirectory : kLogDirectoryExists, block.destinationDir);
}

void CopyOne(Engine& e, const CopyBlockState& block, const FileSpec& fileSpec,
             const std::string& fileName) {
  const std::string destination = block.destinationDir + "\\" + fileName;
  if (destination.size() > kPathLimit) return;  // too long: skipped without a word
  ShowStatusField(e.console, block.statusField, fileName);
  CopyFile(e, fileSpec.directory + fileName, destination, true);
  // Written whatever the copy's outcome, also when the user kept an existing file.
  WriteLogEntry(e.log, kLogCopiedFile, destination);
}

void CopyFiles(Engine& e, CopyBlockState& block) {
  const std::string text = BlockText(engine::FetchText(e));
  const FileSpec fileSpec = SplitFileSpec(text);
  CheckLabelOnce(e, block, text);
  if (!IsPattern(text)) return CopyOne(e, block, fileSpec, fileSpec.FileName());
  platform::DosSearch search;
  platform::DosDirEntry entry;
  // A pattern that matches nothing is copied as a name, so that the copy names it as missing.
  if (e.machine.dos.FindFirst(text, kPatternMask, &search, &entry) != platform::kDosOk)
    return CopyOne(e, block, fileSpec, fileSpec.FileName());
  do {
    CopyOne(e, block, fileSpec, entry.name);
  } while (e.machine.dos.FindNext(&search, &entry) == platform::kDosOk);
}

void Extract(Engine& e, CopyBlockState& block) {
  const std::string text = BlockText(engine::FetchText(e));
  const FileSpec fileSpec = SplitFileSpec(text);
  CheckLabelOnce(e, block, text);
  if (block.destinationDir.size() + fileSpec.name.size() > kPathLimit) return;
  for (;;) {
    ShowStatusField(e.console, block.statusField, fileSpec.FileName());
    const int result = archive::ExtractArchive(e, text, block.destinationDir, block.statusField);
    const int choice = engine::ErrorDialog(e, static_cast<int16_t>(result), fileSpec.FileName());
    if (choice == engine::ChoiceQuit) engine::FatalExit(e);
    if (choice != engine::ChoiceRetry) return;
  }
}

void StatusAt(Engine& e, CopyBlockState& block) {
  block.statusField.column = engine::FetchOperand(e);
  block.statusField.row = engine::FetchOperand(e);
  block.statusField.foreground = engine::FetchOperand(e);
  block.statusField.background = engine::FetchOperand(e);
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
  for (char c : console::UpperCase(text))
    if (c != ' ') kept.push_back(c);
  return kept.substr(0, kPathLimit);
}

void CopyBlock(Engine& e) {
  // The whole block is known to end before any of it is carried out.
  const int end = engine::FindBlockEnd(e, Opcode::COPYEND);
  CopyBlockState block;
  for (int position = e.state.instructionPosition + 4; position <= end; position += 4) {
    const engine::ScriptInstruction instruction = engine::EnterInstruction(e, position);
    switch (static_cast<Opcode>(instruction.opcode)) {
      case Opcode::DISKLABEL:
        block.requiredLabel = BlockText(engine::FetchText(e));
        break;
      case Opcode::DESTDIR:
        DestDir(e, block);
        break;
      case Opcode::COPYFILES:
        CopyFiles(e, block);
        break;
      case Opcode::EXTRACT:
        Extract(e, block);
        break;
      case Opcode::STATUSAT:
        StatusAt(e, block);
        break;
      default:
        break;  // anything else inside the block does nothing
    }
  }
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

int CheckDiskLabel(Engine& e, const CopyBlockState& block, std::string_view fileSpec) {
  const std::string root = fileSpec.find(":\\") != std::string_view::npos
                               ? std::string(fileSpec.substr(0, 3))
                               : e.machine.dos.CurrentPath().substr(0, 3);
  std::string label;
  for (char c : VolumeLabel(e.machine.dos, root))
    if (c != ' ') label.push_back(c);
  if (label == block.requiredLabel) return 0;
  if (engine::ErrorDialog(e, engine::ErrorDiskLabel, block.requiredLabel) != engine::ChoiceRetry)
    engine::FatalExit(e);
  return 1;
}

}  // namespace fileops
