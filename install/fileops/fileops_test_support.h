// A fixture for the file operations: what they work with over the test machine (the error dialog
// takes its texts from the shipped image), an installation disk as A: and a target disk as C:, and
// the error dialogs a run showed, read back from the screens dumped before each key.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "install/console/error_dialog.h"
#include "install/fileops/context.h"
#include "install/shipped/shipped_image.h"
#include "platform/bios/cp437.h"
#include "platform/exit.h"
#include "platform/fake/fake_machine.h"

namespace fileops::test_support {

// One error dialog as the screen showed it.
struct Dialog {
  std::string title;  // the title line on the top border, blanks and frame removed
  int number = 0;     // the error number in its corner
  friend bool operator==(const Dialog&, const Dialog&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Dialog& d) {
    return out << d.number << " \"" << d.title << "\"";
  }
};

class FileOpsTest : public ::testing::Test {
 protected:
  FileOpsTest()
      : image(shipped::ShippedImage()), a(fake.MapTempDrive('A')), c(fake.MapTempDrive('C')) {
    dump = c + "-screens.txt";
    fake.backend.SetDumpFile(dump);
    fake.machine.dos.SetCurrentPath("A:\\");
  }
  ~FileOpsTest() override { std::filesystem::remove(dump); }

  // Host files on a drive root ("A:"'s is a, "C:"'s is c). A date is given as packed DOS date and
  // time through the file layer, as DOS sets it.
  static void Write(const std::string& root, const std::string& relative,
                    const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(root + "/" + relative).parent_path());
    std::ofstream(root + "/" + relative, std::ios::binary) << content;
  }
  static std::string Read(const std::string& root, const std::string& relative) {
    std::ifstream in(root + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static bool Exists(const std::string& root, const std::string& relative) {
    return std::filesystem::exists(root + "/" + relative);
  }
  // Names in a host directory, sorted.
  static std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  uint32_t DateOf(const std::string& dosPath) {
    int handle = -1;
    uint32_t packed = 0;
    EXPECT_EQ(fake.machine.dos.Open(dosPath, platform::DosAccess::kRead, &handle), 0) << dosPath;
    EXPECT_EQ(fake.machine.dos.GetDateTime(handle, &packed), 0) << dosPath;
    EXPECT_EQ(fake.machine.dos.Close(handle), 0) << dosPath;
    return packed;
  }
  void SetDate(const std::string& dosPath, uint32_t packed) {
    int handle = -1;
    ASSERT_EQ(fake.machine.dos.Open(dosPath, platform::DosAccess::kReadWrite, &handle), 0);
    EXPECT_EQ(fake.machine.dos.SetDateTime(handle, packed), 0) << dosPath;
    EXPECT_EQ(fake.machine.dos.Close(handle), 0) << dosPath;
  }

  // Runs work with the keys; the exit status when the run ended through ProgramExit (0 for a
  // fatal exit, 3 when it waited for a key none was left for), nullopt when work returned.
  template <typename Work>
  std::optional<int> Run(std::string_view keys, Work&& work) {
    fake.Type(keys);
    try {
      work();
      return std::nullopt;
    } catch (const platform::ProgramExit& exit) {
      return exit.status;
    }
  }

  // The error dialogs on the screens dumped so far, in order.
  std::vector<Dialog> Dialogs() const {
    std::ifstream in(dump, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<Dialog> dialogs;
    for (size_t i = 0; i + 50 < lines.size(); ++i) {
      if (lines[i] != "--- screen") continue;
      const std::string top = platform::Utf8ToCp437(lines[i + 17]);
      const std::string corner = platform::Utf8ToCp437(lines[i + 22]);
      const std::string topColours = lines[i + 25 + 17];
      // The dialog's frame: red from column 2 to column 78 of row 17.
      auto red = [&](int column) { return topColours.substr(2 * (column - 1), 1) == "4"; };
      if (top.size() < 78 || !red(2) || !red(78)) continue;
      std::string title = top.substr(2, 75);
      title.erase(0, title.find_first_not_of(' '));
      title.erase(title.find_last_not_of(' ') + 1);
      dialogs.push_back({title, std::atoi(corner.substr(73, 4).c_str())});
      i += 25;
    }
    return dialogs;
  }

  platform::fake::FakeMachine fake;
  script::ScriptImage image;
  std::string a, c;  // host roots of A: and C:
  console::ConsoleState console{fake.machine};
  InstallLog log{fake.machine.dos};
  int32_t requiredBytes = 0;
  console::ErrorDialog errors{console,
                              [this](int index) {
                                std::string line;
                                return image.MessageAt(index, &line) ? line : std::string();
                              },
                              requiredBytes};
  Context files{fake.machine.dos, console, log, errors};
  std::string dump;
};

}  // namespace fileops::test_support
