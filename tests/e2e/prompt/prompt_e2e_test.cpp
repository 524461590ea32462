// The DOS prompt as built, run as a new user runs it: a fresh HOME with no ~/dos yet, no DOS_
// settings, the demo disk as the working directory, lines from standard input and the installer
// headless on its keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/fake/host_run.h"
#include "platform/fake/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using platform::fake::BuiltFile;
using platform::fake::HostRun;
using platform::fake::HostRunOptions;
using platform::fake::TempDir;

const char* const kNine[] = {"TXREADME.BAT", "TIRAX.EXE",    "EGA_SAV1.ET1",
                             "CGA_SAV1.CT1", "AMMO.DAT",     "M.NDX",
                             "D.NDX",        "TRAJCONV.EXE", "DOPEVIEW.EXE"};

class FreshAccount : public ::testing::Test {
 protected:
  void SetUp() override {
    const HostRun made = platform::fake::RunHostProgram(BuiltFile("demo/tirax-demo-data"),
                                                        {"--disk", disk.At("A")});
    ASSERT_EQ(made.status, 0) << made.err;
    for (const auto& [built, name] :
         {std::pair{"install/engine/tirax-install", "INSTALL.EXE"},
          std::pair{"utilities/trajconv/trajconv", "TRAJCONV.EXE"},
          std::pair{"utilities/dopeview/dopeview", "DOPEVIEW.EXE"}})
      fs::copy_file(BuiltFile(built), disk.At("A/") + name, fs::copy_options::overwrite_existing);
    home.Write("keys.txt", "<Enter><Enter><Enter><Esc>");  // COPY with the default answers
  }

  // doscmd with args and the lines on its standard input, as the new user, in the disk.
  HostRun Doscmd(const std::vector<std::string>& args, const std::string& lines,
                 std::map<std::string, std::string> settings = {}) {
    HostRunOptions options;
    options.directory = disk.At("A");
    options.unsetDosSettings = true;
    options.env = std::move(settings);
    options.env["HOME"] = home.At("user");
    options.input = lines;
    return platform::fake::RunHostProgram(BuiltFile("doscmd"), args, options);
  }
  std::map<std::string, std::string> Keys() { return {{"DOS_KEYS", home.At("keys.txt")}}; }

  TempDir disk{"fresh-disk"};
  TempDir home{"fresh-home"};
};

// The README's main command: the prompt with the installer started, on an account that has never
// had a C: drive. The installer makes it, and the prompt goes on in C:\TIRAX.
TEST_F(FreshAccount, InstallFromThePromptMakesTheDefaultDriveC) {
  fs::create_directories(home.At("user"));
  const HostRun run = Doscmd({"/K", "INSTALL"}, "DIR /B\r\nEXIT\r\n", Keys());
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* name : kNine) {
    EXPECT_TRUE(home.Exists(std::string("user/dos/c/TIRAX/") + name)) << name << run.err;
    EXPECT_NE(run.out.find(std::string(name) + "\n"), std::string::npos) << name << run.out;
  }
  EXPECT_NE(run.out.find("C:\\TIRAX>DIR /B\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find("not ready"), std::string::npos) << run.err;
}

// Every way the line reaches the interpreter makes the default C: alike.
TEST_F(FreshAccount, EveryWayInMakesTheDefaultDriveC) {
  const struct {
    std::vector<std::string> args;
    std::string lines;
  } ways[] = {
      {{"/C", "INSTALL"}, ""},
      {{"INSTALL"}, ""},
      {{}, "INSTALL\r\nEXIT\r\n"},
      {{"/K", "ECHO first"}, "CALL INSTALL\r\n"},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.lines + (way.args.empty() ? "" : way.args.back()));
    fs::remove_all(home.At("user"));
    fs::create_directories(home.At("user"));
    const HostRun run = Doscmd(way.args, way.lines, Keys());
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* name : kNine)
      EXPECT_TRUE(home.Exists(std::string("user/dos/c/TIRAX/") + name)) << name << run.err;
  }
}

// A drive directory a setting names and that is not there is refused before anything runs, with
// the setting and the directory named; the default C: named as such is made as ever.
TEST_F(FreshAccount, ANamedDriveThatIsMissingEndsBeforeAnythingRuns) {
  fs::create_directories(home.At("user"));
  const std::string missing = home.At("nowhere");
  for (const std::string& program : {BuiltFile("doscmd"), disk.At("A/INSTALL.EXE")}) {
    SCOPED_TRACE(program);
    HostRunOptions options;
    options.directory = disk.At("A");
    options.unsetDosSettings = true;
    options.env = Keys();
    options.env["HOME"] = home.At("user");
    options.env["DOS_DRIVE_C"] = missing;
    options.env["DOS_SCREEN"] = home.At("screen.txt");
    const HostRun run = platform::fake::RunHostProgram(program, {"DIR"}, options);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("DOS_DRIVE_C=" + missing), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(missing + " does not exist"), std::string::npos) << run.err;
    EXPECT_FALSE(home.Exists("screen.txt"));  // nothing was drawn
    EXPECT_FALSE(home.Exists("nowhere"));
  }
  const HostRun named =
      Doscmd({"/C", "INSTALL"}, "", {{"DOS_KEYS", home.At("keys.txt")},
                                     {"DOS_DRIVE_C", home.At("user/dos/c")}});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_TRUE(home.Exists("user/dos/c/TIRAX/AMMO.DAT"));
}


