// The engine's mark and compiled image are found through an executable's section table: in
// either word size and byte order, and never in a file that merely holds the same text.
#include "install/script/engine_mark.h"

#include <gtest/gtest.h>

#include <string>

namespace script {
namespace {

// A small ELF file: a header, the section names, one section per (name, contents) pair and the
// section table at the end.
std::string Elf(bool wide, bool bigEndian,
                const std::vector<std::pair<std::string, std::string>>& sections) {
  auto put = [&](std::string& out, size_t at, uint64_t value, int size) {
    if (out.size() < at + size) out.resize(at + size, '\0');
    for (int k = 0; k < size; ++k)
      out[at + (bigEndian ? size - 1 - k : k)] = static_cast<char>(value >> (8 * k) & 0xFF);
  };
  std::string file(wide ? 64 : 52, '\0');
  file.replace(0, 4, "\x7F" "ELF");
  file[4] = wide ? 2 : 1;
  file[5] = bigEndian ? 2 : 1;
  std::string names(1, '\0');
  std::vector<std::pair<size_t, size_t>> placed;  // name offset, contents offset
  for (const auto& [name, contents] : sections) {
    placed.push_back({names.size(), file.size()});
    names += name + '\0';
    file += contents;
  }
  const size_t namesAt = file.size();
  file += names;
  const size_t tableAt = file.size();
  const size_t entry = wide ? 0x40 : 0x28;
  const size_t count = sections.size() + 2;  // the null section, the sections, the names
  file.resize(tableAt + count * entry, '\0');
  auto header = [&](size_t index, size_t nameAt, size_t offset, size_t size) {
    const size_t at = tableAt + index * entry;
    put(file, at, nameAt, 4);
    put(file, at + 4, 1, 4);  // contents in the file
    put(file, at + (wide ? 0x18 : 0x10), offset, wide ? 8 : 4);
    put(file, at + (wide ? 0x20 : 0x14), size, wide ? 8 : 4);
  };
  for (size_t k = 0; k < sections.size(); ++k)
    header(k + 1, placed[k].first, placed[k].second, sections[k].second.size());
  header(count - 1, names.size(), namesAt, names.size());
  names += ".shstrtab";
  file.replace(namesAt, names.size() - 9, names.substr(0, names.size() - 9));
  put(file, wide ? 0x28 : 0x20, tableAt, wide ? 8 : 4);
  put(file, wide ? 0x3A : 0x2E, entry, 2);
  put(file, wide ? 0x3C : 0x30, count, 2);
  put(file, wide ? 0x3E : 0x32, count - 1, 2);
  return file;
}

TEST(EngineMark, FoundInTheSectionTableOfEveryKindOfExecutable) {
  const std::string mark = std::string(TIRAX_ENGINE_MARK) + '\0';
  for (bool wide : {true, false})
    for (bool bigEndian : {false, true}) {
      const std::string file =
          Elf(wide, bigEndian, {{".text", "code"}, {std::string(kEngineSection), mark}});
      EXPECT_TRUE(IsInstallerEngine(file)) << wide << bigEndian;
      EXPECT_EQ(ElfSection(file, ".text"), "code");
      EXPECT_FALSE(ElfSection(file, ".data"));
    }
}

TEST(EngineMark, OtherFilesAreNoEngine) {
  const std::string mark = TIRAX_ENGINE_MARK;
  EXPECT_FALSE(IsInstallerEngine("root:x:0:0:root:/root:/bin/bash\n"));
  EXPECT_FALSE(IsInstallerEngine(""));
  // The text alone, in another section or loose in the file, is no mark.
  EXPECT_FALSE(IsInstallerEngine(Elf(true, false, {{".rodata", mark}})));
  EXPECT_FALSE(IsInstallerEngine("\x7F" "ELF" + std::string(60, '\0') + mark));
  EXPECT_FALSE(IsInstallerEngine(Elf(true, false, {{std::string(kEngineSection), "other"}})));
  // A file cut inside its section table is read no further than its end.
  const std::string whole = Elf(true, false, {{std::string(kEngineSection), mark}});
  for (size_t cut : {whole.size() - 40, whole.size() - 64 - 40, size_t{70}, size_t{20}})
    EXPECT_FALSE(IsInstallerEngine(whole.substr(0, cut))) << cut;
}

TEST(EngineMark, TheCompiledImageIsItsSection) {
  std::string image(ScriptImage::kSize, '\xFF');
  image[5] = 0x37;
  // The image found is a view into the file, so the file must outlive it.
  const std::string file = Elf(true, false, {{std::string(kImageSection), image}});
  const auto found = CompiledImage(file);
  ASSERT_TRUE(found);
  EXPECT_EQ((*found)[5], 0x37);
  EXPECT_FALSE(CompiledImage(Elf(true, false, {{std::string(kImageSection), image.substr(1)}})));
}

}  // namespace
}  // namespace script
