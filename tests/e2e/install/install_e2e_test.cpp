// The installer as a user starts it: the built program, headless, with a key script and a screen
// dump file, on a C: drive of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "platform/journal/journal_test_support.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;                   // what it said on standard output
  std::string err;                   // what it said on standard error
  std::vector<std::string> screens;  // each "--- screen" block of the dump, in order
  std::string Last() const { return screens.empty() ? "" : screens.back(); }
};

class Installer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tirax-engine-e2e-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "c");
  }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome Start(const std::string& keys, const std::vector<std::string>& args = {},
                std::map<std::string, std::string> env = {}) {
    const fs::path keyFile = dir_ / "keys.txt";
    const fs::path dump = dir_ / "screen.txt";
    std::ofstream(keyFile, std::ios::binary) << keys;
    fs::remove(dump);
    env["DOS_KEYS"] = keyFile.string();
    env["DOS_SCREEN"] = dump.string();
    env["DOS_DRIVE_C"] = (dir_ / "c").string();
    env["DOS_VIDEO_MODE"] = env.count("DOS_VIDEO_MODE") ? env["DOS_VIDEO_MODE"] : "3";
    // Journals of the test's own: no other test's stopped run is named on its standard error.
    if (!env.count("XDG_STATE_HOME")) env["XDG_STATE_HOME"] = (dir_ / "state").string();

    const platform::fake::HostRun ran =
        platform::fake::RunHostProgram(TIRAX_INSTALLER_PATH, args, {startDir_.string(), env, {}});
    if (ran.status < 0) ADD_FAILURE() << ran.err;
    Outcome run;
    run.status = ran.status;
    run.out = ran.out;
    run.err = ran.err;
    std::ifstream in(dump, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    run.screens = platform::fake::DumpScreens(text.str());
    return run;
  }

  fs::path dir_;
  // Host directory the installer starts in (the drive whose root holds it is the current one);
  // empty: the test's own.
  fs::path startDir_;
};

constexpr const char* kOpening = "tests/e2e/install/golden/opening.txt";

TEST_F(Installer, OpeningScreenWaitsForAKey) {
  // With no keys the program ends where it first waits: on the opening screen.
  const Outcome run = Start("");
  EXPECT_EQ(run.status, 3);
  ASSERT_EQ(run.screens.size(), 1u);
  EXPECT_TRUE(platform::fake::MatchesGoldenText(run.Last(), kOpening));
}

TEST_F(Installer, EscOnTheOpeningScreenClearsAndEndsWithZero) {
  const Outcome run = Start("<Esc>");
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.screens.size(), 2u);
  EXPECT_TRUE(platform::fake::MatchesGoldenText(run.screens[0], kOpening));
  EXPECT_TRUE(platform::fake::MatchesGoldenText(run.Last(), "tests/e2e/install/golden/quit.txt"));
}

TEST_F(Installer, EnterLeadsToTheOptionsMenu) {
  const Outcome run = Start("<Enter>");
  EXPECT_EQ(run.status, 3);  // the menu waits for its keys
  ASSERT_EQ(run.screens.size(), 2u);
  EXPECT_TRUE(platform::fake::MatchesGoldenText(run.screens[0], kOpening));
  EXPECT_TRUE(
      platform::fake::MatchesGoldenText(run.Last(), "tests/e2e/install/golden/options-menu.txt"));
}

TEST_F(Installer, ExitInTheOptionsMenuClearsAndEndsWithZero) {
  const Outcome run = Start("<Enter><Down><Down><Enter>");
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.screens.size(), 5u);
  EXPECT_TRUE(platform::fake::MatchesGoldenText(run.Last(), "tests/e2e/install/golden/quit.txt"));
}