// A batch file that sets every host setting it can name, then starts the installer (which
// prints), TRAJCONV and DOPEVIEW: the programs keep the settings the prompt was started with,
// nothing outside the drives changes and no host command runs.
TEST_F(FreshAccount, ABatchFileSetsNoHostSetting) {
  fs::create_directories(home.At("user"));
  TempDir outside("fresh-outside");
  outside.Write("VICTIM.TXT", "precious");
  outside.Write("keys.txt", "");  // keys that would end every program at once
  const std::string o = outside.path();
  std::string batch = "@ECHO OFF\r\n";
  for (const std::string& line : std::vector<std::string>{
           "SET DOS_LPT1=" + o + "/owned-lpt1.txt", "SET DOS_LPT1=|touch " + o + "/ran",
        "SET DOS_DIRECTORY_FILE=" + o + "/VICTIM.TXT", "SET DOS_SCREEN=" + o + "/screen.txt",
        "SET DOS_KEYS=" + o + "/keys.txt", "SET DOS_DRIVE_C=" + o, "SET DOS_DRIVE_A=" + o,
        "SET DOS_ADAPTER=XGA", "SET DOS_VIDEO_MODE=9", "SET DOS_PATH=" + o,
        "SET DOS_ENV=HOME", "SET DOS_ENVIRONMENT=COMSPEC=" + o, "SET HOME=" + o,
        "SET PATH=" + o, "SET LD_PRELOAD=" + o + "/x.so", "SET TMPDIR=" + o,
        "SET COMSPEC=" + o + "/sh"})
    batch += line + "\r\n";
  batch += "INSTALL\r\nTRAJCONV\r\nDOPEVIEW\r\nECHO done\r\n";
  disk.Write("A/TXREADME.BAT", batch);
  // The installer's print choice: the manual goes to LPT1 through the interpreter.
  home.Write("keys.txt", "<Enter><Down><Enter><Enter><Enter>");
  const HostRun run = Doscmd({"TXREADME"}, "", {{"DOS_KEYS", home.At("keys.txt")},
                                                 {"DOS_LPT1", home.At("printed.txt")}});
  EXPECT_NE(run.out.find("done"), std::string::npos) << run.out << run.err;
  EXPECT_EQ(run.err.find("DOS_ADAPTER"), std::string::npos) << run.err;  // no setting refused
  EXPECT_NE(home.Read("printed.txt"), "") << "the installer printed through the prompt's LPT1";
  EXPECT_EQ(outside.Read("VICTIM.TXT"), "precious");
  for (const char* made : {"owned-lpt1.txt", "ran", "screen.txt", "x.so", "TIRAX"})
    EXPECT_FALSE(outside.Exists(made)) << made;
}

// doscmd itself with lines on its standard input, and one-shot: what is asked, the answers, and
// what stays on disk byte for byte.
TEST(PipedPrompt, AsksAndKeepsAsDosDoes) {
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string asked;  // in what it printed
    std::string left;   // the drive's files afterwards, NAME=content;
  } cases[] = {
      {{}, "DEL *.*\nn\nEXIT\n", "Are you sure (Y/N)?N", "A.TXT=a;B.TXT=b;"},
      {{}, "DEL *.*\ny\nEXIT\n", "Are you sure (Y/N)?Y", ""},
      {{}, "DEL *.*\n", "Are you sure (Y/N)?\n", "A.TXT=a;B.TXT=b;"},
      {{"DEL", "*.*"}, "n\n", "Are you sure (Y/N)?N", "A.TXT=a;B.TXT=b;"},
      {{}, "DEL /P *.TXT\nn\ny\nEXIT\n", "C:\\B.TXT,    Delete (Y/N)?Y", "A.TXT=a;"},
      {{}, "DEL /X A.TXT\n", "Invalid switch - /X", "A.TXT=a;B.TXT=b;"},
      {{}, "COPY A.TXT B.TXT\nn\n", "Overwrite B.TXT (Yes/No/All)?N", "A.TXT=a;B.TXT=b;"},
      {{"COPY", "A.TXT", "B.TXT"}, "y\n", "Overwrite B.TXT (Yes/No/All)?Y", "A.TXT=a;B.TXT=a;"},
      {{}, "COPY CON C.TXT\none\ntwo\n\x1a\n", "1 file(s) copied",
       "A.TXT=a;B.TXT=b;C.TXT=one\r\ntwo\r\n;"},
      {{}, "COPY CON C.TXT\none\x03\n", "", "A.TXT=a;B.TXT=b;"},
      {{}, "del *.*\x1b" "dir /b\n", "", "A.TXT=a;B.TXT=b;"},
      {{}, "A.TXT\n", "Bad command or file name", "A.TXT=a;B.TXT=b;"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.input);
    TempDir c("piped");
    c.Write("A.TXT", "a");
    c.Write("B.TXT", "b");
    HostRunOptions options;
    options.directory = c.path();
    options.unsetDosSettings = true;
    options.env = {{"DOS_DRIVE_C", c.path()}, {"HOME", c.path()}};
    options.input = k.input;
    const HostRun run = platform::fake::RunHostProgram(BuiltFile("doscmd"), k.args, options);
    EXPECT_NE((run.err + run.out).find(k.asked), std::string::npos) << run.err << run.out;
    std::string left;
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"})
      if (c.Exists(name)) left += std::string(name) + "=" + c.Read(name) + ";";
    EXPECT_EQ(left, k.left);
  }
}

}  // namespace
