// DIR in its forms against listings written by hand in DOS's layout: the volume line, "Directory
// of", the name, extension, size and date columns, the totals and the bytes free.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <string>

#include "platform/dos/host_settings.h"
#include "platform/fake/temp_drive.h"
#include "platform/shell/shell.h"

namespace platform::shell {
namespace {

// 20 December 2026, 2:30 in the afternoon, local time.
void Stamp(const std::string& path) {
  std::tm when{};
  when.tm_year = 126, when.tm_mon = 11, when.tm_mday = 20, when.tm_hour = 14, when.tm_min = 30;
  when.tm_isdst = -1;
  const std::time_t t = std::mktime(&when);
  utimbuf times{t, t};
  utime(path.c_str(), &times);
}

struct DirCase {
  const char* name;
  const char* line;
  const char* listing;  // all of it but the bytes-free line, which depends on the disk
  bool freeLine;
};

const DirCase kCases[] = {
    {"FullForm", "DIR",
     "\r\n"
     " Volume in drive C is WORK DISK\r\n"
     " Volume Serial Number is 2026-0C1A\r\n"
     " Directory of C:\\DATA\r\n"
     "\r\n"
     ".            <DIR>         12-20-26   2:30p\r\n"
     "..           <DIR>         12-20-26   2:30p\r\n"
     "AMMO     DAT           144 12-20-26   2:30p\r\n"
     "NOTES        <DIR>         12-20-26   2:30p\r\n"
     "README   TXT         1,189 12-20-26   2:30p\r\n"
     "SHOT     CT1     1,048,576 12-20-26   2:30p\r\n"
     "        3 file(s)      1,049,909 bytes\r\n",
     true},
    {"APattern", "DIR *.TXT",
     "\r\n"
     " Volume in drive C is WORK DISK\r\n"
     " Volume Serial Number is 2026-0C1A\r\n"
     " Directory of C:\\DATA\r\n"
     "\r\n"
     "README   TXT         1,189 12-20-26   2:30p\r\n"
     "        1 file(s)          1,189 bytes\r\n",
     true},
    {"Wide", "DIR /W",
     "\r\n"
     " Volume in drive C is WORK DISK\r\n"
     " Volume Serial Number is 2026-0C1A\r\n"
     " Directory of C:\\DATA\r\n"
     "\r\n"
     "[.]             [..]            AMMO.DAT        [NOTES]         README.TXT\r\n"
     "SHOT.CT1\r\n"
     "        3 file(s)      1,049,909 bytes\r\n",
     true},
    {"Bare", "DIR /B", "AMMO.DAT\r\nNOTES\r\nREADME.TXT\r\nSHOT.CT1\r\n", false},
    {"NothingMatches", "DIR Z*.*",
     "\r\n"
     " Volume in drive C is WORK DISK\r\n"
     " Volume Serial Number is 2026-0C1A\r\n"
     " Directory of C:\\DATA\r\n"
     "\r\n"
     "File not found\r\n",
     false},
    // A name that is only an extension stands for every name with it.
    {"OnlyAnExtension", "DIR .TXT /B", "README.TXT\r\n", false},
    {"OnlyADotStar", "DIR /B .*", "AMMO.DAT\r\nNOTES\r\nREADME.TXT\r\nSHOT.CT1\r\n", false},
    // /A: by attributes (README.TXT is read-only; directories have no archive bit), - for "not".
    {"Directories", "DIR /B /AD", "NOTES\r\n", false},
    {"ReadOnly", "DIR /B /A:R", "README.TXT\r\n", false},
    {"NotReadOnlyNorDirectory", "DIR /B /A-R-D", "AMMO.DAT\r\nSHOT.CT1\r\n", false},
    {"NoArchiveBit", "DIR /B /A-A", "NOTES\r\n", false},
    // /O: N name, E extension, S size, D date, G directories first, - reversed; /O alone is GN.
    {"BySizeDown", "DIR /B /A-D /O-S", "SHOT.CT1\r\nREADME.TXT\r\nAMMO.DAT\r\n", false},
    {"ByExtension", "DIR /B /OE", "NOTES\r\nSHOT.CT1\r\nAMMO.DAT\r\nREADME.TXT\r\n", false},
    {"GroupedByName", "DIR /B /O", "NOTES\r\nAMMO.DAT\r\nREADME.TXT\r\nSHOT.CT1\r\n", false},
    {"DirectoriesLast", "DIR /B /O-G", "AMMO.DAT\r\nREADME.TXT\r\nSHOT.CT1\r\nNOTES\r\n",
     false},
    {"LowerCase", "DIR /L /B *.TXT", "readme.txt\r\n", false},
    // /S: a block for each directory with matches, the directory's own entries before those of
    // its subdirectories, then the totals of all of them.
    {"Subdirectories", "DIR /S",
     "\r\n"
     " Volume in drive C is WORK DISK\r\n"
     " Volume Serial Number is 2026-0C1A\r\n"
     " Directory of C:\\DATA\r\n"
     "\r\n"
     ".            <DIR>         12-20-26   2:30p\r\n"
     "..           <DIR>         12-20-26   2:30p\r\n"
     "AMMO     DAT           144 12-20-26   2:30p\r\n"
     "NOTES        <DIR>         12-20-26   2:30p\r\n"
     "README   TXT         1,189 12-20-26   2:30p\r\n"
     "SHOT     CT1     1,048,576 12-20-26   2:30p\r\n"
     "        3 file(s)      1,049,909 bytes\r\n"
     "\r\n"
     " Directory of C:\\DATA\\NOTES\r\n"
     "\r\n"
     ".            <DIR>         12-20-26   2:30p\r\n"
     "..           <DIR>         12-20-26   2:30p\r\n"
     "X                        7 12-20-26   2:30p\r\n"
     "        1 file(s)              7 bytes\r\n"
     "\r\n"
     "Total files listed:\r\n"
     "        4 file(s)      1,049,916 bytes\r\n",
     true},
    {"SubdirectoriesOfAPattern", "DIR /S X*.*",
     "\r\n"
     " Volume in drive C is WORK DISK\r\n"
     " Volume Serial Number is 2026-0C1A\r\n"
     " Directory of C:\\DATA\\NOTES\r\n"
     "\r\n"
     "X                        7 12-20-26   2:30p\r\n"
     "        1 file(s)              7 bytes\r\n"
     "\r\n"
     "Total files listed:\r\n"
     "        1 file(s)              7 bytes\r\n",
     true},
    {"SubdirectoriesBare", "DIR /S /B",
     "C:\\DATA\\AMMO.DAT\r\nC:\\DATA\\NOTES\r\nC:\\DATA\\README.TXT\r\n"
     "C:\\DATA\\SHOT.CT1\r\nC:\\DATA\\NOTES\\X\r\n",
     false},
    {"UnknownSwitch", "DIR /Z", "Invalid switch - /Z\r\n", false},
    {"UnknownAttribute", "DIR /AQ", "Invalid switch - /AQ\r\n", false},
    {"UnknownOrder", "DIR /O:NX", "Invalid switch - /O:NX\r\n", false},
};

void PrintTo(const DirCase& c, std::ostream* out) {
  *out << c.name;
}

class DirListing : public ::testing::TestWithParam<DirCase> {};

TEST_P(DirListing, IsLaidOutAsDosLaysItOut) {
  const DirCase& k = GetParam();
  fake::TempDir c("dir-c");
  c.Write("DATA/AMMO.DAT", std::string(144, 'a'));
  c.Write("DATA/README.TXT", std::string(1189, 'r'));
  c.Write("DATA/SHOT.CT1", std::string(1048576, 's'));
  c.Write("DATA/NOTES/X", "x notes");
  chmod(c.At("DATA/README.TXT").c_str(), 0444);
  for (const char* name : {"DATA/AMMO.DAT", "DATA/README.TXT", "DATA/SHOT.CT1", "DATA/NOTES/X",
                           "DATA/NOTES", "DATA", ""})
    Stamp(c.At(name));
  Environment env;
  env.Set("DOS_DRIVE_C", c.path());
  env.Set("DOS_LABEL_C", "WORK DISK");
  env.Set("DOS_SERIAL_C", "2026-0c1a");
  DosFs dos = DosFs::FromHost(HostSettingsOrThrow(env, c.At("DATA")), env);
  std::string printed;
  const auto sink = [&printed](std::string_view t) { printed += t; };
  ExecContext context{dos, env, nullptr, sink, sink};
  RunCommandLine(context, k.line);
  std::string listing = printed;
  if (k.freeLine) {
    const size_t last = printed.rfind("\r\n", printed.size() - 3);
    ASSERT_NE(last, std::string::npos);
    const std::string free = printed.substr(last + 2);
    listing = printed.substr(0, last + 2);
    // Right-aligned so that it ends under the byte total, in thousands.
    EXPECT_EQ(free.size(), 32 + std::string(" bytes free\r\n").size()) << free;
    EXPECT_TRUE(free.ends_with(" bytes free\r\n")) << free;
    EXPECT_EQ(free.find_first_not_of(" 0123456789,"), 33u) << free;  // the b of bytes
  }
  EXPECT_EQ(listing, k.listing);
}

INSTANTIATE_TEST_SUITE_P(Forms, DirListing, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// DIR /P in a directory of 30 files: 23 lines a screenful, then the question and a key, then the
// line that says which directory goes on.
TEST(DirPaged, PausesAfterEachScreenful) {
  auto name = [](int k) { return "F" + std::to_string(100 + k).substr(1); };  // F01 ... F30
  fake::TempDir c("dir-paged");
  for (int k = 1; k <= 30; ++k) c.Write("PAGE/" + name(k) + ".TXT", "");
  for (int k = 1; k <= 30; ++k) Stamp(c.At("PAGE/" + name(k) + ".TXT"));
  Stamp(c.At("PAGE"));
  Stamp(c.At(""));
  Environment env;
  env.Set("DOS_DRIVE_C", c.path());
  env.Set("DOS_SERIAL_C", "0000-00ff");
  DosFs dos = DosFs::FromHost(HostSettingsOrThrow(env, c.At("PAGE")), env);
  std::string printed;
  const auto sink = [&printed](std::string_view t) { printed += t; };
  ExecContext context{dos, env, nullptr, sink, sink};
  int keys = 0;
  context.readKey = [&keys, &printed] {
    printed += "<key>";
    return ++keys, ' ';
  };
  auto entries = [&name](int from, int to) {
    std::string all;
    for (int k = from; k <= to; ++k)
      all += name(k) + "      TXT             0 12-20-26   2:30p\r\n";
    return all;
  };
  const std::string pause = "Press any key to continue . . .<key>\r\n\r\n(continuing C:\\PAGE)\r\n";

  // The header's five lines and the two directory lines, then 16 files: 23 lines.
  RunCommandLine(context, "DIR /P");
  std::string want =
      "\r\n Volume in drive C has no label\r\n Volume Serial Number is 0000-00FF\r\n"
      " Directory of C:\\PAGE\r\n\r\n"
      ".            <DIR>         12-20-26   2:30p\r\n"
      "..           <DIR>         12-20-26   2:30p\r\n" +
      entries(1, 16) + pause + entries(17, 30) + "       30 file(s)              0 bytes\r\n";
  EXPECT_EQ(printed.substr(0, want.size()), want);
  EXPECT_TRUE(printed.ends_with(" bytes free\r\n")) << printed;
  EXPECT_EQ(keys, 1);

  // /B /P: 23 names, the pause, the two lines after it and 21 names, the pause again.
  printed.clear();
  keys = 0;
  RunCommandLine(context, "DIR /B /P *.TXT");
  auto names = [&name](int from, int to) {
    std::string all;
    for (int k = from; k <= to; ++k) all += name(k) + ".TXT\r\n";
    return all;
  };
  EXPECT_EQ(printed, names(1, 23) + pause + names(24, 30));
  EXPECT_EQ(keys, 1);

  // Ctrl-C at the question ends the listing there, with ^C.
  printed.clear();
  context.readKey = [] { return 3; };
  EXPECT_EQ(RunCommandLine(context, "DIR /B /P *.TXT"), 1);
  EXPECT_EQ(printed, names(1, 23) + "Press any key to continue . . .^C\r\n");
  keys = 0;

  // Without /P nothing waits.
  printed.clear();
  keys = 0;
  RunCommandLine(context, "DIR /B");
  EXPECT_EQ(printed, names(1, 30));
  EXPECT_EQ(keys, 0);
}

}  // namespace
}  // namespace platform::shell