TEST_F(Installer, MonochromeFromTheSwitchesAndTheDisplay) {
  const Outcome bw = Start("", {"bw"});
  EXPECT_EQ(bw.status, 3);
  EXPECT_TRUE(
      platform::fake::MatchesGoldenText(bw.Last(), "tests/e2e/install/golden/opening-mono.txt"));
  // ONECOLOR and a monochrome display give the same attributes.
  EXPECT_EQ(Start("", {"OneColor"}).Last(), bw.Last());
  EXPECT_EQ(Start("", {}, {{"DOS_VIDEO_MODE", "7"}}).Last(), bw.Last());
  // Any other argument is ignored.
  EXPECT_EQ(Start("", {"xyz", "bw"}).Last(), Start("").Last());
}

TEST_F(Installer, PrintOddThenEvenSendsBothHalvesToThePrinter) {
  // The manual's halves in the start directory; the printer port is a file.
  const std::string odd = "TIRAX users' manual: odd pages 1, 3, 5\r\n\f";
  const std::string even = "TIRAX users' manual: even pages 2, 4, 6\r\n\f";
  std::ofstream(dir_ / "c" / "TIRAXODD.DOC", std::ios::binary) << odd;
  std::ofstream(dir_ / "c" / "TIRAXEVN.DOC", std::ios::binary) << even;
  const fs::path printer = dir_ / "printer.out";
  startDir_ = dir_ / "c";
  // PRINT, ODD, then ENTER three times: start the odd pass, confirm its end, start the even pass.
  const Outcome run = Start("<Enter><Down><Enter><Enter><Enter><Enter><Enter>", {},
                            {{"DOS_LPT1", printer.string()}, {"COMSPEC", "C:\\COMMAND.COM"}});
  EXPECT_EQ(run.status, 3);  // the options menu waits for its keys
  ASSERT_EQ(run.screens.size(), 8u);
  const std::string golden = "tests/e2e/install/golden/";
  EXPECT_TRUE(platform::fake::MatchesGoldenText(run.screens[3], golden + "print-menu.txt"));
  EXPECT_TRUE(platform::fake::MatchesGoldenText(run.screens[4], golden + "print-odd.txt"));
  EXPECT_TRUE(platform::fake::MatchesGoldenText(run.screens[5], golden + "print-odd-done.txt"));
  EXPECT_TRUE(platform::fake::MatchesGoldenText(run.screens[6], golden + "print-even.txt"));
  EXPECT_TRUE(platform::fake::MatchesGoldenText(run.Last(), golden + "options-menu.txt"));
  std::ifstream in(printer, std::ios::binary);
  std::stringstream printed;
  printed << in.rdbuf();
  EXPECT_EQ(printed.str(), odd + even);
}

TEST_F(Installer, PrintThroughAPipedPrinterCommand) {
  // A port set to "|command" gives each pass's output to a command of its own, as a spooler
  // takes print jobs; here the command appends to a file.
  const std::string odd = "odd pages\r\n\f", even = "even pages\r\n\f";
  std::ofstream(dir_ / "c" / "TIRAXODD.DOC", std::ios::binary) << odd;
  std::ofstream(dir_ / "c" / "TIRAXEVN.DOC", std::ios::binary) << even;
  const fs::path spooled = dir_ / "spooled.out";
  startDir_ = dir_ / "c";
  const Outcome run = Start("<Enter><Down><Enter><Enter><Enter><Enter><Enter>", {},
                            {{"DOS_LPT1", "|cat >> '" + spooled.string() + "'"}});
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(
      platform::fake::MatchesGoldenText(run.Last(), "tests/e2e/install/golden/options-menu.txt"));
  std::ifstream in(spooled, std::ios::binary);
  std::stringstream printed;
  printed << in.rdbuf();
  EXPECT_EQ(printed.str(), odd + even);
}

// Row (1..25) of a screen dump, as UTF-8.
std::string DumpRow(const std::string& screen, int row) {
  std::istringstream in(screen);
  std::string line;
  for (int i = 0; i <= row && std::getline(in, line);) ++i;
  return line;
}

