// The scriptasm program on real files: assembling, disassembling and the errors it reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fake/host_run.h"

namespace scriptasm {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps images comparable byte for byte. A file that cannot be opened gives an empty
// string, which Headlessly relies on when a refused run leaves no screen dump.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces what the file held. The temporary stream is closed at the end of the statement, so a
// program started next sees all the bytes.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Gives each test its own temporary directory and runs the built programs on files in it. Each run
// overwrites out_ and err_, so a test must look at them before it starts the next one.
class ScriptasmProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary = std::getenv("TIRAX_BINARY_DIR");
    // Fatal, because a null pointer must not be assigned to a path.
    ASSERT_NE(binary, nullptr);
    binary_ = binary;
    std::string pattern = (fs::temp_directory_path() / "scriptasm-cli-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern holds the real directory name
    // only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  int Run(const std::vector<std::string>& arguments) { return RunProgram(Scriptasm(), arguments); }
  std::string Scriptasm() const { return (binary_ / "tools" / "scriptasm" / "scriptasm").string(); }
  // Any program, its output kept as scriptasm's is.
  int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& env = {}) {
    const platform::fake::HostRun run =
        platform::fake::RunHostProgram(program, arguments, {"", env, {}});
    // Output is kept whatever the status, so that a failed expectation can print it.
    out_ = run.out;
    err_ = run.err;
    return run.status;
  }

  fs::path binary_;
  fs::path dir_;
  std::string out_;
  std::string err_;
};

// Takes the shipped image through dis and asm and compares the bytes, then checks that dis without
// an output name prints the same listing it would have written to the file.
TEST_F(ScriptasmProgram, DisassemblesTheShippedImageIntoSourceThatAssemblesBack) {
  fs::path shipped = binary_ / "install" / "engine" / "tirax-install.img";
  ASSERT_EQ(Run({"dis", shipped.string(), (dir_ / "listing.tsc").string()}), 0) << err_;
  ASSERT_EQ(Run({"asm", (dir_ / "listing.tsc").string(), (dir_ / "again.img").string()}), 0)
      << err_;
  EXPECT_EQ(ReadFile(dir_ / "again.img"), ReadFile(shipped));
  ASSERT_EQ(Run({"dis", shipped.string()}), 0) << err_;
  EXPECT_EQ(out_, ReadFile(dir_ / "listing.tsc"));
  // The listing carries position checks, so this also pins the final END to position 656.
  EXPECT_NE(out_.find("656: END"), std::string::npos);
}

// A single END is enough here: the image has its full 23709 bytes however short the script is.
TEST_F(ScriptasmProgram, WritesACppSource) {
  WriteFile(dir_ / "tiny.tsc", "END\n");
  ASSERT_EQ(Run({"asm", "--cpp", "--function", "demo::Image", "--include", "demo/image.h",
                 (dir_ / "tiny.tsc").string(), (dir_ / "tiny.cpp").string()}),
            0)
      << err_;
  std::string cpp = ReadFile(dir_ / "tiny.cpp");
  EXPECT_NE(cpp.find("#include \"demo/image.h\""), std::string::npos);
  EXPECT_NE(cpp.find("std::span<const uint8_t, 23709> Image()"), std::string::npos);
}

// Bad source, an image of the wrong size and an unreadable file all end with status 1; an unknown
// command ends with status 2 and the usage text.
TEST_F(ScriptasmProgram, ReportsErrorsAndKeepsTheOldOutput) {
  // Existing content shows whether a failed assembly leaves the output untouched; an output opened
  // too early would come back empty.
  WriteFile(dir_ / "out.img", "old");
  WriteFile(dir_ / "bad.tsc", "CLEARSCREEN\nJUMP 4\n");
  EXPECT_EQ(Run({"asm", (dir_ / "bad.tsc").string(), (dir_ / "out.img").string()}), 1);
  // JUMP starts the second line, hence 2:1 after the file name.
  EXPECT_NE(err_.find("bad.tsc:2:1: error: unknown mnemonic \"JUMP\""), std::string::npos) << err_;
  EXPECT_EQ(ReadFile(dir_ / "out.img"), "old");

  WriteFile(dir_ / "short.img", std::string(100, '\0'));
  EXPECT_EQ(Run({"dis", (dir_ / "short.img").string()}), 1);
  EXPECT_NE(err_.find("holds 100 bytes and is no installer; a script image has 23709"),
            std::string::npos)
      << err_;
  EXPECT_EQ(Run({"dis", (dir_ / "missing.img").string()}), 1);
  EXPECT_NE(err_.find("cannot read"), std::string::npos);
  EXPECT_EQ(Run({"frobnicate"}), 2);
  EXPECT_NE(err_.find("usage: scriptasm"), std::string::npos);
}

