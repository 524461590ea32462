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
    std::string command = Quote(binary_ / "tools" / "scriptasm" / "scriptasm") + " " + arguments +
                          " >" + Quote(dir_ / "stdout") + " 2>" + Quote(dir_ / "stderr");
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

}  // namespace
}  // namespace scriptasm
