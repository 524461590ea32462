/*
 * Compares an assembled script with a host directory that stands for the installation disk, and
 * reports what the script asks for and the disk does not offer. Each slot with a source line is
 * read back from the image, and the four opcodes that name a file, an archive or a label go to a
 * handler of their own. The file handlers resolve DOS paths one directory at a time by DOS name;
 * archives are also decoded to their end to prove them whole. Findings carry the source line and
 * column that the slot loop sets before it calls a handler.
 */
#include "tools/scriptasm/disk_check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "install/script/opcodes.h"
#include "lzw/archive_buffers.h"
#include "lzw/archive_layout.h"
#include "lzw/lzw_decoder.h"
#include "platform/bios/ascii.h"
#include "platform/bios/cp437.h"
#include "platform/dos/dosfs.h"

namespace scriptasm {
namespace {

namespace fs = std::filesystem;
using script::Opcode;
using script::ScriptImage;

// The installer's reading of a name in a copy block or a label: upper case, no blanks.
std::string Squeezed(std::string_view text) {
  // Blanks inside the text go too, so "docs .arc" becomes "DOCS.ARC".
  std::string out;
  for (char c : platform::AsciiUpper(text))
    if (c != ' ') out += c;
  return out;
}

// Holds the assembly by reference, so the assembly must outlive the checker; the disk path and the
// label are copies.
class DiskChecker {
 public:
  DiskChecker(const Assembly& assembly, std::string disk, const std::optional<std::string>& label)
      : assembly_(assembly),
        image_(std::span<const uint8_t, ScriptImage::kSize>(assembly.image)),
        disk_(std::move(disk)),
        label_(label) {}

  // Meant to be called once per checker, because it moves the collected findings out at the end.
  std::vector<Finding> Run() {
    for (int p = 0; p < ScriptImage::kInstructionBytes; p += ScriptImage::kSlotBytes) {
      // Positions count bytes and the line table counts slots: with slots of 4 bytes, position 12
      // is entry 3.
      const int line = assembly_.instructionLines[static_cast<size_t>(p / ScriptImage::kSlotBytes)];
      if (line == 0) continue;
      const script::ScriptInstruction ins = image_.InstructionAt(p);
      const script::OpcodeInfo* info = script::FindOpcode(ins.opcode);
      // The null test must come first, since a slot may hold an unassigned opcode. The operand
      // test lets through just the instructions whose text index is then used to fetch the text
      // and its column.
      if (!info || info->operands != "t") continue;
      std::string text;
      image_.TextAt(ins.textIndex, &text);
      line_ = line;
      column_ = assembly_.textColumns[ins.textIndex];
      switch (info->opcode) {
        case Opcode::COPYFILES:
          CopyFiles(text);
          break;
        case Opcode::EXTRACT:
          Extract(text);
          break;
        case Opcode::VIEWFILE:
          ViewFile(text);
          break;
        case Opcode::DISKLABEL:
          DiskLabel(text);
          break;
        default:
          break;
      }
    }
    // A member is not moved from on return by itself; without std::move the vector would be
    // copied.
    return std::move(findings_);
  }

 private:
  void Add(Finding::Severity severity, std::string text) {
    findings_.push_back({severity, line_, column_, std::move(text)});
  }
  void Error(std::string text) { Add(Finding::Severity::kError, std::move(text)); }

  // The host directory and DOS name a DOS path on the disk stands for; nullopt when the path is
  // not the disk's to check (a variable, another drive). *missing names the directory that is
  // not there, when one is not.
  struct Place {
    fs::path directory;
    std::string name;  // upper case; may be a pattern
  };
  // Callers pass upper-case text and an empty *missing, which is written only when a directory is
  // not found. "A:\DOCS\*.TXT" loses its drive, skips the empty part before the first backslash,
  // steps into DOCS and leaves "*.TXT" as the name.
  std::optional<Place> Locate(const std::string& source, std::string* missing) const {
    if (source.find('$') != std::string::npos) return std::nullopt;
    std::string_view path = source;
    if (path.size() >= 2 && path[1] == ':') {
      if (path[0] != 'A' && path[0] != 'B') return std::nullopt;
      path.remove_prefix(2);
    }
    Place place{disk_, ""};
    size_t at;
    while ((at = path.find('\\')) != std::string_view::npos) {
      const std::string_view part = path.substr(0, at);
      path.remove_prefix(at + 1);
      // Skipping empty parts makes a path with a leading backslash and one without it both start
      // at the disk's root.
      if (part.empty() || part == ".") continue;
      std::optional<fs::path> found = Find(place.directory, part, true);
      if (!found) {
        *missing = std::string(part);
        // The name is still empty here and the directory is only the part that was found, so
        // callers must look at *missing before they use the place.
        return place;
      }
      place.directory = *found;
    }
    place.name = std::string(path);
    return place;
  }

  // The entry of a directory whose DOS name is `name`.
  static std::optional<fs::path> Find(const fs::path& directory, std::string_view name,
                                      bool wantDirectory) {
    // With the error code, a directory that cannot be opened gives an empty loop instead of an
    // exception, and the name counts as not found.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(directory, error)) {
      const std::optional<std::string> dosName =
          platform::DosNameFromHost(entry.path().filename().string());
      if (!dosName || *dosName != name) continue;
      // An entry of the right name but the wrong kind does not end the search.
      if (wantDirectory ? entry.is_directory(error) : entry.is_regular_file(error))
        return entry.path();
    }
    return std::nullopt;
  }