// check puts its findings on standard output, so the test looks in out_ where the asm test looks
// in err_.
TEST_F(ScriptasmProgram, CheckSaysWhereAndFailsOnlyOnErrors) {
  WriteFile(dir_ / "warned.tsc", "END\nPRINTAT 1 1 7 0 \"dead\"\n");
  // END comes first, so nothing leads to the PRINTAT behind it. That is only a warning, and the
  // status stays 0.
  EXPECT_EQ(Run({"check", (dir_ / "warned.tsc").string()}), 0);
  EXPECT_NE(out_.find("warned.tsc:2:1: warning: no road reaches"), std::string::npos) << out_;
  // The script has three instructions, so a jump to position 7 goes past its end.
  WriteFile(dir_ / "wrong.tsc", "WAITKEY ENTER ESC 0 0\nIFKEY ESC 7\nEND\n");
  EXPECT_EQ(Run({"check", (dir_ / "wrong.tsc").string()}), 1);
  EXPECT_NE(out_.find("wrong.tsc:2:1: error: IFKEY target"), std::string::npos) << out_;
  WriteFile(dir_ / "clean.tsc", "END\n");
  EXPECT_EQ(Run({"check", (dir_ / "clean.tsc").string()}), 0);
  EXPECT_EQ(out_, "");
}

// A headless run of a program or of scriptasm run: its last screen's first row, and its status.
struct Headless {
  int status;
  // The 80 characters of the row, trailing spaces included; empty when the run left no screen
  // dump.
  std::string firstRow;
};

// Adds a small script, a key file and an empty directory for drive C, so that installers can be
// built and run without a person at the keyboard.
class BuiltInstaller : public ScriptasmProgram {
 protected:
  void SetUp() override {
    ScriptasmProgram::SetUp();
    // A failed ASSERT in the base set-up returns from that function only, so it has to be asked
    // for here before dir_ is used.
    if (HasFatalFailure()) return;
    WriteFile(dir_ / "own.tsc",
              "CLEARSCREEN\n"
              "PRINTAT 1 1 15 1 \"An installer of my own\"\n"
              "WAITKEY ENTER 0 0 0\n"
              "END\n");
    // The script's WAITKEY accepts Enter alone; this key press takes it on to END.
    WriteFile(dir_ / "keys.txt", "<Enter>");
    fs::create_directories(dir_ / "c");
  }
  Headless Headlessly(const std::string& program, const std::vector<std::string>& arguments = {}) {
    // Without this, a run that writes no dump would be judged by the screen of the run before it.
    fs::remove(dir_ / "screen.txt");
    const int status = RunProgram(program, arguments,
                                  {{"DOS_KEYS", (dir_ / "keys.txt").string()},
                                   {"DOS_SCREEN", (dir_ / "screen.txt").string()},
                                   {"DOS_DRIVE_C", (dir_ / "c").string()}});
    const std::string dump = ReadFile(dir_ / "screen.txt");
    // The dump can hold several screens, and the last marker begins the final one. The marker is
    // 11 characters long with its newline, so the first row starts at last + 11.
    const size_t last = dump.rfind("--- screen\n");
    return {status, last == std::string::npos ? "" : dump.substr(last + 11, 80)};
  }
};