TEST_F(Installer, APrintThatFailsIsTheNumberedErrorAndNoPassIsCalledDone) {
  // PRINT, ODD, ENTER to start the odd pass; then the dialog's keys.
  const std::string print = "<Enter><Down><Enter><Enter><Enter>";
  // A spooler that takes the pages and refuses them, as lp does with no printer set up.
  const fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "lp") << "#!/bin/sh\ncat > /dev/null\necho 'lp: No default destination' >&2\n"
                               "exit 1\n";
  fs::permissions(bin / "lp", fs::perms::owner_all);
  const std::string path = bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  fs::create_directories(dir_ / "a-directory");
  const struct {
    const char* what;
    bool manual;  // the manual's odd half is on the disk
    std::map<std::string, std::string> settings;
    int error;
    const char* title;
  } cases[] = {
      {"lp refuses the job", true, {{"PATH", path}}, 160, "Printer error"},
      {"a piped command that fails", true, {{"DOS_LPT1", "|false"}}, 160, "Printer error"},
      {"a port file that cannot be written", true,
       {{"DOS_LPT1", (dir_ / "a-directory").string()}}, 160, "Printer error"},
      {"the manual missing from the disk", false, {{"DOS_LPT1", (dir_ / "printer.out").string()}},
       2, "Cannot locate file: TIRAXODD.DOC"},
  };
  startDir_ = dir_ / "c";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "c" / "TIRAXODD.DOC");
    if (c.manual) std::ofstream(dir_ / "c" / "TIRAXODD.DOC", std::ios::binary) << "odd\r\n\f";
    // The dialog comes instead of the end of the pass; a retry (any key but ESC for the printer,
    // ENTER for a file) fails again and brings it back.
    const Outcome shown = Start(print + (c.error == 160 ? "x" : "<Enter>"), {}, c.settings);
    EXPECT_EQ(shown.status, 3);
    ASSERT_EQ(shown.screens.size(), 7u);
    for (const std::string& screen : {shown.screens[5], shown.Last()}) {
      EXPECT_NE(DumpRow(screen, 22).find(std::to_string(c.error)), std::string::npos);
      EXPECT_NE(DumpRow(screen, 17).find(c.title), std::string::npos) << DumpRow(screen, 17);
      EXPECT_EQ(screen.find("done"), std::string::npos) << "no pass is called done";
      EXPECT_EQ(screen.find("Write fault"), std::string::npos) << "no stray message";
      EXPECT_EQ(screen.find("File not found"), std::string::npos) << "no stray message";
    }
    EXPECT_EQ(shown.err, "") << "no pages went anywhere";
    // ESC gives the run up, with the error's number.
    const Outcome quit = Start(print + "<Esc>", {}, c.settings);
    EXPECT_EQ(quit.status, c.error);
    EXPECT_EQ(quit.err, "tirax-install: ended at error " + std::to_string(c.error) + ": " +
                            c.title + "\n");
  }
  EXPECT_FALSE(fs::exists(dir_ / "printer.out"));
}

TEST_F(Installer, WherePrintedPagesWentIsSaidOnceOnTheHost) {
  std::ofstream(dir_ / "c" / "TIRAXODD.DOC", std::ios::binary) << "odd\r\n\f";
  std::ofstream(dir_ / "c" / "TIRAXEVN.DOC", std::ios::binary) << "even\r\n\f";
  startDir_ = dir_ / "c";
  const fs::path printer = dir_ / "printer.out";
  const Outcome run = Start("<Enter><Down><Enter><Enter><Enter><Enter><Enter>", {},
                            {{"DOS_LPT1", printer.string()}});
  EXPECT_EQ(run.err, "LPT1's output was added to " + printer.string() + "\n");
  const Outcome piped = Start("<Enter><Down><Enter><Enter><Enter><Enter><Enter>", {},
                              {{"DOS_LPT1", "|cat > /dev/null"}});
  EXPECT_EQ(piped.err, "LPT1's output went to the command cat > /dev/null\n");
}

