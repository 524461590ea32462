// Pipes, "<", and the filters SORT, FIND and MORE, against what DOS prints for the same lines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/dos/host_settings.h"
#include "platform/fake/temp_drive.h"
#include "platform/shell/shell.h"

namespace platform::shell {
namespace {

// C: with a few text files; output and messages kept apart.
class Filters : public ::testing::Test {
 protected:
  Filters() {
    c.Write("NAMES.TXT", "pear\r\nApple\r\nfig\r\napple\r\nBanana\r\n");
    c.Write("COLS.TXT", "1 zed\r\n2 abe\r\n3 Moe\r\nx\r\n");
    c.Write("EOF.TXT", "b\r\na\r\n\x1a" "c\r\n");
    c.Write("FIND.TXT", "The gun\r\nthe GUN case\r\nno match\r\nsay \"hi\"\r\n");
    c.Write("TMP/KEEP", "");
    env.Set("DOS_DRIVE_C", c.path());
    dos = DosFs::FromHost(HostSettingsOrThrow(env, c.path()), env);
  }
  int Run(const std::string& line) {
    out.clear();
    err.clear();
    ExecContext context{dos,
                        env,
                        nullptr,
                        [this](std::string_view t) { out += t; },
                        [this](std::string_view t) { err += t; }};
    context.readKey = readKey;
    context.interrupted = interrupted;
    return RunCommandLine(context, line);
  }
  // The names in the drive's root and in TMP, for what a pipe leaves behind.
  std::string Listing() {
    std::string all;
    for (const char* dir : {"", "TMP"})
      for (const auto& e : std::filesystem::directory_iterator(c.At(dir)))
        all += e.path().filename().string() + " ";
    return all;
  }

