// The packer and unpacker as programs: real files in a temporary directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fake/host_run.h"
#include "tools/lzw/lzw_encoder.h"

namespace lzw {
namespace {

namespace fs = std::filesystem;

// Reads in binary, so the CR LF pairs and 00h bytes of the test data come back unchanged. A file
// that cannot be opened gives an empty string, the same as an empty file, so whether a file exists
// has to be checked through Listing.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The stream is a temporary, closed at the end of the statement, so the bytes are written out
// before a tool is run on the file. An existing file is truncated first, and a failed write is not
// reported here.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Gives each test a fresh directory of its own and runs the built tools as child processes. A test
// prepares files under dir_, calls Run, then checks the exit status, the captured output and the
// files left behind.
class Tools : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tools are looked for below the directory this variable names. Without it the assertion
    // ends SetUp and the test body does not run.
    const char* binary = std::getenv("TIRAX_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    tools_ = fs::path(binary) / "tools" / "lzw";
    std::string pattern = (fs::temp_directory_path() / "lzw-cli-XXXXXX").string();
    // mkdtemp replaces the six X's in the buffer itself, so dir_ can only be taken from pattern
    // after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a tool with the arguments; returns its exit status.
  int Run(const std::string& tool, const std::vector<std::string>& arguments,
          const std::string& directory = "") {
    const platform::fake::HostRun run =
        platform::fake::RunHostProgram((tools_ / tool).string(), arguments, {directory, {}, {}});
    // Each run overwrites out_ and err_, so a test must check them before its next Run.
    out_ = run.out;
    err_ = run.err;
    return run.status;
  }

  // The names are sorted because directory_iterator promises no order. They sort by byte value:
  // capitals, then small letters, then names starting with a UTF-8 lead byte, so "THREE" comes
  // before "two.txt". Work files a tool left behind would be listed too, which makes an exact
  // comparison a check for leftovers.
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
  // The shift and the cast keep bits 5 to 12 of the square. Adding 4096 to i changes the square by
  // a multiple of 8192, so the bytes repeat every 4096: binary data with 00h bytes in it that
  // still compresses. The unsigned product may wrap without harm.
  for (uint32_t i = 0; i < 100000; ++i) binary.push_back(static_cast<char>((i * i) >> 5));
  fs::create_directory(dir_ / "in");
  WriteFile(dir_ / "in" / "MANUAL.TXT", text);
  WriteFile(dir_ / "in" / "EMPTY", "");
  WriteFile(dir_ / "in" / "\xC3\x84RGER.BIN", binary);  // "ÄRGER.BIN": 8Eh in the DOS set
  const std::vector<std::string> inputs = {(dir_ / "in" / "MANUAL.TXT").string(),
                                           (dir_ / "in/EMPTY").string(),
                                           (dir_ / "in" / "\xC3\x84RGER.BIN").string()};
  using Args = std::vector<std::string>;
  // Takes its first list by value, so `bits` stays as it was and can be put in front of several
  // command lines.
  auto with = [](Args first, const Args& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
  };
  // The empty list leaves the width to the tools, so that round passes only if the defaults of
  // packer and unpacker agree.
  for (const Args& bits : {Args{}, Args{"-b", "12"}, Args{"-b", "13"}, Args{"-b", "14"}}) {
    SCOPED_TRACE(bits.empty() ? "" : bits[1]);
    const std::string archive = (dir_ / "DISK.ARC").string();
    ASSERT_EQ(Run("lzwpack", with(with(bits, {archive}), inputs)), 0) << err_;
    const std::string packed = ReadFile(archive);
    // The length is given because a string built from the literal alone would stop at its 00h.
    EXPECT_EQ(packed.substr(0, 11), std::string("MANUAL.TXT\0", 11));
    EXPECT_NE(packed.find(std::string("\0\x8ERGER.BIN\0", 11)), std::string::npos);
    EXPECT_LT(packed.size(), (text.size() + binary.size()) / 2);

    ASSERT_EQ(Run("lzwunpack", with(bits, {"-l", archive})), 0) << err_;
    EXPECT_EQ(out_, "MANUAL.TXT\nEMPTY\n\xC3\x84RGER.BIN\n");
    ASSERT_EQ(Run("lzwunpack", with(bits, {"-c", archive})), 0) << err_;
    // Compared inside EXPECT_TRUE so that a failure does not print hundreds of kilobytes. The
    // empty member adds nothing between the other two.
    EXPECT_TRUE(out_ == text + binary);

    fs::remove_all(dir_ / "out");
    fs::create_directory(dir_ / "out");
    // The older file makes -f necessary here and shows that its content is replaced as a whole.
    WriteFile(dir_ / "out" / "MANUAL.TXT", "an older manual");
    ASSERT_EQ(Run("lzwunpack", with(bits, {"-f", archive, (dir_ / "out").string()})), 0) << err_;
    EXPECT_EQ(Listing(dir_ / "out"),
              (std::vector<std::string>{"EMPTY", "MANUAL.TXT", "\xC3\x84RGER.BIN"}));
    EXPECT_TRUE(ReadFile(dir_ / "out" / "MANUAL.TXT") == text);
    EXPECT_TRUE(ReadFile(dir_ / "out" / "EMPTY").empty());
    EXPECT_TRUE(ReadFile(dir_ / "out" / "\xC3\x84RGER.BIN") == binary);
  }
  // Unpacked at the wrong width, the streams do not decode.
  ASSERT_EQ(Run("lzwpack", with({"-b", "14", (dir_ / "WIDE.ARC").string()}, inputs)), 0) << err_;
  // At 14 bits the encoder defines entries up to 16382 before it resets, at 12 bits only up to
  // 4094, so a 12-bit decoder cannot follow these long streams.
  EXPECT_EQ(Run("lzwunpack", {"-b", "12", "-c", (dir_ / "WIDE.ARC").string()}), 1);
}

TEST_F(Tools, MembersStayInsideTheTargetDirectory) {
  std::vector<uint8_t> archive;
  const std::vector<uint8_t> data = {'o', 'k'};
  // AppendMember stores names as given, so it can make these archives. The names mix both
  // separators, parent steps, a drive and an absolute path; just the last component may be used.
  for (const char* name : {"..\\..\\ONE.TXT", "../../two.txt", "C:\\DOS/../THREE", "/etc/FOUR"}) {
    AppendMember(name, data, 14, false, archive);
  }
  WriteFile(dir_ / "EVIL.ARC", std::string(archive.begin(), archive.end()));
  // The target lies two levels down, so a member that followed its "../../" would land in "a",
  // where the listings below would show it.
  fs::create_directories(dir_ / "a" / "b" / "out");
  ASSERT_EQ(Run("lzwunpack", {(dir_ / "EVIL.ARC").string(), (dir_ / "a/b/out").string()}), 0)
      << err_;
  EXPECT_EQ(Listing(dir_ / "a" / "b" / "out"),
            (std::vector<std::string>{"FOUR", "ONE.TXT", "THREE", "two.txt"}));
  EXPECT_EQ(Listing(dir_ / "a" / "b"), std::vector<std::string>{"out"});
  EXPECT_EQ(Listing(dir_ / "a"), std::vector<std::string>{"b"});

  // A name with nothing left to use is refused, and nothing is written for it.
  archive.clear();
  AppendMember("DOCS\\..", data, 14, false, archive);
  WriteFile(dir_ / "DOTS.ARC", std::string(archive.begin(), archive.end()));
  fs::create_directory(dir_ / "dots");
  EXPECT_EQ(Run("lzwunpack", {(dir_ / "DOTS.ARC").string(), (dir_ / "dots").string()}), 1);
  EXPECT_NE(err_.find("member 1 \"DOCS\\..\" has no file name"), std::string::npos) << err_;
  EXPECT_TRUE(Listing(dir_ / "dots").empty());
}

TEST_F(Tools, DamagedMemberIsNamedAndLeavesNoFile) {
  std::vector<uint8_t> archive;
  AppendMember("GOOD.TXT", std::vector<uint8_t>(5000, 'g'), 14, false, archive);
  // The second member is padded, so from here come one 00h, the seven bytes of "BAD.TXT", another
  // 00h, and the code stream at offset 9. The cut at 40 therefore keeps 31 bytes of the stream,
  // and the cut at 4 ends after "BAD".
  const std::size_t secondStart = archive.size();
  std::vector<uint8_t> text;
  for (int i = 0; i < 3000; ++i) text.push_back(static_cast<uint8_t>('a' + i % 23));
  AppendMember("BAD.TXT", text, 14, true, archive);
  const std::string whole(archive.begin(), archive.end());
  // Cut inside the second member's code stream.
  WriteFile(dir_ / "CUT.ARC", whole.substr(0, secondStart + 40));
  fs::create_directory(dir_ / "out");
  EXPECT_EQ(Run("lzwunpack", {(dir_ / "CUT.ARC").string(), (dir_ / "out").string()}), 1);
  EXPECT_NE(err_.find("member 2 \"BAD.TXT\" is damaged"), std::string::npos) << err_;
  EXPECT_EQ(Listing(dir_ / "out"), std::vector<std::string>{"GOOD.TXT"});
  EXPECT_EQ(Run("lzwunpack", {"-l", (dir_ / "CUT.ARC").string()}), 1);
  // Listing has to read through the streams to reach the next name, so it meets the damage too,
  // and the damaged member's name stays out of the output.
  EXPECT_EQ(out_, "GOOD.TXT\n");

  // Cut inside the second member's name: that is no clean end of the archive either.
  WriteFile(dir_ / "NAME.ARC", whole.substr(0, secondStart + 4));
  EXPECT_EQ(Run("lzwunpack", {"-l", (dir_ / "NAME.ARC").string()}), 1);
  EXPECT_NE(err_.find("ends inside the name of member 2"), std::string::npos) << err_;

  // A code above the next entry.
  std::string flipped = whole;
  // These are stream bytes 3 and 4, bits 24 to 39. With 9-bit codes the third code, 'c' (63h),
  // gets its low three bits set and becomes 'g' (67h), still a valid byte. The fourth, bits 27 to
  // 35, becomes 511, while the entry being defined there is only FirstFreeCode + 2.
  flipped[secondStart + 12] = static_cast<char>(0xFF);
  flipped[secondStart + 13] = static_cast<char>(0xFF);
  WriteFile(dir_ / "FLIP.ARC", flipped);
  EXPECT_EQ(Run("lzwunpack", {"-c", (dir_ / "FLIP.ARC").string()}), 1);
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
  // The link points out of the target directory, so writing through it would change a file that
  // the test can check afterwards.
  fs::create_symlink(dir_ / "elsewhere", dir_ / "out" / "LINK.TXT");

  // A kept file makes the exit status 1 even though the other members are extracted.
  EXPECT_EQ(Run("lzwunpack", {(dir_ / "DISK.ARC").string(), (dir_ / "out").string()}), 1);
  EXPECT_NE(err_.find("/out/KEEP.TXT exists; not replaced"), std::string::npos) << err_;
  EXPECT_NE(err_.find("/out/LINK.TXT exists; not replaced"), std::string::npos) << err_;
  EXPECT_EQ(ReadFile(dir_ / "out" / "KEEP.TXT"), "the user's own");
  EXPECT_EQ(ReadFile(dir_ / "out" / "NEW.TXT"), "new");  // the members after it still come out
  EXPECT_TRUE(fs::is_symlink(dir_ / "out" / "LINK.TXT"));
  EXPECT_EQ(Listing(dir_ / "out"), (std::vector<std::string>{"KEEP.TXT", "LINK.TXT", "NEW.TXT"}));

  // -f replaces the file, and replaces a link by the member instead of writing through it.
  EXPECT_EQ(Run("lzwunpack", {"-f", (dir_ / "DISK.ARC").string(), (dir_ / "out").string()}), 0)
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
  using Args = std::vector<std::string>;
  for (const Args& args : {Args{"DISK.ARC", ""}, Args{"DISK.ARC"}, Args{"-f", "DISK.ARC", ""},
                           Args{"-f", "-l", "DISK.ARC"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    // Status 2 stands for a refused command line, as against 1 for work that failed.
    EXPECT_EQ(Run("lzwunpack", args, dir_.string()), 2);
    EXPECT_FALSE(err_.empty());
    EXPECT_FALSE(fs::exists(dir_ / "STRAY.TXT"));
    // The root is checked as well, since a path joined from a missing directory and "/" would put
    // the member there.
    EXPECT_FALSE(fs::exists("/STRAY.TXT"));
  }
}

TEST_F(Tools, BadCommandLinesAndInputsChangeNothing) {
  WriteFile(dir_ / "A.TXT", "a");
  WriteFile(dir_ / "OLD.ARC", "keep me");
  const std::string old = (dir_ / "OLD.ARC").string();
  EXPECT_EQ(Run("lzwpack", {old}), 2);
  EXPECT_EQ(Run("lzwpack", {"-b", "15", old, (dir_ / "A.TXT").string()}), 2);
  EXPECT_EQ(Run("lzwunpack", {"-b", "11", old}), 2);
  EXPECT_EQ(Run("lzwunpack", {"-l", "-c", old}), 2);
  EXPECT_EQ(Run("lzwunpack", {}), 2);
  // A good input comes before the missing one, so the packer may have begun its work when it
  // fails; the old archive must survive that too.
  EXPECT_EQ(Run("lzwpack", {old, (dir_ / "A.TXT").string(), (dir_ / "MISSING.TXT").string()}), 1);
  EXPECT_NE(err_.find("MISSING.TXT"), std::string::npos) << err_;
  EXPECT_EQ(Run("lzwpack", {old, dir_.string()}), 1);  // a directory
  WriteFile(dir_ / "\xE2\x82\xAC.TXT", "euro");        // no euro sign in the DOS set
  EXPECT_EQ(Run("lzwpack", {old, (dir_ / "\xE2\x82\xAC.TXT").string()}), 1);
  // One check is enough for all the runs above, since each was given this archive.
  EXPECT_EQ(ReadFile(dir_ / "OLD.ARC"), "keep me");
  EXPECT_EQ(Run("lzwunpack", {"-l", (dir_ / "NONE.ARC").string()}), 1);
  EXPECT_NE(err_.find("NONE.ARC"), std::string::npos) << err_;
  // No temporary files left behind.
  EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"A.TXT", "OLD.ARC", "\xE2\x82\xAC.TXT"}));
}

}  // namespace
}  // namespace lzw