TEST_F(Installer, CreditSwitchPrintsTheCreditAndRunsNoScript) {
  // The switch arrives from the host in UTF-8: "±" is 0xF1 in code page 437.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"\xC2\xB1"}, {"\xC2\xB1", "bw", "x"}}) {
    const Outcome run = Start("<Enter>", args);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.screens.size(), 1u);  // no key was taken
    EXPECT_TRUE(
        platform::fake::MatchesGoldenText(run.Last(), "tests/e2e/install/golden/credit.txt"));
  }
  // The same character twice is no switch.
  EXPECT_EQ(Start("", {"\xC2\xB1\xC2\xB1"}).Last(), Start("").Last());
}

const std::string kBlock = "\xE2\x96\x88";  // the window's fill, beside the field

TEST_F(Installer, CopyAsksForTheDestinationWithTheDefaultInTheLineEditor) {
  const Outcome run = Start("<Enter><Enter>");
  EXPECT_EQ(run.status, 3);  // the editor waits for its keys
  ASSERT_EQ(run.screens.size(), 3u);
  EXPECT_TRUE(platform::fake::MatchesGoldenText(run.Last(),
                                                "tests/e2e/install/golden/copy-destination.txt"));
  EXPECT_NE(DumpRow(run.Last(), 14).find(kBlock + "C:\\TIRAX            " + kBlock),
            std::string::npos);
  EXPECT_NE(run.Last().find("cursor 30 14 visible"), std::string::npos);
}

TEST_F(Installer, CopyDestinationEditedAndTakenOnEnter) {
  // TIRAX overwritten with GAMES, then a 2 inserted after it.
  const std::string edit = "<Enter><Enter><Right><Right><Right>GAMES<Ins>2";
  const Outcome editing = Start(edit);
  EXPECT_EQ(editing.status, 3);
  EXPECT_TRUE(platform::fake::MatchesGoldenText(
      editing.Last(), "tests/e2e/install/golden/copy-destination-edited.txt"));
  EXPECT_NE(DumpRow(editing.Last(), 14).find(kBlock + "C:\\GAMES2           " + kBlock),
            std::string::npos);
  EXPECT_NE(editing.Last().find("cursor 39 14 visible"), std::string::npos);

  // ENTER: the copy screens name the edited destination without its trailing blanks.
  const Outcome taken = Start(edit + "<Enter>");
  ASSERT_GE(taken.screens.size(), 8u);
  const std::string row10 = DumpRow(taken.Last(), 10);
  EXPECT_TRUE(row10.find("files to C:\\GAMES2:") != std::string::npos ||
              row10.find("installation to C:\\GAMES2 completed.") != std::string::npos)
      << row10;
}

TEST_F(Installer, EscInTheDestinationFieldReturnsToTheOptionsMenu) {
  const Outcome run = Start("<Enter><Enter>D<Esc>");
  EXPECT_EQ(run.status, 3);  // the menu waits again
  EXPECT_TRUE(
      platform::fake::MatchesGoldenText(run.Last(), "tests/e2e/install/golden/options-menu.txt"));
}

TEST_F(Installer, MissingSourceIsReportedAndEscEndsThroughTheFatalExit) {
  // The installation disk is the test's folder, which holds none of the files to copy.
  const Outcome shown = Start("<Enter><Enter><Enter>");
  EXPECT_EQ(shown.status, 3);
  EXPECT_TRUE(platform::fake::MatchesGoldenText(
      shown.Last(), "tests/e2e/install/golden/copy-missing-source.txt"));

  // ENTER retries and shows the same dialog again; ESC quits: cleared, cursor shown, and the
  // status is the error's number, so that an unattended run given up is not taken for done.
  const Outcome quit = Start("<Enter><Enter><Enter><Enter><Esc>");
  EXPECT_EQ(quit.status, 2);
  EXPECT_EQ(quit.err, "C:\\TIRAX is " + (dir_ / "c" / "TIRAX").string() +
                          "\ntirax-install: ended at error 2: Cannot locate file: TXREADME.BAT\n");
  ASSERT_EQ(quit.screens.size(), 6u);
  EXPECT_EQ(quit.screens[4], shown.Last());
  std::string cleared = "--- screen\n";
  for (int row = 0; row < 25; ++row) cleared += std::string(80, ' ') + "\n";
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) cleared += "07";
    cleared += "\n";
  }
  cleared += "cursor 1 1 visible\n";
  EXPECT_EQ(quit.Last(), cleared);
}

