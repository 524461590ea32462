/*
 * Checks each step of running a DOS program that can be tested without starting an emulator:
 * telling DOS files from host ones, choosing the emulator, wording the refusal, generating the
 * start-up text and reading back the exit code. The steps work on plain values, so the cases are
 * tables and string comparisons. Only the choice tests touch the host, through small files in a
 * temporary directory.
 */
#include "platform/dos/dos_emulator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

TEST(DosExecutable, KnownByHeaderAndExtension) {
  struct Case {
    const char* name;
    // Built from a literal, so a case's bytes would end at the first NUL; none of the cases holds
    // one.
    std::string bytes;
    bool dos;
  };
  // Both signature and extension must fit: DATA.DAT fails in spite of its MZ, NOTES.EXE in spite
  // of its name. In C:\A.EXE\PROG the .EXE belongs to a directory, so it must not count. The ELF
  // literals are split after \x7F because E is a hex digit and would be read into the escape.
  const Case cases[] = {
      {"TIRAX.EXE", "MZ\x2C\x01", true},
      {"OLD.EXE", "ZM\x2C\x01", true},
      {"tirax.exe", "MZ", true},
      {"C:\\TIRAX\\EXIT37.COM", "\xB8\x25\x4C\xCD\x21", true},
      {"HOST.EXE", "\x7F" "ELF\x02\x01", false},
      {"HOST.COM", "\x7F" "ELF\x02\x01", false},
      {"SCRIPT.COM", "#!/bin/sh\n", false},
      {"NOTES.EXE", "plain text", false},
      {"DATA.DAT", "MZ", false},
      {"C:\\A.EXE\\PROG", "MZ", false},
      {"TXREADME.BAT", "@ECHO OFF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDosExecutable(c.name, c.bytes), c.dos) << c.name;
}

class EmulatorChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory.
    bin_ = std::filesystem::temp_directory_path() /
           ("emulator-choice-" + std::to_string(::getpid()));
    std::filesystem::create_directories(bin_);
    for (const char* name : {"dosbox", "otheremu"}) {
      std::ofstream(bin_ / name) << "#!/bin/sh\n";
      ::chmod((bin_ / name).c_str(), 0755);
    }
    // Left without execute permission, so that a file which exists but cannot be run counts as not
    // installed.
    std::ofstream(bin_ / "notexec") << "x";
  }
  void TearDown() override { std::filesystem::remove_all(bin_); }
  std::filesystem::path bin_;
};

TEST_F(EmulatorChoiceTest, SettingPathAndDisplayDecide) {
  using State = EmulatorChoice::State;
  // The missing directory comes first, so the search must go on past it to find anything.
  const std::string path = "/nonexistent:" + bin_.string();
  const std::string noEmulator = "/nonexistent";
  struct Case {
    const char* what;
    // Filled in the order setting, path, display, waylandDisplay, sdlVideoDriver; {} leaves a
    // value unset, while "" sets it to an empty string.
    EmulatorHost host;
    State state;
    std::string command;
  };
  // An empty DISPLAY or DOS_EMULATOR must act like an unset one. Without a display the command is
  // still the path found, since the message names it; when nothing is found it is the name looked
  // for.
  const Case cases[] = {
      {"dosbox on PATH, X display", {std::nullopt, path, ":0", {}, {}}, State::kReady,
       (bin_ / "dosbox").string()},
      {"Wayland display", {std::nullopt, path, {}, "wayland-0", {}}, State::kReady,
       (bin_ / "dosbox").string()},
      {"dummy video driver", {std::nullopt, path, {}, {}, "dummy"}, State::kReady,
       (bin_ / "dosbox").string()},
      {"empty DISPLAY", {std::nullopt, path, "", {}, {}}, State::kNoDisplay,
       (bin_ / "dosbox").string()},
      {"x11 driver needs a display", {std::nullopt, path, {}, {}, "x11"}, State::kNoDisplay,
       (bin_ / "dosbox").string()},
      {"not installed", {std::nullopt, noEmulator, ":0", {}, {}}, State::kNotInstalled, "dosbox"},
      {"turned off", {"off", path, ":0", {}, {}}, State::kTurnedOff, ""},
      {"another by name", {"otheremu", path, ":0", {}, {}}, State::kReady,
       (bin_ / "otheremu").string()},
      {"another by path", {(bin_ / "otheremu").string(), noEmulator, ":0", {}, {}},
       State::kReady, (bin_ / "otheremu").string()},
      {"a path that is no program", {(bin_ / "notexec").string(), path, ":0", {}, {}},
       State::kNotInstalled, (bin_ / "notexec").string()},
      {"empty setting: the default", {"", path, ":0", {}, {}}, State::kReady,
       (bin_ / "dosbox").string()},
  };
  for (const Case& c : cases) {
    const EmulatorChoice choice = ChooseEmulator(c.host);
    EXPECT_EQ(choice.state, c.state) << c.what;
    EXPECT_EQ(choice.command, c.command) << c.what;
  }
}