TEST_F(BuiltInstaller, RunsItsOwnScreensAndScriptasmRunDoesTheSame) {
  ASSERT_EQ(Run({"build", (dir_ / "own.tsc").string(), (dir_ / "SETUP.EXE").string()}), 0) << err_;
  // The installer is started directly below, so build has to make it executable, not just write
  // it.
  EXPECT_EQ(fs::status(dir_ / "SETUP.EXE").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
  // The text is 22 characters long, and 58 spaces fill the row to 80.
  const std::string row = "An installer of my own" + std::string(58, ' ');
  Headless built = Headlessly((dir_ / "SETUP.EXE").string());
  EXPECT_EQ(built.status, 0) << err_;
  EXPECT_EQ(built.firstRow, row);
  // The same script, run without building an installer, must give the same screen.
  Headless run = Headlessly(Scriptasm(), {"run", (dir_ / "own.tsc").string()});
  EXPECT_EQ(run.status, 0) << err_;
  EXPECT_EQ(run.firstRow, row);
  // The installer it was built from still runs the shipped script.
  Headless shipped = Headlessly((binary_ / "install" / "engine" / "tirax-install").string());
  EXPECT_NE(shipped.firstRow, row);
}

// A built installer's --help is about any installer under its own name, not about the shipped
// one's menus; the engine it was built from still describes those.
TEST_F(BuiltInstaller, HelpFitsAnyInstaller) {
  ASSERT_EQ(Run({"build", (dir_ / "own.tsc").string(), (dir_ / "SETUP.EXE").string()}), 0) << err_;
  ASSERT_EQ(RunProgram((dir_ / "SETUP.EXE").string(), {"--help"}), 0) << err_;
  // The usage line must open the output and carry the name of the built file.
  EXPECT_TRUE(out_.starts_with("usage: SETUP.EXE [BW | ONECOLOR]\n")) << out_;
  EXPECT_NE(out_.find("the installation script attached to it"), std::string::npos) << out_;
  for (const char* shipped : {"TIRAX", "PRINT the manual", "options menu", "tirax-install"})
    EXPECT_EQ(out_.find(shipped), std::string::npos) << shipped << " in\n" << out_;
  EXPECT_NE(out_.find("DOS_DRIVE_A"), std::string::npos) << out_;  // the host settings as ever

  // The counterpart of the loop above: the engine's help does hold this phrase, so its absence
  // from the built installer's help means something.
  ASSERT_EQ(RunProgram((binary_ / "install" / "engine" / "tirax-install").string(), {"--help"}), 0);
  EXPECT_NE(out_.find("PRINT the manual"), std::string::npos) << out_;
}

TEST_F(BuiltInstaller, ADamagedImageIsReportedAndNothingRuns) {
  ASSERT_EQ(Run({"build", (dir_ / "own.tsc").string(), (dir_ / "SETUP.EXE").string()}), 0) << err_;
  std::string bytes = ReadFile(dir_ / "SETUP.EXE");
  // Flips one bit 20016 bytes before the end of the file. That is less than the image's 23709
  // bytes, so the change lands in the attached image and not in the engine's code ahead of it.
  bytes[bytes.size() - 16 - 20000] ^= 0x01;
  WriteFile(dir_ / "SETUP.EXE", bytes);
  Headless damaged = Headlessly((dir_ / "SETUP.EXE").string());
  EXPECT_EQ(damaged.status, 1);
  // Eighty spaces, not an empty string: a screen was dumped, but the script drew nothing on it.
  EXPECT_EQ(damaged.firstRow, std::string(80, ' '));
  EXPECT_NE(err_.find("the installation script is damaged: the attached image does not match"),
            std::string::npos)
      << err_;
}

TEST_F(BuiltInstaller, BuildRefusesWhatItCannotDoAndWritesNothing) {
  EXPECT_EQ(Run({"build", "--engine", (dir_ / "missing").string(), (dir_ / "own.tsc").string(),
                 (dir_ / "SETUP.EXE").string()}),
            1);
  EXPECT_NE(err_.find("cannot read the installer"), std::string::npos) << err_;
  // Only an installer engine of this package takes a script, whatever the file is called.
  fs::copy_file(Scriptasm(), dir_ / "tirax-install");
  // The last candidate is scriptasm itself under the engine's name, which shows that the content
  // decides.
  for (const std::string& notAnEngine : {std::string("/etc/passwd"), Scriptasm(),
                                         (dir_ / "tirax-install").string()}) {
    EXPECT_EQ(Run({"build", "--engine", notAnEngine, (dir_ / "own.tsc").string(),
                   (dir_ / "SETUP.EXE").string()}),
              1)
        << notAnEngine;
    EXPECT_NE(err_.find(notAnEngine + " is not an installer engine"), std::string::npos) << err_;
    // Looked for in each round, since none of these attempts may leave an output behind.
    EXPECT_FALSE(fs::exists(dir_ / "SETUP.EXE"));
  }
  WriteFile(dir_ / "bad.tsc", "JUMP 4\n");
  EXPECT_EQ(Run({"build", (dir_ / "bad.tsc").string(), (dir_ / "SETUP.EXE").string()}), 1);
  EXPECT_FALSE(fs::exists(dir_ / "SETUP.EXE"));
  // run assembles the source before anything else, so it stops at the same mistake as build.
  EXPECT_EQ(Run({"run", (dir_ / "bad.tsc").string()}), 1);
  EXPECT_NE(err_.find("unknown mnemonic"), std::string::npos) << err_;
}

// build and run check the script first: an error the check finds refuses (nothing written, no
// run), a warning is said and the installer is built all the same.
TEST_F(BuiltInstaller, BuildAndRunRefuseWhatCheckFindsWrong) {
  // This source assembles, and it is the check that refuses it: position 6 lies past the three
  // instructions.
  WriteFile(dir_ / "jump.tsc", "WAITKEY ENTER ESC 0 0\nIFKEY ESC 6\nEND\n");
  WriteFile(dir_ / "SETUP.EXE", "old");
  EXPECT_EQ(Run({"build", (dir_ / "jump.tsc").string(), (dir_ / "SETUP.EXE").string()}), 1);
  EXPECT_NE(err_.find("jump.tsc:2:1: error: IFKEY target: position 6"), std::string::npos)
      << err_;
  EXPECT_NE(err_.find("nothing was written"), std::string::npos) << err_;
  // The old content must survive a refusal, not merely be replaced by something harmless.
  EXPECT_EQ(ReadFile(dir_ / "SETUP.EXE"), "old");
  Headless refused = Headlessly(Scriptasm(), {"run", (dir_ / "jump.tsc").string()});
  EXPECT_EQ(refused.status, 1);
  // Headlessly gives an empty row when there is no dump at all, unlike the 80 spaces of an
  // installer that started and found its script damaged.
  EXPECT_EQ(refused.firstRow, "") << "nothing ran";

  WriteFile(dir_ / "warned.tsc", "CLEARSCREEN\nWAITKEY ENTER 0 0 0\nEND\nPRINTAT 1 1 7 0 \"x\"\n");
  ASSERT_EQ(Run({"build", (dir_ / "warned.tsc").string(), (dir_ / "SETUP.EXE").string()}), 0)
      << err_;
  // The warning goes to standard error although the build succeeds.
  EXPECT_NE(err_.find("warned.tsc:4:1: warning: no road reaches"), std::string::npos) << err_;
  EXPECT_EQ(Headlessly((dir_ / "SETUP.EXE").string()).status, 0);
  // An installer built so is an engine too: building onto it replaces its script.
  ASSERT_EQ(Run({"build", "--engine", (dir_ / "SETUP.EXE").string(), (dir_ / "own.tsc").string(),
                 (dir_ / "AGAIN.EXE").string()}),
            0)
      << err_;
  // The first row now comes from own.tsc, so the script of warned.tsc is no longer the one that
  // runs.
  EXPECT_EQ(Headlessly((dir_ / "AGAIN.EXE").string()).firstRow,
            "An installer of my own" + std::string(58, ' '));
}

// Every mistake fixture that holds an error is refused by build, which writes nothing; the ones
// that hold only warnings are built.
TEST_F(ScriptasmProgram, BuildRefusesEveryErrorFixture) {
  const char* root = std::getenv("TIRAX_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  int refused = 0;
  for (const auto& entry :
       fs::directory_iterator(fs::path(root) / "tools/scriptasm/testdata/mistakes")) {
    const std::string source = ReadFile(entry.path());
    // The findings a fixture expects stand ahead of its .script line. An error text found before
    // that line gives true. One found only after it gives false, and so does none at all, because
    // npos is not less than any position.
    const bool hasError = source.find(" error: ") < source.find("\n.script");
    const fs::path out = dir_ / "OUT.EXE";
    const int status = Run({"build", entry.path().string(), out.string()});
    if (hasError) {
      EXPECT_EQ(status, 1) << entry.path().filename() << "\n" << err_;
      EXPECT_FALSE(fs::exists(out)) << entry.path().filename();
      EXPECT_NE(err_.find(": error: "), std::string::npos) << err_;
      ++refused;
    } else {
      EXPECT_EQ(status, 0) << entry.path().filename() << "\n" << err_;
      EXPECT_TRUE(fs::exists(out)) << entry.path().filename();
    }
    // An output left by a fixture with warnings would otherwise make the next refused one look as
    // if it had written a file. Removing a file that is not there is no error.
    fs::remove(out);
  }
  // Keeps the test from passing when the directory holds no fixture with an error.
  EXPECT_GT(refused, 0);
}

// dis reads installers as well as images: the script attached to a built installer, else the
// one compiled into the engine; each listing assembles back to the very image.
TEST_F(BuiltInstaller, DisOfAnInstallerAssemblesBackToItsImage) {
  ASSERT_EQ(Run({"build", (dir_ / "own.tsc").string(), (dir_ / "SETUP.EXE").string()}), 0) << err_;
  // Assembling the same source directly gives the image that the built installer's listing has to
  // reproduce.
  ASSERT_EQ(Run({"asm", (dir_ / "own.tsc").string(), (dir_ / "own.img").string()}), 0) << err_;
  const fs::path engine = binary_ / "install" / "engine" / "tirax-install";
  const struct {
    fs::path installer;
    fs::path image;
  } cases[] = {{dir_ / "SETUP.EXE", dir_ / "own.img"},
               {engine, binary_ / "install" / "engine" / "tirax-install.img"}};
  for (const auto& c : cases) {
    ASSERT_EQ(Run({"dis", c.installer.string(), (dir_ / "listing.tsc").string()}), 0) << err_;
    ASSERT_EQ(Run({"asm", (dir_ / "listing.tsc").string(), (dir_ / "again.img").string()}), 0)
        << err_;
    // cmp ends with 0 only for identical files, and on a difference it names the place, which
    // reads better than two binary strings in a failure message.
    EXPECT_EQ(RunProgram("cmp", {(dir_ / "again.img").string(), c.image.string()}), 0)
        << c.installer << out_;
  }
  // The engine's listing names its targets: the options menu, and each item's road.
  ASSERT_EQ(Run({"dis", engine.string()}), 0);
  // The label and the position check come out together: menu names position 200.
  EXPECT_NE(out_.find("menu:\n200: CLEARSCREEN"), std::string::npos) << out_;
  EXPECT_NE(out_.find("target=copy"), std::string::npos);

  std::string damaged = ReadFile(dir_ / "SETUP.EXE");
  // One changed bit near the end must make dis refuse the file instead of listing an altered
  // script.
  damaged[damaged.size() - 100] ^= 1;
  WriteFile(dir_ / "DAMAGED.EXE", damaged);
  EXPECT_EQ(Run({"dis", (dir_ / "DAMAGED.EXE").string()}), 1);
  EXPECT_NE(err_.find("is damaged"), std::string::npos) << err_;
}

// check --disk looks for what the script needs on its installation disk: each piece that is
// missing or damaged is an error on the line that needs it; a whole disk passes with its
// archive's members listed.
TEST_F(ScriptasmProgram, CheckDiskFindsWhatTheDiskLacks) {
  WriteFile(dir_ / "setup.tsc",
            "CLEARSCREEN\n"
            "VIEWFILE \"readme.txt\"\n"
            "COPYBLOCK\n"
            "DISKLABEL \"my disk\"\n"
            "DESTDIR \"C:\\APP\"\n"
            "COPYFILES \"APP.EXE\"\n"
            "COPYFILES \"*.DAT\"\n"
            "EXTRACT \"DATA.LZW\"\n"
            "COPYFILES \"$INPUTRESULT\\OLD.DAT\"\n"
            "COPYEND\n"
            "END\n");
  const fs::path lzwpack = binary_ / "tools" / "lzw" / "lzwpack";
  // A fresh whole disk: the files, and an archive of a small member and a large one.
  auto makeDisk = [&] {
    // Starts from nothing, because each case below spoils the disk.
    fs::remove_all(dir_ / "disk");
    fs::create_directories(dir_ / "disk");
    // The script asks for readme.txt and *.DAT while the disk has README.TXT and one.dat, so the
    // whole disk passes only when case is ignored.
    for (const char* name : {"README.TXT", "APP.EXE", "one.dat"})
      WriteFile(dir_ / "disk" / name, std::string("contents of ") + name);
    std::string large;
    // The largest product, 19999 * 7919 = 158372081, fits an int. As 251 is prime, all 251 values
    // occur before the pattern repeats.
    for (int k = 0; k < 20000; ++k) large += static_cast<char>((k * 7919) % 251);
    WriteFile(dir_ / "small.bin", "small");
    WriteFile(dir_ / "large.bin", large);
    // A failed assertion here leaves the lambda only; the test itself goes on. The large member is
    // packed last, so that cutting the end of the archive damages that one.
    ASSERT_EQ(RunProgram(lzwpack.string(), {(dir_ / "disk" / "DATA.LZW").string(),
                                            (dir_ / "small.bin").string(),
                                            (dir_ / "large.bin").string()}),
              0)
        << err_;
  };
  const std::string source = (dir_ / "setup.tsc").string();
  const std::string disk = (dir_ / "disk").string();

  makeDisk();
  // The script says "my disk" and the label given is "MY DISK", so case makes no difference. The
  // message expected for a wrong label shows both names in capitals without their spaces.
  ASSERT_EQ(Run({"check", "--disk", disk, "--label", "MY DISK", source}), 0) << out_;
  EXPECT_NE(out_.find("setup.tsc:8:9: note: EXTRACT DATA.LZW: member 1 small.bin, 5 bytes"),
            std::string::npos)
      << out_;
  EXPECT_NE(out_.find("member 2 large.bin, 20000 bytes"), std::string::npos) << out_;
  EXPECT_EQ(out_.find("error"), std::string::npos) << out_;

  const struct {
    const char* name;
    // Changes one thing on a fresh disk. It runs in the loop, not when the table is set up.
    std::function<void()> spoil;
    std::string label;
    std::string says;
  } cases[] = {
      {"a copied file missing", [&] { fs::remove(dir_ / "disk" / "APP.EXE"); }, "MYDISK",
       "setup.tsc:6:11: error: COPYFILES APP.EXE: the disk has no such file"},
      {"no file for a pattern", [&] { fs::remove(dir_ / "disk" / "one.dat"); }, "MYDISK",
       "setup.tsc:7:11: error: COPYFILES *.DAT: no file on the disk matches the pattern"},
      {"the archive missing", [&] { fs::remove(dir_ / "disk" / "DATA.LZW"); }, "MYDISK",
       "setup.tsc:8:9: error: EXTRACT DATA.LZW: the disk has no such archive"},
      {"a member damaged",
       [&] { fs::resize_file(dir_ / "disk" / "DATA.LZW", fs::file_size(dir_ / "disk" / "DATA.LZW") - 40); },
       "MYDISK", "setup.tsc:8:9: error: EXTRACT DATA.LZW: the archive is damaged: member 2 large.bin"},
      {"the viewed file missing", [&] { fs::remove(dir_ / "disk" / "README.TXT"); }, "MYDISK",
       "setup.tsc:2:10: error: VIEWFILE README.TXT: the disk has no such file"},
      {"a wrong label", [] {}, "OTHER DISK",
       "setup.tsc:4:11: error: DISKLABEL asks for the label MYDISK, and the disk's label is "
       "OTHERDISK"},
  };
  // makeDisk has to come before spoil, or the damage of the previous case would still be there.
  // Each case must then fail both check and build with the same finding.
  for (const auto& c : cases) {
    makeDisk();
    c.spoil();
    EXPECT_EQ(Run({"check", "--disk", disk, "--label", c.label, source}), 1) << c.name;
    EXPECT_NE(out_.find(c.says), std::string::npos) << c.name << "\n" << out_;
    // build looks at the disk too, and writes nothing from a disk that fails.
    EXPECT_EQ(Run({"build", "--disk", disk, "--label", c.label, source,
                   (dir_ / "SETUP.EXE").string()}),
              1)
        << c.name;
    // build reports on standard error what check prints on standard output.
    EXPECT_NE(err_.find(c.says), std::string::npos) << c.name << "\n" << err_;
    EXPECT_FALSE(fs::exists(dir_ / "SETUP.EXE")) << c.name;
  }
  // Without a label nothing is said of DISKLABEL; without --disk nothing of the disk.
  makeDisk();
  // With a file missing, status 1 proves that the disk was looked at, while DISKLABEL stays
  // unmentioned for want of a label.
  fs::remove(dir_ / "disk" / "APP.EXE");
  EXPECT_EQ(Run({"check", "--disk", disk, source}), 1);
  EXPECT_EQ(out_.find("DISKLABEL"), std::string::npos) << out_;
  // The file is still missing, but without --disk the same source passes.
  EXPECT_EQ(Run({"check", source}), 0) << out_;
  // A disk directory that does not exist gives status 2, as an unknown command does; pieces
  // missing from an existing disk give 1.
  EXPECT_EQ(Run({"check", "--disk", (dir_ / "nowhere").string(), source}), 2);
  EXPECT_NE(err_.find("is no directory"), std::string::npos) << err_;
}

}  // namespace
}  // namespace scriptasm