// ---- The COPY choice on an installation disk --------------------------------------------------

// The nine files the shipped script copies, as an installation disk in a directory of its own
// (drive A:), each with a date of its own.
const std::vector<std::string> kNineFiles = {"TXREADME.BAT", "TIRAX.EXE",    "EGA_SAV1.ET1",
                                             "CGA_SAV1.CT1", "AMMO.DAT",     "M.NDX",
                                             "D.NDX",        "TRAJCONV.EXE", "DOPEVIEW.EXE"};

class CopyChoice : public Installer {
 protected:
  void SetUp() override {
    Installer::SetUp();
    disk_ = dir_ / "disk";
    fs::create_directories(disk_);
    for (size_t i = 0; i < kNineFiles.size(); ++i) {
      const fs::path file = disk_ / kNineFiles[i];
      std::ofstream(file, std::ios::binary)
          << "contents of " << kNineFiles[i] << std::string(i * 1000, 'x');
      // Even seconds: DOS keeps the time in two-second steps.
      const struct timespec times[2] = {{kDiskTime + static_cast<time_t>(i) * 86402, 0},
                                        {kDiskTime + static_cast<time_t>(i) * 86402, 0}};
      utimensat(AT_FDCWD, file.c_str(), times, 0);
    }
  }

  // journals: the installer's state directory, when not the test's own.
  Outcome Install(const std::string& keys, const std::string& journals = "") {
    startDir_ = disk_;
    fs::create_directories(dir_ / "d");
    std::map<std::string, std::string> env = {{"DOS_DRIVE_A", disk_.string()},
                                              {"DOS_DRIVE_D", (dir_ / "d").string()}};
    if (!journals.empty()) env["XDG_STATE_HOME"] = journals;
    return Start(keys, {}, env);
  }
  static time_t ModTime(const fs::path& file) {
    struct stat st {};
    return stat(file.c_str(), &st) == 0 ? st.st_mtime : -1;
  }
  static std::string Content(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void ExpectNineFilesIn(const fs::path& target) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(target))
      names.push_back(entry.path().filename());
    std::vector<std::string> expected = kNineFiles;
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);  // nothing else: no log, no work file
    for (const std::string& name : kNineFiles) {
      SCOPED_TRACE(name);
      EXPECT_EQ(Content(target / name), Content(disk_ / name));
      EXPECT_EQ(ModTime(target / name), ModTime(disk_ / name));
    }
  }

  static constexpr time_t kDiskTime = 1136000000;  // January 2006
  fs::path disk_;
};

TEST_F(CopyChoice, CopiesTheNineFilesWithTheirDatesAndEndsInTheDestination) {
  // Opening screen, COPY in the options menu, the default C:\TIRAX, ESC after the copy.
  const Outcome run = Install("<Enter><Enter><Enter><Esc>");
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.screens.size(), 5u);
  EXPECT_TRUE(platform::fake::MatchesGoldenText(run.screens[2],
                                                "tests/e2e/install/golden/copy-destination.txt"));
  EXPECT_TRUE(
      platform::fake::MatchesGoldenText(run.screens[3], "tests/e2e/install/golden/copy-done.txt"));
  EXPECT_TRUE(
      platform::fake::MatchesGoldenText(run.Last(), "tests/e2e/install/golden/copy-closing.txt"));
  ExpectNineFilesIn(dir_ / "c" / "TIRAX");
}