TEST(EmulatorMessages, SayWhatIsMissing) {
  using State = EmulatorChoice::State;
  EXPECT_EQ(CannotRunMessage("TIRAX.EXE", {State::kNotInstalled, "dosbox"}),
            "TIRAX.EXE is a DOS program: install dosbox to run it");
  // The message shortens the host path to its last name, dosbox.
  EXPECT_EQ(CannotRunMessage("TIRAX.EXE", {State::kNoDisplay, "/usr/bin/dosbox"}),
            "TIRAX.EXE is a DOS program: running it in dosbox needs a graphical display "
            "(DISPLAY)");
  EXPECT_EQ(CannotRunMessage("TIRAX.EXE", {State::kTurnedOff, ""}),
            "TIRAX.EXE is a DOS program; it cannot run here (DOS_EMULATOR is off)");
  // A command other than dosbox gets its full path and the setting's name instead of the advice to
  // install dosbox.
  EXPECT_EQ(CannotRunMessage("GAME.COM", {State::kNotInstalled, "/opt/emu"}),
            "GAME.COM is a DOS program: the emulator DOS_EMULATOR names (/opt/emu) is not "
            "installed");
}

TEST(EmulatorBatch, MountsRunsAndRecordsTheLevel) {
  EmulatorRun run;
  // A: has no label and stands at its root, so its mount line carries no -label; C: has both a
  // label and a directory to change to.
  run.drives = {{'A', "/disk", "", ""}, {'C', "/home/u/dos/c", "TIRAX", "TIRAX\\SUB"}};
  run.currentDrive = 'C';
  run.program = "C:\\TIRAX\\TIRAX.EXE";
  run.tail = "/X 50%";
  run.environment = {{"PATH", "C:\\TIRAX"}, {"COMSPEC", "C:\\COMMAND.COM"},
                     {"ODD", "a>b"}, {"PCT", "100%"}};
  run.captureOutput = true;
  const std::string batch = EmulatorBatch(run, "/tmp/ctl");
  const std::string config = EmulatorConfig(run, "/tmp/ctl");
  // The control directory takes the last letter nobody uses: Y:.
  EXPECT_NE(config.find("mount Y \"/tmp/ctl\" > nul\nY:\\RUN.BAT\nexit\n"), std::string::npos)
      << config;
  EXPECT_EQ(config.find('\r'), std::string::npos) << "the configuration has host line ends";
  // The fragments include their line ends, so a match also proves CR LF and the order of
  // neighbouring lines. A percent sign is doubled because a batch file takes a single one as the
  // start of a variable. "if errorlevel 37" holds for 37 and above, hence one test and one label
  // for each level.
  for (const char* line :
       {"mount A \"/tmp/ctl/drive-a\" > nul\r\n", "mount C \"/tmp/ctl/drive-c\" -label TIRAX > nul\r\n",
        "C:\r\ncd \\TIRAX\\SUB\r\n", "set PATH=C:\\TIRAX\r\n", "set PCT=100%%\r\n",
        "C:\r\nC:\\TIRAX\\TIRAX.EXE /X 50%% > Y:\\OUTPUT.TXT\r\n",
        "if errorlevel 255 goto level255\r\n", "if errorlevel 0 goto level0\r\n",
        ":level37\r\necho 37> Y:\\EXITCODE.TXT\r\ngoto done\r\n"})
    EXPECT_NE(batch.find(line), std::string::npos) << line << "\n" << batch.substr(0, 400);
  // COMSPEC stays the emulator's own, and ODD is dropped whole because its > would redirect the
  // set line.
  EXPECT_EQ(batch.find("COMSPEC"), std::string::npos);
  EXPECT_EQ(batch.find("ODD"), std::string::npos);
  // The tests fall from 255, so the first that holds is the level itself.
  EXPECT_LT(batch.find("errorlevel 38 "), batch.find("errorlevel 37 "));
  EXPECT_EQ(EmulatorDriveLink("/tmp/ctl", 'C'), "/tmp/ctl/drive-c");
}

TEST(EmulatorExitCode, ReadFromWhatTheRunWrote) {
  EXPECT_EQ(ParseEmulatorExitCode("37\r\n"), 37);
  EXPECT_EQ(ParseEmulatorExitCode("0\r\n"), 0);
  EXPECT_EQ(ParseEmulatorExitCode("255"), 255);
  EXPECT_EQ(ParseEmulatorExitCode(""), std::nullopt);
  // An exit code is one byte, so 256 is refused rather than wrapped to 0.
  EXPECT_EQ(ParseEmulatorExitCode("256\r\n"), std::nullopt);
  EXPECT_EQ(ParseEmulatorExitCode("x"), std::nullopt);
}

}  // namespace
}  // namespace platform
