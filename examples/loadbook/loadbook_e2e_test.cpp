// The LOADBOOK example disk as its users meet it: the installer scriptasm built, run headless from
// the disk as drive A: onto a C: of its own, its screens against golden files and the files and
// log it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fake/golden.h"
#include "platform/fake/host_run.h"
#include "platform/fake/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using platform::fake::MatchesGoldenText;

constexpr const char* kGolden = "examples/loadbook/golden/";
constexpr const char* kDisk = LOADBOOK_DISK;

std::string Golden(const std::string& name) {
  return std::string(kGolden) + name + ".txt";
}

class LoadbookDisk : public ::testing::Test {
 protected:
  LoadbookDisk() : c("loadbook-c"), work("loadbook-run") {}

  void SetUp() override { c.Write("AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS;C:\\UTIL\r\n"); }

  // Runs INSTALL.EXE from the disk on the keys, with further settings; returns its exit status
  // and leaves its screens in screens.
  int Install(const std::string& keys, std::map<std::string, std::string> settings = {}) {
    work.Write("keys.txt", keys);
    fs::remove(work.At("dump.txt"));
    settings["DOS_DRIVE_A"] = kDisk;
    settings["DOS_DRIVE_C"] = c.path();
    settings["DOS_KEYS"] = work.At("keys.txt");
    settings["DOS_SCREEN"] = work.At("dump.txt");
    settings["DOS_LPT1"] = work.At("lpt1");
    const platform::fake::HostRun run = platform::fake::RunHostProgram(
        std::string(kDisk) + "/INSTALL.EXE", {}, {kDisk, settings, {}});
    stderrText = run.err;
    screens = platform::fake::DumpScreens(work.Read("dump.txt"));
    return run.status;
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(c.path()))
      if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), c.path()).string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string DiskFile(const std::string& relative) const {
    std::ifstream in(fs::path(kDisk) / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  platform::fake::TempDir c;
  platform::fake::TempDir work;
  std::vector<std::string> screens;
  std::string stderrText;
};

const std::map<std::string, std::string> kLabel = {{"DOS_LABEL_A", "LOADBOOK 1"}};

TEST_F(LoadbookDisk, InstallsEditsAutoexecWritesItsSettingsAndLogsEachStep) {
  // ENTER on INSTALL, ENTER on the offered C:\LOADBOOK, ENTER on the closing window.
  ASSERT_EQ(Install("<Enter><Enter><Enter>", kLabel), 0) << stderrText;
  ASSERT_EQ(screens.size(), 4u);
  EXPECT_TRUE(MatchesGoldenText(screens[0], Golden("menu")));
  EXPECT_TRUE(MatchesGoldenText(screens[1], Golden("destination")));
  EXPECT_TRUE(MatchesGoldenText(screens[2], Golden("done")));
  EXPECT_TRUE(MatchesGoldenText(screens[3], Golden("closing")));

  const std::vector<std::string> expected = {"AUTOEXEC.BAT",          "AUTOEXEC.LBK",
                                             "LOADBOOK.LOG",          "LOADBOOK/LBSETUP.BAT",
                                             "LOADBOOK/LOADBOOK.BAT", "LOADBOOK/LOADBOOK.CFG",
                                             "LOADBOOK/LOADS.DAT",    "LOADBOOK/NOTES/FIRST.TXT",
                                             "LOADBOOK/POWDERS.DAT",  "LOADBOOK/PRIMERS.DAT",
                                             "LOADBOOK/README.TXT"};
  EXPECT_EQ(Files(), expected);
  EXPECT_EQ(c.Read("AUTOEXEC.BAT"), "@ECHO OFF\r\nPATH C:\\DOS;C:\\UTIL;C:\\LOADBOOK;\r\n");
  EXPECT_EQ(c.Read("AUTOEXEC.LBK"), "@ECHO OFF\r\nPATH C:\\DOS;C:\\UTIL\r\n");
  EXPECT_EQ(c.Read("LOADBOOK/LOADBOOK.CFG"),
            "DATA=C:\\LOADBOOK\r\nUNITS=GRAINS\r\nPRINTER=LPT1\r\n");
  EXPECT_EQ(c.Read("LOADBOOK/README.TXT"), DiskFile("README.TXT"));
  // The extracted members are the files that were packed.
  const char* source = std::getenv("TIRAX_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream packed(std::string(source) + "/examples/loadbook/archive/POWDERS.DAT",
                       std::ios::binary);
  std::ostringstream powders;
  powders << packed.rdbuf();
  EXPECT_EQ(c.Read("LOADBOOK/POWDERS.DAT"), powders.str());
  // The set-up batch file that RUN started has made its notes.
  EXPECT_EQ(c.Read("LOADBOOK/NOTES/FIRST.TXT"), "Notes of your LOADBOOK, one file a subject.\r\n");
  EXPECT_EQ(c.Read("LOADBOOK.LOG"),
            "Created directory: C:\\LOADBOOK\r\n"
            "Copied file: C:\\LOADBOOK\\README.TXT\r\n"
            "Copied file: C:\\LOADBOOK\\LBSETUP.BAT\r\n"
            "Copied file: C:\\LOADBOOK\\LOADBOOK.BAT\r\n"
            "Extracted file: C:\\LOADBOOK\\LOADS.DAT\r\n"
            "Extracted file: C:\\LOADBOOK\\POWDERS.DAT\r\n"
            "Extracted file: C:\\LOADBOOK\\PRIMERS.DAT\r\n"
            "Backup file: C:\\AUTOEXEC.BAT TO: C:\\AUTOEXEC.LBK\r\n"
            "Modified file: C:\\AUTOEXEC.BAT\r\n");
}

TEST_F(LoadbookDisk, TheReadmeIsSearchedAndPrintedAndQuitLeavesNothingInstalled) {
  // READ ME FIRST; F4 and a search for "primer"; ESC ends the hits; F8 and port A (LPT1); ESC
  // back to the menu; QUIT.
  ASSERT_EQ(Install("<Down><Enter><F4>primer<Enter><Esc><F8>A<Esc><Down><Down><Enter>", kLabel), 0)
      << stderrText;
  ASSERT_EQ(screens.size(), 18u);
  EXPECT_TRUE(MatchesGoldenText(screens[2], Golden("readme")));
  EXPECT_TRUE(MatchesGoldenText(screens[10], Golden("readme-search")));
  EXPECT_TRUE(MatchesGoldenText(screens[12], Golden("readme-printer")));
  // ESC leaves the readme: the menu stands as it stood before, status lines and all.
  EXPECT_TRUE(MatchesGoldenText(screens[14], Golden("menu")));
  EXPECT_EQ(work.Read("lpt1").substr(0, 40), "LOADBOOK - a record book for handloaders");
  EXPECT_NE(work.Read("lpt1").find("printer is on."), std::string::npos);
  std::vector<std::string> left = {"AUTOEXEC.BAT", "LOADBOOK.LOG"};
  EXPECT_EQ(Files(), left);
  EXPECT_EQ(c.Read("LOADBOOK.LOG"), "");
}

// The roads that stop an installation: each ends in its error dialog, and ESC ends the program
// with the error's number as its exit status and nothing installed.
TEST_F(LoadbookDisk, ErrorRoadsStopInTheirDialogs) {
  struct Road {
    const char* name;
    const char* keys;
    std::map<std::string, std::string> settings;
    int error;  // the exit status after ESC
  };
  const Road roads[] = {
      {"dos-too-old", "", {{"DOS_LABEL_A", "LOADBOOK 1"}, {"DOS_VERSION", "3.20"}}, 225},
      {"wrong-label", "<Enter><Enter>", {{"DOS_LABEL_A", "TIRAX"}}, 222},
      {"no-such-drive",
       "<Enter><Del><Del><Del><Del><Del><Del><Del><Del><Del><Del><Del>Q:\\LB<Enter>", kLabel, 5},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    fs::remove_all(c.At("LOADBOOK"));
    fs::remove(c.At("LOADBOOK.LOG"));
    // With no further key the run ends where it waits: in the dialog.
    EXPECT_EQ(Install(road.keys, road.settings), 3);
    EXPECT_TRUE(MatchesGoldenText(screens.back(), Golden(std::string("error-") + road.name)));
    EXPECT_EQ(Install(std::string(road.keys) + "<Esc>", road.settings), road.error);
    EXPECT_FALSE(c.Exists("LOADBOOK/README.TXT"));
    EXPECT_EQ(c.Read("AUTOEXEC.BAT"), "@ECHO OFF\r\nPATH C:\\DOS;C:\\UTIL\r\n");
  }
}

}  // namespace