TEST_F(CopyChoice, AnEditedDestinationIsCreatedAndNamedOnTheClosingScreen) {
  fs::create_directories(dir_ / "d");
  // D:\TX over the first characters of the default, the rest deleted.
  const Outcome run = Install("<Enter><Enter>D:\\TX<Del><Del><Del><Enter><Esc>");
  EXPECT_EQ(run.status, 0);
  ExpectNineFilesIn(dir_ / "d" / "TX");
  ASSERT_GE(run.screens.size(), 2u);
  // The completion window, where the last key was taken.
  EXPECT_NE(run.screens[run.screens.size() - 2].find("TIRAX installation to D:\\TX completed."),
            std::string::npos);
  EXPECT_NE(run.Last().find("D:\\TX"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "c" / "TIRAX"));
}

TEST_F(CopyChoice, ACopyOverAnEarlierOneAsksForEachFile) {
  ASSERT_EQ(Install("<Enter><Enter><Enter><Esc>").status, 0);
  // Keep TXREADME.BAT, replace the other eight; then ENTER for the menu and EXIT.
  std::ofstream(dir_ / "c" / "TIRAX" / "TXREADME.BAT", std::ios::binary) << "the user's own";
  const Outcome run = Install("<Enter><Enter><Enter>nyyyyyyyy<Enter><Down><Down><Enter>");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Content(dir_ / "c" / "TIRAX" / "TXREADME.BAT"), "the user's own");
  // The question names the file, in the dialog near the bottom of the screen.
  ASSERT_GT(run.screens.size(), 4u);
  EXPECT_TRUE(platform::fake::MatchesGoldenText(run.screens[3],
                                                "tests/e2e/install/golden/copy-file-exists.txt"));
  EXPECT_EQ(Content(dir_ / "c" / "TIRAX" / "TIRAX.EXE"), Content(disk_ / "TIRAX.EXE"));
}

TEST_F(CopyChoice, TheHostDirectoryOfTheInstallationIsSaidAfterTheScreenUnlessAPromptGoesThere) {
  const Outcome run = Install("<Enter><Enter><Enter><Esc>");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "C:\\TIRAX is " + (dir_ / "c" / "TIRAX").string() + "\n");
  // Under the DOS prompt, which takes the directory the installer ends in.
  const fs::path told = dir_ / "directory.txt";
  fs::remove_all(dir_ / "c" / "TIRAX");
  startDir_ = disk_;
  const Outcome prompted =
      Start("<Enter><Enter><Enter><Esc>", {},
            {{"DOS_DRIVE_A", disk_.string()}, {"DOS_DIRECTORY_FILE", told.string()}});
  EXPECT_EQ(prompted.status, 0);
  EXPECT_EQ(prompted.err, "");
}

TEST_F(CopyChoice, ADestinationTwoLevelsBelowWhatIsThereIsMadeLevelByLevel) {
  // "INSTALL will create the directory if it doesn't exist": C:\GAMES\TIRAX on an empty C:.
  const Outcome run = Install("<Enter><Enter><Del><Del><Del><Del><Del><Del><Del><Del>"
                              "C:\\GAMES\\TIRAX<Enter><Esc>");
  EXPECT_EQ(run.status, 0);
  ExpectNineFilesIn(dir_ / "c" / "GAMES" / "TIRAX");
}