  // Regular files of a directory whose DOS names match a pattern.
  static std::vector<std::string> Matching(const fs::path& directory, std::string_view pattern) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(directory, error)) {
      const std::optional<std::string> dosName =
          platform::DosNameFromHost(entry.path().filename().string());
      if (dosName && entry.is_regular_file(error) && platform::MatchesDosPattern(*dosName, pattern))
        names.push_back(*dosName);
    }
    return names;
  }

  std::string Shown(const std::string& source) const { return platform::Cp437TextToUtf8(source); }

  void CopyFiles(const std::string& text) {
    const std::string source = Squeezed(text);
    std::string missing;
    const std::optional<Place> place = Locate(source, &missing);
    if (!place) return;
    if (!missing.empty()) {
      Error("COPYFILES " + Shown(source) + ": the disk has no directory " + Shown(missing));
      return;
    }
    // Only "*." or ".*" makes a pattern, as in "*.EXE" or "README.*"; "DOCS*" has neither and is
    // looked up as a plain name.
    const bool pattern = source.find("*.") != std::string::npos || source.find(".*") != std::string::npos;
    if (pattern) {
      if (Matching(place->directory, place->name).empty())
        Error("COPYFILES " + Shown(source) + ": no file on the disk matches the pattern");
    } else if (!Find(place->directory, place->name, false)) {
      Error("COPYFILES " + Shown(source) + ": the disk has no such file");
    }
  }

  // Blanks are kept here: "read me.txt" is looked for as "READ ME.TXT", where CopyFiles and
  // Extract would look for "README.TXT".
  void ViewFile(const std::string& text) {
    std::string missing;
    const std::optional<Place> place = Locate(platform::AsciiUpper(text), &missing);
    if (!place) return;
    if (!missing.empty() || !Find(place->directory, place->name, false))
      Error("VIEWFILE " + Shown(platform::AsciiUpper(text)) + ": the disk has no such file");
  }

  void DiskLabel(const std::string& text) {
    // Without a label there is nothing to compare. An empty label is a different case: it is
    // compared, and reported as empty when it does not match.
    if (!label_ || text.find('$') != std::string::npos) return;
    const std::string wanted = Squeezed(text);
    const std::string disk = Squeezed(*label_);
    if (wanted != disk)
      Error("DISKLABEL asks for the label " + Shown(wanted) + ", and the disk's label is " +
            (disk.empty() ? std::string("empty") : Shown(disk)));
  }

  // Reads the whole archive into memory and decodes its members in turn, reporting each whole one
  // as a note. The first damaged member ends the check.
  void Extract(const std::string& text) {
    const std::string source = Squeezed(text);
    std::string missing;
    const std::optional<Place> place = Locate(source, &missing);
    if (!place) return;
    std::optional<fs::path> file;
    if (missing.empty()) file = Find(place->directory, place->name, false);
    if (!file) {
      Error("EXTRACT " + Shown(source) + ": the disk has no such archive");
      return;
    }
    std::ifstream in(*file, std::ios::binary);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      Error("EXTRACT " + Shown(source) + ": the archive cannot be read");
      return;
    }
    size_t at = 0;
    // Hands out the archive piece by piece and returns 0 once it is used up. Since n never exceeds
    // what is left, at cannot pass the end and the subtraction cannot wrap. For 10000 bytes and
    // requests of 4096 the results are 4096, 4096, 1808 and 0.
    lzw::ArchiveReader reader([&](uint8_t* buffer, int size) {
      const size_t n = std::min(static_cast<size_t>(size), bytes.size() - at);
      std::copy_n(bytes.data() + at, n, buffer);
      at += n;
      return static_cast<int>(n);
    });
    lzw::OwnedDecoder decoder;
    if (decoder.Init(lzw::kArchiveCodeBits) != lzw::kDecodeOk) {
      Error("EXTRACT " + Shown(source) + ": no memory to decode the archive");
      return;
    }
    std::string name;
    for (int index = 1;; ++index) {
      if (!lzw::ReadMemberName(reader, name)) {
        // A failed read with part of a name means the archive was cut there; with no name it is
        // the regular end. After three whole members that end comes at index 4 and is silent,
        // while at index 1 the archive had no members.
        if (!name.empty())
          Error("EXTRACT " + Shown(source) + ": the archive is damaged: it ends inside the name of "
                "member " + std::to_string(index));
        else if (index == 1)
          Add(Finding::Severity::kWarning, "EXTRACT " + Shown(source) + ": the archive is empty");
        break;
      }
      size_t size = 0;
      // The sink only adds up lengths, so the decoded data is dropped and nothing is written to
      // the host.
      const int result = lzw::DecodeStream(
          decoder.Get(), reader, [&size](const uint8_t*, std::size_t n) { size += n; });
      const std::string member = "member " + std::to_string(index) + " " +
                                 Shown(lzw::MemberFileName(name));
      if (result != lzw::kStreamEnded) {
        Error("EXTRACT " + Shown(source) + ": the archive is damaged: " + member +
              (result == lzw::kStreamDamaged ? " does not decode"
                                                 : " is cut short before its end"));
        // The next name is read from where this member's data stops, so after a bad member there
        // is no known place to go on from.
        break;
      }
      Add(Finding::Severity::kNote, "EXTRACT " + Shown(source) + ": " + member + ", " +
                                        std::to_string(size) + " bytes");
    }
  }

  const Assembly& assembly_;
  const ScriptImage image_;
  const std::string disk_;
  const std::optional<std::string> label_;
  // Run sets line_ and column_ for each slot and Add copies them into the finding, so handlers
  // need not pass them along.
  int line_ = 0;
  int column_ = 0;
  std::vector<Finding> findings_;
};

}  // namespace

// The checker is a temporary that lasts until Run has returned, and the findings own their texts,
// so the result does not depend on the assembly afterwards.
std::vector<Finding> CheckDisk(const Assembly& assembly, const std::string& disk,
                               const std::optional<std::string>& label) {
  return DiskChecker(assembly, disk, label).Run();
}

}  // namespace scriptasm
