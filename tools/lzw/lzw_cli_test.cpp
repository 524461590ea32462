// The packer and unpacker as programs: real files in a temporary directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/lzw/lzw_encoder.h"

namespace lzwtools {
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

class Tools : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary = std::getenv("TIRAX_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    tools_ = fs::path(binary) / "tools" / "lzw";
    std::string pattern = (fs::temp_directory_path() / "lzw-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a tool with the arguments (already quoted); returns its exit status.
  int Run(const std::string& tool, const std::string& arguments) {
    const std::string command = Quote(tools_ / tool) + " " + arguments + " >" +
                                Quote(dir_ / "stdout") + " 2>" + Quote(dir_ / "stderr");
    const int status = std::system(command.c_str());
    out_ = ReadFile(dir_ / "stdout");
    err_ = ReadFile(dir_ / "stderr");
    fs::remove(dir_ / "stdout");
    fs::remove(dir_ / "stderr");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<std::string> Listing(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path tools_;
  fs::path dir_;
  std::string out_;
  std::string err_;
};

TEST_F(Tools, PackListCatAndExtractAtEachWidth) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i % 97) + " of the manual\r\n";
  std::string binary;
  for (uint32_t i = 0; i < 100000; ++i) binary.push_back(static_cast<char>((i * i) >> 5));
  fs::create_directory(dir_ / "in");
  WriteFile(dir_ / "in" / "MANUAL.TXT", text);
  WriteFile(dir_ / "in" / "EMPTY", "");
  WriteFile(dir_ / "in" / "\xC3\x84RGER.BIN", binary);  // "ÄRGER.BIN": 8Eh in the DOS set
  const std::string inputs = Quote(dir_ / "in" / "MANUAL.TXT") + " " + Quote(dir_ / "in/EMPTY") +
                             " " + Quote(dir_ / "in" / "\xC3\x84RGER.BIN");
  for (const char* bits : {"", "-b 12 ", "-b 13 ", "-b 14 "}) {
    SCOPED_TRACE(bits);
    const fs::path archive = dir_ / "DISK.ARC";
    ASSERT_EQ(Run("lzwpack", bits + Quote(archive) + " " + inputs), 0) << err_;
    const std::string packed = ReadFile(archive);
    EXPECT_EQ(packed.substr(0, 11), std::string("MANUAL.TXT\0", 11));
    EXPECT_NE(packed.find(std::string("\0\x8ERGER.BIN\0", 11)), std::string::npos);
    EXPECT_LT(packed.size(), (text.size() + binary.size()) / 2);

    ASSERT_EQ(Run("lzwunpack", bits + std::string("-l ") + Quote(archive)), 0) << err_;
    EXPECT_EQ(out_, "MANUAL.TXT\nEMPTY\n\xC3\x84RGER.BIN\n");
    ASSERT_EQ(Run("lzwunpack", bits + std::string("-c ") + Quote(archive)), 0) << err_;
    EXPECT_TRUE(out_ == text + binary);

    fs::remove_all(dir_ / "out");
    fs::create_directory(dir_ / "out");
    WriteFile(dir_ / "out" / "MANUAL.TXT", "an older manual");
    ASSERT_EQ(
        Run("lzwunpack", bits + std::string("-f ") + Quote(archive) + " " + Quote(dir_ / "out")), 0)
        << err_;
    EXPECT_EQ(Listing(dir_ / "out"),
              (std::vector<std::string>{"EMPTY", "MANUAL.TXT", "\xC3\x84RGER.BIN"}));
    EXPECT_TRUE(ReadFile(dir_ / "out" / "MANUAL.TXT") == text);
    EXPECT_TRUE(ReadFile(dir_ / "out" / "EMPTY").empty());
    EXPECT_TRUE(ReadFile(dir_ / "out" / "\xC3\x84RGER.BIN") == binary);
  }
  // Unpacked at the wrong width, the streams do not decode.
  ASSERT_EQ(Run("lzwpack", "-b 14 " + Quote(dir_ / "WIDE.ARC") + " " + inputs), 0) << err_;
  EXPECT_EQ(Run("lzwunpack", "-b 12 -c " + Quote(dir_ / "WIDE.ARC")), 1);
}

TEST_F(Tools, MembersStayInsideTheTargetDirectory) {
  std::vector<uint8_t> archive;
  const std::vector<uint8_t> data = {'o', 'k'};
  for (const char* name : {"..\\..\\ONE.TXT", "../../two.txt", "C:\\DOS/../THREE", "/etc/FOUR"}) {
    AppendMember(name, data, 14, false, archive);
  }
  WriteFile(dir_ / "EVIL.ARC", std::string(archive.begin(), archive.end()));
  fs::create_directories(dir_ / "a" / "b" / "out");
  ASSERT_EQ(Run("lzwunpack", Quote(dir_ / "EVIL.ARC") + " " + Quote(dir_ / "a/b/out")), 0) << err_;
  EXPECT_EQ(Listing(dir_ / "a" / "b" / "out"),
            (std::vector<std::string>{"FOUR", "ONE.TXT", "THREE", "two.txt"}));
  EXPECT_EQ(Listing(dir_ / "a" / "b"), std::vector<std::string>{"out"});
  EXPECT_EQ(Listing(dir_ / "a"), std::vector<std::string>{"b"});

  // A name with nothing left to use is refused, and nothing is written for it.
  archive.clear();
  AppendMember("DOCS\\..", data, 14, false, archive);
  WriteFile(dir_ / "DOTS.ARC", std::string(archive.begin(), archive.end()));
  fs::create_directory(dir_ / "dots");
  EXPECT_EQ(Run("lzwunpack", Quote(dir_ / "DOTS.ARC") + " " + Quote(dir_ / "dots")), 1);
  EXPECT_NE(err_.find("member 1 \"DOCS\\..\" has no file name"), std::string::npos) << err_;
  EXPECT_TRUE(Listing(dir_ / "dots").empty());
}

TEST_F(Tools, DamagedMemberIsNamedAndLeavesNoFile) {
  std::vector<uint8_t> archive;
  AppendMember("GOOD.TXT", std::vector<uint8_t>(5000, 'g'), 14, false, archive);
  const std::size_t secondStart = archive.size();
  std::vector<uint8_t> text;
  for (int i = 0; i < 3000; ++i) text.push_back(static_cast<uint8_t>('a' + i % 23));
  AppendMember("BAD.TXT", text, 14, true, archive);
  const std::string whole(archive.begin(), archive.end());
  // Cut inside the second member's code stream.
  WriteFile(dir_ / "CUT.ARC", whole.substr(0, secondStart + 40));
  fs::create_directory(dir_ / "out");
  EXPECT_EQ(Run("lzwunpack", Quote(dir_ / "CUT.ARC") + " " + Quote(dir_ / "out")), 1);
  EXPECT_NE(err_.find("member 2 \"BAD.TXT\" is damaged"), std::string::npos) << err_;
  EXPECT_EQ(Listing(dir_ / "out"), std::vector<std::string>{"GOOD.TXT"});
  EXPECT_EQ(Run("lzwunpack", "-l " + Quote(dir_ / "CUT.ARC")), 1);
  EXPECT_EQ(out_, "GOOD.TXT\n");

  // Cut inside the second member's name: that is no clean end of the archive either.
  WriteFile(dir_ / "NAME.ARC", whole.substr(0, secondStart + 4));
  EXPECT_EQ(Run("lzwunpack", "-l " + Quote(dir_ / "NAME.ARC")), 1);
  EXPECT_NE(err_.find("ends inside the name of member 2"), std::string::npos) << err_;

  // A code above the next entry.
  std::string flipped = whole;
  flipped[secondStart + 12] = static_cast<char>(0xFF);
  flipped[secondStart + 13] = static_cast<char>(0xFF);
  WriteFile(dir_ / "FLIP.ARC", flipped);
  EXPECT_EQ(Run("lzwunpack", "-c " + Quote(dir_ / "FLIP.ARC")), 1);
  EXPECT_NE(err_.find("member 2 \"BAD.TXT\" is damaged"), std::string::npos) << err_;
}

TEST_F(Tools, ExistingFilesAreKeptUnlessReplacingIsAsked) {
  std::vector<uint8_t> archive;
  AppendMember("KEEP.TXT", std::vector<uint8_t>(3000, 'n'), 14, false, archive);
  AppendMember("NEW.TXT", std::vector<uint8_t>{'n', 'e', 'w'}, 14, false, archive);
  AppendMember("LINK.TXT", std::vector<uint8_t>{'l'}, 14, false, archive);
  WriteFile(dir_ / "DISK.ARC", std::string(archive.begin(), archive.end()));
  fs::create_directory(dir_ / "out");
  WriteFile(dir_ / "out" / "KEEP.TXT", "the user's own");
  WriteFile(dir_ / "elsewhere", "not in the target directory");
  fs::create_symlink(dir_ / "elsewhere", dir_ / "out" / "LINK.TXT");

  EXPECT_EQ(Run("lzwunpack", Quote(dir_ / "DISK.ARC") + " " + Quote(dir_ / "out")), 1);
  EXPECT_NE(err_.find("/out/KEEP.TXT exists; not replaced"), std::string::npos) << err_;
  EXPECT_NE(err_.find("/out/LINK.TXT exists; not replaced"), std::string::npos) << err_;
  EXPECT_EQ(ReadFile(dir_ / "out" / "KEEP.TXT"), "the user's own");
  EXPECT_EQ(ReadFile(dir_ / "out" / "NEW.TXT"), "new");  // the members after it still come out
  EXPECT_TRUE(fs::is_symlink(dir_ / "out" / "LINK.TXT"));
  EXPECT_EQ(Listing(dir_ / "out"), (std::vector<std::string>{"KEEP.TXT", "LINK.TXT", "NEW.TXT"}));

  // -f replaces the file, and replaces a link by the member instead of writing through it.
  EXPECT_EQ(Run("lzwunpack", "-f " + Quote(dir_ / "DISK.ARC") + " " + Quote(dir_ / "out")), 0)
      << err_;
  EXPECT_EQ(ReadFile(dir_ / "out" / "KEEP.TXT"), std::string(3000, 'n'));
  EXPECT_FALSE(fs::is_symlink(dir_ / "out" / "LINK.TXT"));
  EXPECT_EQ(ReadFile(dir_ / "out" / "LINK.TXT"), "l");
  EXPECT_EQ(ReadFile(dir_ / "elsewhere"), "not in the target directory");
  EXPECT_EQ(Listing(dir_ / "out"), (std::vector<std::string>{"KEEP.TXT", "LINK.TXT", "NEW.TXT"}));
}

TEST_F(Tools, ExtractionWithoutADirectoryIsRefused) {
  std::vector<uint8_t> archive;
  AppendMember("STRAY.TXT", std::vector<uint8_t>{'s'}, 14, false, archive);
  WriteFile(dir_ / "DISK.ARC", std::string(archive.begin(), archive.end()));
  // Run from a directory of ours, so that a stray member would land where we look.
  const std::string here = "cd " + Quote(dir_) + " && ";
  for (const std::string args : {"DISK.ARC ''", "DISK.ARC", "-f DISK.ARC ''", "-f -l DISK.ARC"}) {
    SCOPED_TRACE(args);
    const int status = std::system(
        (here + Quote(tools_ / "lzwunpack") + " " + args + " 2>" + Quote(dir_ / "stderr")).c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    EXPECT_FALSE(ReadFile(dir_ / "stderr").empty());
    fs::remove(dir_ / "stderr");
    EXPECT_FALSE(fs::exists(dir_ / "STRAY.TXT"));
    EXPECT_FALSE(fs::exists("/STRAY.TXT"));
  }
}

TEST_F(Tools, BadCommandLinesAndInputsChangeNothing) {
  WriteFile(dir_ / "A.TXT", "a");
  WriteFile(dir_ / "OLD.ARC", "keep me");
  EXPECT_EQ(Run("lzwpack", Quote(dir_ / "OLD.ARC")), 2);
  EXPECT_EQ(Run("lzwpack", "-b 15 " + Quote(dir_ / "OLD.ARC") + " " + Quote(dir_ / "A.TXT")), 2);
  EXPECT_EQ(Run("lzwunpack", "-b 11 " + Quote(dir_ / "OLD.ARC")), 2);
  EXPECT_EQ(Run("lzwunpack", "-l -c " + Quote(dir_ / "OLD.ARC")), 2);
  EXPECT_EQ(Run("lzwunpack", ""), 2);
  EXPECT_EQ(Run("lzwpack", Quote(dir_ / "OLD.ARC") + " " + Quote(dir_ / "A.TXT") + " " +
                               Quote(dir_ / "MISSING.TXT")),
            1);
  EXPECT_NE(err_.find("MISSING.TXT"), std::string::npos) << err_;
  EXPECT_EQ(Run("lzwpack", Quote(dir_ / "OLD.ARC") + " " + Quote(dir_)), 1);  // a directory
  WriteFile(dir_ / "\xE2\x82\xAC.TXT", "euro");  // no euro sign in the DOS set
  EXPECT_EQ(Run("lzwpack", Quote(dir_ / "OLD.ARC") + " " + Quote(dir_ / "\xE2\x82\xAC.TXT")), 1);
  EXPECT_EQ(ReadFile(dir_ / "OLD.ARC"), "keep me");
  EXPECT_EQ(Run("lzwunpack", "-l " + Quote(dir_ / "NONE.ARC")), 1);
  EXPECT_NE(err_.find("NONE.ARC"), std::string::npos) << err_;
  // No temporary files left behind.
  EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"A.TXT", "OLD.ARC", "\xE2\x82\xAC.TXT"}));
}

}  // namespace
}  // namespace lzwtools