TEST_F(CopyChoice, AnUnattendedRunGivenUpAtAnErrorEndsWithItsNumber) {
  // COPY to a destination typed over the default; the run is given up (ESC) at the dialog.
  const auto copyTo = [](const std::string& destination) {
    return "<Enter><Enter>" + std::string() + "<Del><Del><Del><Del><Del><Del><Del><Del>" +
           destination + "<Enter>";
  };
  const std::string c = (dir_ / "c").string();
  const struct {
    const char* what;
    std::string keys;
    int status;
    std::string said;
  } cases[] = {
      {"a file missing from the disk", copyTo("C:\\TIRAX") + "<Esc>", 2,
       "C:\\TIRAX is " + c + "/TIRAX\n"
       "tirax-install: ended at error 2: Cannot locate file: AMMO.DAT\n"},
      {"a path not found", copyTo("C:\\NOTES.TXT\\TIRAX") + "<Esc>", 3,
       "tirax-install: ended at error 3: Path not found\n"},
      {"an existing file not to be replaced", copyTo("C:\\OLD") + "<Esc>", 226,
       "C:\\OLD is " + c + "/OLD\n"
       "tirax-install: ended at error 226: File already exists: C:\\OLD\\TXREADME.BAT\n"},
  };
  fs::remove(disk_ / "AMMO.DAT");
  std::ofstream(dir_ / "c" / "NOTES.TXT") << "the user's notes";
  fs::create_directories(dir_ / "c" / "OLD");
  std::ofstream(dir_ / "c" / "OLD" / "TXREADME.BAT") << "the user's own";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each with journals of its own: the run before it stopped too, and would be named.
    const Outcome run = Install(c.keys, (dir_ / ("state-" + std::to_string(c.status))).string());
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.said);
  }
  EXPECT_EQ(Content(dir_ / "c" / "NOTES.TXT"), "the user's notes");
  EXPECT_EQ(Content(dir_ / "c" / "OLD" / "TXREADME.BAT"), "the user's own");
}

TEST_F(CopyChoice, ABatchFileSeesTheStatusAsItsErrorLevel) {
  // The installer on its disk under its DOS name, started from a batch file by the DOS command
  // interpreter: a run given up at error 2 is ERRORLEVEL 2 there, a finished one 0.
  fs::copy_file(TIRAX_INSTALLER_PATH, disk_ / "INSTALL.EXE");
  std::ofstream(disk_ / "GO.BAT", std::ios::binary)
      << "@ECHO OFF\r\nINSTALL\r\nIF ERRORLEVEL 2 GOTO GIVENUP\r\nECHO finished\r\nGOTO END\r\n"
         ":GIVENUP\r\nECHO given up\r\n:END\r\n";
  const fs::path keyFile = dir_ / "keys.txt";
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "a file missing" : "all files there");
    fs::remove_all(dir_ / "c" / "TIRAX");
    if (missing) fs::remove(disk_ / "AMMO.DAT");
    std::ofstream(keyFile, std::ios::binary) << "<Enter><Enter><Enter><Esc>";
    const platform::fake::HostRun ran = platform::fake::RunHostProgram(
        TIRAX_DOSCMD_PATH, {"GO.BAT"},
        {disk_.string(),
         {{"DOS_KEYS", keyFile.string()},
          {"DOS_DRIVE_C", (dir_ / "c").string()},
          {"DOS_DRIVE_A", disk_.string()}},
         {}});
    EXPECT_NE(ran.out.find(missing ? "given up" : "finished"), std::string::npos) << ran.out;
  }
}

TEST_F(CopyChoice, TheThirdCopyConfirmedWithEnterFallsThroughToThePrintMenu) {
  // Each COPY choice and each CALL back to the menu takes a slot and none is given back: after
  // the third copy the stack is full, so the CALL to the options menu does nothing and the
  // script runs on into the print menu. The second and third copies replace all nine files.
  const std::string copy = "<Enter><Enter>";  // COPY, the default destination
  const std::string replaceAll = std::string(kNineFiles.size(), 'y');
  const Outcome run = Install("<Enter>" + copy + "<Enter>" + copy + replaceAll + "<Enter>" + copy +
                              replaceAll + "<Enter>");
  EXPECT_EQ(run.status, 3);  // the print menu waits for its keys
  ASSERT_GE(run.screens.size(), 2u);
  EXPECT_TRUE(platform::fake::MatchesGoldenText(run.screens[run.screens.size() - 2],
                                                "tests/e2e/install/golden/copy-done.txt"));
  EXPECT_TRUE(
      platform::fake::MatchesGoldenText(run.Last(), "tests/e2e/install/golden/print-menu.txt"));
  ExpectNineFilesIn(dir_ / "c" / "TIRAX");
}

