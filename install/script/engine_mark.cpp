#include "install/script/engine_mark.h"

#include <cstdint>

namespace script {
namespace {

// Fields of the file read in its own byte order; every read is checked against the file's end.
class ElfReader {
 public:
  explicit ElfReader(std::string_view file) : file_(file) {}
  bool bigEndian = false;

  std::optional<uint64_t> Read(uint64_t at, int size) const {
    if (at > file_.size() || file_.size() - at < static_cast<uint64_t>(size)) return std::nullopt;
    uint64_t value = 0;
    for (int k = 0; k < size; ++k) {
      const uint64_t byte = static_cast<uint8_t>(file_[at + (bigEndian ? k : size - 1 - k)]);
      value = value << 8 | byte;
    }
    return value;
  }

 private:
  std::string_view file_;
};

// The file's table of sections, as its header gives it.
struct SectionTable {
  std::string_view file;
  ElfReader elf;
  bool wide;
  uint64_t at, entrySize, count, namesIndex;

  int Word() const { return wide ? 8 : 4; }

  // A section's contents; nothing when it has none in the file.
  std::optional<std::string_view> Contents(uint64_t index) const {
    const uint64_t header = at + index * entrySize;
    const auto type = elf.Read(header + 4, 4);
    const auto offset = elf.Read(header + (wide ? 0x18 : 0x10), Word());
    const auto size = elf.Read(header + (wide ? 0x20 : 0x14), Word());
    constexpr uint64_t kNoBits = 8;
    if (!type || !offset || !size || *type == kNoBits || *offset > file.size() ||
        file.size() - *offset < *size)
      return std::nullopt;
    return file.substr(*offset, *size);
  }
};

// The table, when the file is an executable of 32 or 64 bits, of either byte order, whose header
// holds together.
std::optional<SectionTable> SectionTableOf(std::string_view file) {
  if (file.size() < 16 || file.substr(0, 4) != "\x7F" "ELF") return std::nullopt;
  const bool wide = file[4] == 2;
  if (!wide && file[4] != 1) return std::nullopt;
  if (file[5] != 1 && file[5] != 2) return std::nullopt;
  ElfReader elf(file);
  elf.bigEndian = file[5] == 2;
  const auto tableAt = elf.Read(wide ? 0x28 : 0x20, wide ? 8 : 4);
  const auto entrySize = elf.Read(wide ? 0x3A : 0x2E, 2);
  const auto count = elf.Read(wide ? 0x3C : 0x30, 2);
  const auto namesIndex = elf.Read(wide ? 0x3E : 0x32, 2);
  if (!tableAt || !entrySize || !count || !namesIndex || *namesIndex >= *count ||
      *entrySize < static_cast<uint64_t>(wide ? 0x28 : 0x20))
    return std::nullopt;
  return SectionTable{file, elf, wide, *tableAt, *entrySize, *count, *namesIndex};
}

}  // namespace

std::optional<std::string_view> ElfSection(std::string_view file, std::string_view name) {
  const std::optional<SectionTable> table = SectionTableOf(file);
  if (!table) return std::nullopt;
  const std::optional<std::string_view> names = table->Contents(table->namesIndex);
  if (!names) return std::nullopt;
  for (uint64_t k = 0; k < table->count; ++k) {
    const auto nameAt = table->elf.Read(table->at + k * table->entrySize, 4);
    if (!nameAt || *nameAt >= names->size()) continue;
    const std::string_view rest = names->substr(*nameAt);
    if (rest.substr(0, rest.find('\0')) == name) return table->Contents(k);
  }
  return std::nullopt;
}

bool IsInstallerEngine(std::string_view executable) {
  const std::optional<std::string_view> mark = ElfSection(executable, kEngineSection);
  return mark && mark->starts_with(TIRAX_ENGINE_MARK);
}

std::optional<std::span<const uint8_t, ScriptImage::kSize>> CompiledImage(
    std::string_view executable) {
  const std::optional<std::string_view> section = ElfSection(executable, kImageSection);
  if (!section || section->size() < ScriptImage::kSize) return std::nullopt;
  return std::span<const uint8_t, ScriptImage::kSize>(
      reinterpret_cast<const uint8_t*>(section->data()), ScriptImage::kSize);
}

}  // namespace script
