// Any bytes as an archive on the installation disk, extracted into an empty directory. Whatever
// the archive holds, the extraction ends with a result the copy block can report (a member name
// that is no file name is refused by the file layer), and no work file is left behind.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "install/archive/extract.h"
#include "platform/exit.h"
#include "platform/fake/fake_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const platform::fake::TempDir disk("extract-fuzz-disk");
  static const platform::fake::TempDir target("extract-fuzz-target");
  std::ofstream(disk.At("DOCS.ARC"), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  for (const auto& entry : std::filesystem::directory_iterator(target.path()))
    std::filesystem::remove_all(entry.path());

  // A member whose file already exists (a name given twice) is asked about: yes, then no.
  platform::fake::FakeMachine fake("yn");
  fake.machine.dos.MapDrive('A', disk.path());
  fake.machine.dos.MapDrive('C', target.path());
  console::ConsoleState console(fake.machine);
  fileops::InstallLog log(fake.machine.dos);
  const int32_t requiredBytes = 0;
  // The dialog's texts do not matter here, only the keys that answer it.
  console::ErrorDialog errors(
      console, [](int) { return std::string(); }, requiredBytes);
  fileops::Context files{fake.machine.dos, console, log, errors};
  try {
    const int result = archive::ExtractArchive(files, "A:\\DOCS.ARC", "C:\\", {34, 12, 15, 1});
    if (result < 0) std::abort();  // the heap holds the dictionary: only DOS and installer codes
  } catch (const platform::ProgramExit&) {
    // More questions than keys, or a quit: the installation would end here.
  }
  // Work files are gone at the end, whatever happened (unless a member bears such a name).
  std::string bytes(reinterpret_cast<const char*>(data), size);
  for (char& c : bytes) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (bytes.find("INSTCOP") != std::string::npos) return 0;
  for (const auto& entry : std::filesystem::directory_iterator(target.path()))
    if (entry.path().filename().string().starts_with("INSTCOP")) std::abort();
  return 0;
}