// Every run keeps a journal; --undo takes the last one back, byte for byte with the dates, and
// --list shows the runs. Two runs undone in turn give back what the user had.
TEST_F(CopyChoice, UndoTakesTheInstallationsBackAndListShowsThem) {
  fs::create_directories(dir_ / "c" / "TIRAX");
  std::ofstream(dir_ / "c" / "TIRAX" / "TIRAX.EXE", std::ios::binary) << "the user's own program";
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, (dir_ / "c" / "TIRAX" / "TIRAX.EXE").c_str(), old, 0);
  utimensat(AT_FDCWD, (dir_ / "c" / "TIRAX").c_str(), old, 0);
  const platform::journal::test_support::Tree before =
      platform::journal::test_support::TreeOf((dir_ / "c").string(), false);
  // Replace the user's TIRAX.EXE; then a second run over the first, every file replaced.
  ASSERT_EQ(Install("<Enter><Enter><Enter>y<Esc>").status, 0);
  std::ofstream(dir_ / "c" / "TIRAX" / "M.NDX", std::ios::binary) << "changed by the user";
  const platform::journal::test_support::Tree first =
      platform::journal::test_support::TreeOf((dir_ / "c").string());
  ASSERT_EQ(Install("<Enter><Enter><Enter>" + std::string(kNineFiles.size(), 'y') + "<Esc>").status,
            0);
  EXPECT_EQ(Content(dir_ / "c" / "TIRAX" / "M.NDX"), Content(disk_ / "M.NDX"));

  const Outcome list = Start("", {"--list"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 4) << list.out;  // head, 2, where
  EXPECT_NE(list.out.find("complete  no"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("C:\\TIRAX"), std::string::npos) << list.out;

  const Outcome second = Start("", {"--undo"});
  EXPECT_EQ(second.status, 0) << second.err;
  const platform::journal::test_support::Tree middle =
      platform::journal::test_support::TreeOf((dir_ / "c").string());
  EXPECT_TRUE(middle == first) << platform::journal::test_support::Differences(first, middle);
  const Outcome firstUndo = Start("", {"--undo"});
  EXPECT_EQ(firstUndo.status, 0) << firstUndo.err;
  // M.NDX was the user's change after the first run: it stays, and is named.
  EXPECT_EQ(Content(dir_ / "c" / "TIRAX" / "M.NDX"), "changed by the user");
  EXPECT_NE(firstUndo.out.find("left alone, changed since the run: "), std::string::npos)
      << firstUndo.out;
  // Without it, the tree is the user's again (the directory's time moved with the removal).
  fs::remove(dir_ / "c" / "TIRAX" / "M.NDX");
  const platform::journal::test_support::Tree after =
      platform::journal::test_support::TreeOf((dir_ / "c").string(), false);
  EXPECT_TRUE(after == before) << platform::journal::test_support::Differences(before, after);
  EXPECT_EQ(Content(dir_ / "c" / "TIRAX" / "TIRAX.EXE"), "the user's own program");
  EXPECT_EQ(Start("", {"--undo"}).status, 2) << "nothing is left to undo";
}

TEST_F(CopyChoice, AJournalThatCannotBeWrittenStopsTheRunBeforeItsFirstChange) {
  std::ofstream(dir_ / "not-a-directory") << "";
  const Outcome run = Install("<Enter><Enter><Enter><Esc>", (dir_ / "not-a-directory").string());
  EXPECT_EQ(run.status, 3);  // path not found, the dialog's number
  EXPECT_NE(run.err.find("ended at error 3"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("the journal of this run cannot be written"), std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "c" / "TIRAX")) << "the destination was made without a record";
}

}  // namespace