  fake::TempDir c{"filters"};
  Environment env;
  DosFs dos;
  std::string out, err;
  std::function<int()> readKey;
  std::function<bool()> interrupted;
};

struct FilterCase {
  const char* line;
  const char* out;
  const char* err = "";
  int status = 0;
};

const FilterCase kCases[] = {
    // SORT: without regard to case, equal keys in their order; /R; /+n from column n, a line
    // shorter than that first; the input ends at a Ctrl-Z.
    {"SORT < NAMES.TXT", "Apple\r\napple\r\nBanana\r\nfig\r\npear\r\n"},
    {"SORT /R < NAMES.TXT", "pear\r\nfig\r\nBanana\r\nApple\r\napple\r\n"},
    {"SORT /+3 < COLS.TXT", "x\r\n2 abe\r\n3 Moe\r\n1 zed\r\n"},
    {"SORT NAMES.TXT", "Apple\r\napple\r\nBanana\r\nfig\r\npear\r\n"},
    {"SORT < EOF.TXT", "a\r\nb\r\n"},
    {"SORT /X < NAMES.TXT", "", "Invalid switch - /X\r\n", 1},
    {"SORT < NONE.TXT", "", "File not found\r\n", 1},
    // Pipes: each command's output is the next one's input.
    {"TYPE NAMES.TXT | SORT", "Apple\r\napple\r\nBanana\r\nfig\r\npear\r\n"},
    {"TYPE NAMES.TXT|SORT /R|FIND /N \"p\"", "[1]pear\r\n[4]Apple\r\n[5]apple\r\n"},
    {"SORT < NAMES.TXT | FIND /C \"a\"", "3\r\n"},  // Apple has none
    {"TYPE NAMES.TXT | NOSUCH", "", "Bad command or file name\r\n", 1},
    {"TYPE NAMES.TXT | | SORT", "", "Syntax error\r\n", 1},
    // FIND: the lines with the text; /I any case, /V the others, /C how many, /N numbered; a
    // file's lines under its name; "" in the text is a quote.
    {"FIND \"the\" FIND.TXT", "\r\n---------- FIND.TXT\r\nthe GUN case\r\n"},
    {"FIND /I \"gun\" FIND.TXT", "\r\n---------- FIND.TXT\r\nThe gun\r\nthe GUN case\r\n"},
    {"FIND /V /N \"gun\" FIND.TXT",
     "\r\n---------- FIND.TXT\r\n[2]the GUN case\r\n[3]no match\r\n[4]say \"hi\"\r\n"},
    {"FIND /C /I \"GUN\" FIND.TXT NAMES.TXT",
     "\r\n---------- FIND.TXT: 2\r\n\r\n---------- NAMES.TXT: 0\r\n"},
    {"FIND \"\"\"hi\"\"\" FIND.TXT", "\r\n---------- FIND.TXT\r\nsay \"hi\"\r\n"},
    {"FIND \"a /b\" < FIND.TXT", "", "", 1},  // a slash inside the text is no switch
    {"FIND \"zzz\" < FIND.TXT", "", "", 1},
    {"FIND gun FIND.TXT", "", "FIND: Parameter format not correct\r\n", 2},
    {"FIND /Q \"gun\" FIND.TXT", "", "FIND: Invalid switch\r\n", 2},
    {"FIND \"gun\" NONE.TXT", "", "File not found - NONE.TXT\r\n", 1},
    // MORE shows a short input whole.
    {"MORE < EOF.TXT", "b\r\na\r\n"},
    {"TYPE COLS.TXT | MORE", "1 zed\r\n2 abe\r\n3 Moe\r\nx\r\n"},
};

TEST_F(Filters, PrintWhatDosPrints) {
  for (const FilterCase& k : kCases) {
    SCOPED_TRACE(k.line);
    EXPECT_EQ(Run(k.line), k.status);
    EXPECT_EQ(out, k.out);
    EXPECT_EQ(err, k.err);
  }
}

// The pipe's files are in TEMP when it names a directory, else in the current drive's root, and
// none is left once the line is done; the last command's redirection takes the output.
TEST_F(Filters, PipeFilesAreMadeWhereDosMadeThemAndRemoved) {
  const std::string before = Listing();
  EXPECT_EQ(Run("DIR /B | SORT > LIST.TXT"), 0);
  EXPECT_EQ(c.Read("LIST.TXT"),
            "%PIPE1.$$$\r\nCOLS.TXT\r\nEOF.TXT\r\nFIND.TXT\r\nNAMES.TXT\r\nTMP\r\n");
  std::filesystem::remove(c.At("LIST.TXT"));
  EXPECT_EQ(Listing(), before);

  env.SetDos("TEMP", "C:\\TMP");
  EXPECT_EQ(Run("DIR /B | SORT > LIST.TXT"), 0);
  EXPECT_EQ(c.Read("LIST.TXT"), "COLS.TXT\r\nEOF.TXT\r\nFIND.TXT\r\nNAMES.TXT\r\nTMP\r\n");
  std::filesystem::remove(c.At("LIST.TXT"));
  EXPECT_EQ(Listing(), before);

  EXPECT_EQ(Run("TYPE NAMES.TXT | NOSUCH | SORT"), 0);
  EXPECT_EQ(Listing(), before);
}

// A host program reads the pipe (or the "<" file) as its standard input and writes into it.
TEST_F(Filters, HostProgramsReadAndWriteThePipe) {
  c.Write("UPPER.COM", "#!/bin/sh\ntr a-z A-Z\n");
  chmod(c.At("UPPER.COM").c_str(), 0755);
  EXPECT_EQ(Run("TYPE COLS.TXT | UPPER | SORT /R > OUT.TXT"), 0);
  EXPECT_EQ(c.Read("OUT.TXT"), "X\r\n3 MOE\r\n2 ABE\r\n1 ZED\r\n");
  EXPECT_EQ(Run("UPPER < EOF.TXT > OUT.TXT"), 0);
  EXPECT_EQ(c.Read("OUT.TXT"), "B\r\nA\r\n\x1a" "C\r\n");
}

// MORE: 24 rows, then "-- More --" and a key; a long line takes the rows it wraps onto; Ctrl-C
// at the question ends it with ^C.
TEST_F(Filters, MorePagesAtTwentyFourRows) {
  std::string text, shown;
  for (int k = 1; k <= 30; ++k) text += "line " + std::to_string(k) + "\r\n";
  c.Write("LONG.TXT", text);
  int keys = 0;
  readKey = [&keys] { return ++keys, ' '; };
  EXPECT_EQ(Run("TYPE LONG.TXT | MORE"), 0);
  std::string want;
  for (int k = 1; k <= 24; ++k) want += "line " + std::to_string(k) + "\r\n";
  want += "-- More --\r\n";
  for (int k = 25; k <= 30; ++k) want += "line " + std::to_string(k) + "\r\n";
  EXPECT_EQ(out, want);
  EXPECT_EQ(keys, 1);

  const std::string wide(23 * 80 + 1, 'w');  // 24 rows
  c.Write("WIDE.TXT", "a\r\n" + wide + "\r\nend\r\n");
  keys = 0;
  EXPECT_EQ(Run("MORE < WIDE.TXT"), 0);
  EXPECT_EQ(out, "a\r\n-- More --\r\n" + wide + "\r\n-- More --\r\nend\r\n");
  EXPECT_EQ(keys, 2);

  readKey = [] { return 3; };
  EXPECT_EQ(Run("MORE LONG.TXT"), 1);
  EXPECT_TRUE(out.ends_with("line 24\r\n-- More --^C\r\n")) << out;
}

// Ctrl-C while a command prints much stops it there with ^C, whichever command it is.
TEST_F(Filters, CtrlCStopsALongOutput) {
  std::string text;
  for (int k = 0; k < 3000; ++k) text += "line " + std::to_string(k) + "\r\n";
  c.Write("LONG.TXT", text);
  for (int k = 0; k < 3000; ++k) c.Write("MANY/F" + std::to_string(k) + ".TXT", "");
  for (const char* line : {"TYPE LONG.TXT", "SORT < LONG.TXT", "FIND \"line\" LONG.TXT",
                           "MORE < LONG.TXT", "DIR MANY", "DIR /B /S MANY"}) {
    SCOPED_TRACE(line);
    int asked = 0;
    interrupted = [&asked] { return ++asked > 3; };  // pressed after a little output
    EXPECT_NE(Run(line), 0);
    EXPECT_TRUE(out.ends_with("^C\r\n")) << out.substr(out.size() > 200 ? out.size() - 200 : 0);
    EXPECT_LT(out.size(), 4 * 8192u) << "it went on after the Ctrl-C";
    EXPECT_EQ(out.find("^C"), out.size() - 4);
  }
  interrupted = {};
}

}  // namespace
}  // namespace platform::shell
