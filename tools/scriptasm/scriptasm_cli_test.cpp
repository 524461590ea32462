// The scriptasm program on real files: assembling, disassembling and the errors it reports.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace scriptasm {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Quote(const fs::path& path) {
  return "'" + path.string() + "'";
}

class ScriptasmProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary = std::getenv("TIRAX_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    binary_ = binary;
    std::string pattern = (fs::temp_directory_path() / "scriptasm-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  int Run(const std::string& arguments) {
    return RunCommand(Quote(binary_ / "tools" / "scriptasm" / "scriptasm") + " " + arguments);
  }
  // Any command line, its output kept as scriptasm's is.
  int RunCommand(const std::string& line) {
    std::string command = line + " >" + Quote(dir_ / "stdout") + " 2>" + Quote(dir_ / "stderr");
    int status = std::system(command.c_str());
    out_ = ReadFile(dir_ / "stdout");
    err_ = ReadFile(dir_ / "stderr");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path binary_;
  fs::path dir_;
  std::string out_;
  std::string err_;
};

TEST_F(ScriptasmProgram, DisassemblesTheShippedImageIntoSourceThatAssemblesBack) {
  fs::path shipped = binary_ / "install" / "engine" / "tirax-install.img";
  ASSERT_EQ(Run("dis " + Quote(shipped) + " " + Quote(dir_ / "listing.tsc")), 0) << err_;
  ASSERT_EQ(Run("asm " + Quote(dir_ / "listing.tsc") + " " + Quote(dir_ / "again.img")), 0) << err_;
  EXPECT_EQ(ReadFile(dir_ / "again.img"), ReadFile(shipped));
  ASSERT_EQ(Run("dis " + Quote(shipped)), 0) << err_;
  EXPECT_EQ(out_, ReadFile(dir_ / "listing.tsc"));
  EXPECT_NE(out_.find("656: END"), std::string::npos);
}

TEST_F(ScriptasmProgram, WritesACppSource) {
  WriteFile(dir_ / "tiny.tsc", "END\n");
  ASSERT_EQ(Run("asm --cpp --function demo::Image --include demo/image.h " +
                Quote(dir_ / "tiny.tsc") + " " + Quote(dir_ / "tiny.cpp")),
            0)
      << err_;
  std::string cpp = ReadFile(dir_ / "tiny.cpp");
  EXPECT_NE(cpp.find("#include \"demo/image.h\""), std::string::npos);
  EXPECT_NE(cpp.find("std::span<const uint8_t, 23709> Image()"), std::string::npos);
}

TEST_F(ScriptasmProgram, ReportsErrorsAndKeepsTheOldOutput) {
  WriteFile(dir_ / "out.img", "old");
  WriteFile(dir_ / "bad.tsc", "CLEARSCREEN\nJUMP 4\n");
  EXPECT_EQ(Run("asm " + Quote(dir_ / "bad.tsc") + " " + Quote(dir_ / "out.img")), 1);
  EXPECT_NE(err_.find("bad.tsc: line 2: unknown mnemonic \"JUMP\""), std::string::npos) << err_;
  EXPECT_EQ(ReadFile(dir_ / "out.img"), "old");

  WriteFile(dir_ / "short.img", std::string(100, '\0'));
  EXPECT_EQ(Run("dis " + Quote(dir_ / "short.img")), 1);
  EXPECT_NE(err_.find("holds 100 bytes; a script image has 23709"), std::string::npos) << err_;
  EXPECT_EQ(Run("dis " + Quote(dir_ / "missing.img")), 1);
  EXPECT_NE(err_.find("cannot read"), std::string::npos);
  EXPECT_EQ(Run("frobnicate"), 2);
  EXPECT_NE(err_.find("usage: scriptasm"), std::string::npos);
}

TEST_F(ScriptasmProgram, CheckSaysWhereAndFailsOnlyOnErrors) {
  WriteFile(dir_ / "warned.tsc", "END\nPRINTAT 1 1 7 0 \"dead\"\n");
  EXPECT_EQ(Run("check " + Quote(dir_ / "warned.tsc")), 0);
  EXPECT_NE(out_.find("warned.tsc:2: warning: no road reaches"), std::string::npos) << out_;
  WriteFile(dir_ / "wrong.tsc", "WAITKEY ENTER ESC 0 0\nIFKEY ESC 7\nEND\n");
  EXPECT_EQ(Run("check " + Quote(dir_ / "wrong.tsc")), 1);
  EXPECT_NE(out_.find("wrong.tsc:2: error: IFKEY target"), std::string::npos) << out_;
  WriteFile(dir_ / "clean.tsc", "END\n");
  EXPECT_EQ(Run("check " + Quote(dir_ / "clean.tsc")), 0);
  EXPECT_EQ(out_, "");
}

// A headless run of a program or of scriptasm run: its last screen's first row, and its status.
struct Headless {
  int status;
  std::string firstRow;
};

class BuiltInstaller : public ScriptasmProgram {
 protected:
  void SetUp() override {
    ScriptasmProgram::SetUp();
    if (HasFatalFailure()) return;
    WriteFile(dir_ / "own.tsc",
              "CLEARSCREEN\n"
              "PRINTAT 1 1 15 1 \"An installer of my own\"\n"
              "WAITKEY ENTER 0 0 0\n"
              "END\n");
    WriteFile(dir_ / "keys.txt", "<Enter>");
    fs::create_directories(dir_ / "c");
  }
  Headless Headlessly(const std::string& command) {
    fs::remove(dir_ / "screen.txt");
    const int status = RunCommand("DOS_KEYS=" + Quote(dir_ / "keys.txt") +
                                  " DOS_SCREEN=" + Quote(dir_ / "screen.txt") +
                                  " DOS_DRIVE_C=" + Quote(dir_ / "c") + " " + command);
    const std::string dump = ReadFile(dir_ / "screen.txt");
    const size_t last = dump.rfind("--- screen\n");
    return {status, last == std::string::npos ? "" : dump.substr(last + 11, 80)};
  }
};

TEST_F(BuiltInstaller, RunsItsOwnScreensAndScriptasmRunDoesTheSame) {
  ASSERT_EQ(Run("build " + Quote(dir_ / "own.tsc") + " " + Quote(dir_ / "SETUP.EXE")), 0) << err_;
  EXPECT_EQ(fs::status(dir_ / "SETUP.EXE").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
  const std::string row = "An installer of my own" + std::string(58, ' ');
  Headless built = Headlessly(Quote(dir_ / "SETUP.EXE"));
  EXPECT_EQ(built.status, 0) << err_;
  EXPECT_EQ(built.firstRow, row);
  Headless run = Headlessly(Quote(binary_ / "tools" / "scriptasm" / "scriptasm") + " run " +
                            Quote(dir_ / "own.tsc"));
  EXPECT_EQ(run.status, 0) << err_;
  EXPECT_EQ(run.firstRow, row);
  // The installer it was built from still runs the shipped script.
  Headless shipped = Headlessly(Quote(binary_ / "install" / "engine" / "tirax-install"));
  EXPECT_NE(shipped.firstRow, row);
}

TEST_F(BuiltInstaller, ADamagedImageIsReportedAndNothingRuns) {
  ASSERT_EQ(Run("build " + Quote(dir_ / "own.tsc") + " " + Quote(dir_ / "SETUP.EXE")), 0) << err_;
  std::string bytes = ReadFile(dir_ / "SETUP.EXE");
  bytes[bytes.size() - 16 - 20000] ^= 0x01;
  WriteFile(dir_ / "SETUP.EXE", bytes);
  Headless damaged = Headlessly(Quote(dir_ / "SETUP.EXE"));
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.firstRow, std::string(80, ' '));
  EXPECT_NE(err_.find("the installation script is damaged: the attached image does not match"),
            std::string::npos)
      << err_;
}

TEST_F(BuiltInstaller, BuildRefusesWhatItCannotDoAndWritesNothing) {
  EXPECT_EQ(Run("build --engine " + Quote(dir_ / "missing") + " " + Quote(dir_ / "own.tsc") + " " +
                Quote(dir_ / "SETUP.EXE")),
            1);
  EXPECT_NE(err_.find("cannot read the installer"), std::string::npos) << err_;
  WriteFile(dir_ / "bad.tsc", "JUMP 4\n");
  EXPECT_EQ(Run("build " + Quote(dir_ / "bad.tsc") + " " + Quote(dir_ / "SETUP.EXE")), 1);
  EXPECT_FALSE(fs::exists(dir_ / "SETUP.EXE"));
  EXPECT_EQ(Run("run " + Quote(dir_ / "bad.tsc")), 1);
  EXPECT_NE(err_.find("unknown mnemonic"), std::string::npos) << err_;
}

}  // namespace
}  // namespace scriptasm
