/*
 * Checks the text side of the system file edit, without touching a disk: splitting a file into
 * lines, building the key that patterns are matched against, editing the lines, and splitting the
 * target path. Tables of cases pair each input with the exact result, and for edits also with the
 * log entries in their order. The log is compared as strictly as the text, since EditFile writes
 * these entries to the installation log.
 */
#include "install/fileops/system_edit.h"

#include <gtest/gtest.h>

namespace fileops {
namespace {

using Lines = std::vector<std::string>;

}  // namespace

// GoogleTest finds this by argument-dependent lookup in the namespace of EditLogEntry, so it has
// to stand outside the unnamed namespace; inside it, a failed comparison would not use it.
void PrintTo(const EditLogEntry& e, std::ostream* os) {
  *os << '"' << e.caption << e.text << '"';
}

namespace {

struct SplitCase {
  const char* what;
  std::string content;
  Lines lines;
};

// The text after 1Ah is in a separate literal because a hex escape takes in every hex digit that
// follows: "\x1AC" would be one escape, not 1Ah and a C. An end-of-file character right after a
// line end adds no empty line, as no character has been read since that end.
TEST(SplitTextLines, LineEndsCutsAndTheEndOfFileCharacter) {
  const std::string long300(300, 'x');
  const SplitCase cases[] = {
      {"empty file", "", {}},
      {"CR LF", "A\r\nB\r\n", {"A", "B"}},
      {"no end on the last line", "A\r\nB", {"A", "B"}},
      {"bare CR", "A\rB\r", {"A", "B"}},
      {"lone LF of a host file", "A\nB\n", {"A", "B"}},
      {"LF CR is two ends", "A\n\rB", {"A", "", "B"}},
      {"empty lines kept", "\r\n\r\nC\r\n", {"", "", "C"}},
      {"end-of-file character ends the text",
       "A\r\nB\x1A"
       "C\r\nD\r\n",
       {"A", "B"}},
      {"end-of-file character after a line end", "A\r\n\x1A", {"A"}},
      {"a long line keeps 255 characters", long300 + "\r\nB", {std::string(255, 'x'), "B"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTextLines(c.content), c.lines) << c.what;
}

TEST(MatchKey, UpperCaseWithoutBlanksEndingInOneBlank) {
  EXPECT_EQ(MatchKey("device = c:\\dos\\ansi.sys"), "DEVICE=C:\\DOS\\ANSI.SYS ");
  EXPECT_EQ(MatchKey(""), " ");
  EXPECT_EQ(MatchKey("  Set  Path = x "), "SETPATH=X ");
  // 300 letters and the closing blank make 301 characters; the cut to 255 takes the blank as well.
  EXPECT_EQ(MatchKey(std::string(300, 'a')).size(), 255u);
}

// One edit: the settings, the lines before and after it, and the log entries expected in the order
// they are made.
struct EditCase {
  const char* what;
  EditSettings settings;
  Lines in;
  Lines out;
  std::vector<EditLogEntry> log;
};

// The helpers each fill in one kind of edit and leave the other settings empty, so a case shows
// that edit's effect alone.
EditSettings Top(Lines top) {
  EditSettings s;
  s.topLines = std::move(top);
  return s;
}
// Patterns are given in upper case because they are searched for in the upper-cased key as they
// stand; "emm" would match nothing.
EditSettings Disable(Lines patterns, std::string prefix = "REM") {
  EditSettings s;
  s.disablePatterns = std::move(patterns);
  s.disablePrefix = std::move(prefix);
  return s;
}
EditSettings Path(std::string addition) {
  EditSettings s;
  s.pathAddition = std::move(addition);
  return s;
}

TEST(EditLines, TopBottomDisableAndPath) {
  EditSettings both = Top({"T1", "T2"});
  both.bottomLines = {"B1"};
  // The prefixed line begins with REM, but the path test looks at the key made from the original
  // line, "PATHC:\DOS ", and so still adds the directory.
  EditSettings disableAndPath = Disable({"PATH"});
  disableAndPath.pathAddition = "C:\\TIRAX";
  // With ten R and a blank in front, 250 characters become 261 and the last 6 are cut. Behind
  // "PATH " they fill the 255 exactly.
  const std::string line250(250, 'p');
  const EditCase cases[] = {
      {"a top line before the lines as they were",
       Top({"FILES=30"}),
       {"BUFFERS=20", "device=x"},
       {"FILES=30", "BUFFERS=20", "device=x"},
       {{"Added line: ", "FILES=30"}}},
      {"top and bottom lines in their order",
       both,
       {"X"},
       {"T1", "T2", "X", "B1"},
       {{"Added line: ", "T1"}, {"Added line: ", "T2"}, {"Added line: ", "B1"}}},
      {"an empty file gets the added lines",
       both,
       {},
       {"T1", "T2", "B1"},
       {{"Added line: ", "T1"}, {"Added line: ", "T2"}, {"Added line: ", "B1"}}},
      {"a pattern ending in a blank matches only at the line's end",
       Disable({"ANSI.SYS "}),
       {"device = c:\\dos\\ansi.sys", "DEVICE=ANSI.SYS /X"},
       {"REM device = c:\\dos\\ansi.sys", "DEVICE=ANSI.SYS /X"},
       {{"Disable line: ", "device = c:\\dos\\ansi.sys"}}},
      {"a pattern with a blank inside never matches",
       Disable({"ANSI SYS"}),
       {"ANSI SYS"},
       {"ANSI SYS"},
       {}},
      {"two patterns give two prefixes, logged as the line stood each time",
       Disable({"EMM", "386"}),
       {"device=emm386.exe"},
       {"REM REM device=emm386.exe"},
       {{"Disable line: ", "device=emm386.exe"}, {"Disable line: ", "REM device=emm386.exe"}}},
      {"a prefixed line is cut at 255",
       Disable({"P"}, std::string(10, 'R')),
       {line250},
       {(std::string(10, 'R') + " " + line250).substr(0, 255)},
       {{"Disable line: ", line250}}},
      {"PATH line gets ;addition;",
       Path("C:\\TIRAX"),
       {"PATH C:\\DOS"},
       {"PATH C:\\DOS;C:\\TIRAX;"},
       {}},
      {"a path line ending in ; gets addition;",
       Path("C:\\TIRAX"),
       {"set path=c:\\dos;"},
       {"set path=c:\\dos;C:\\TIRAX;"},
       {}},
      {"SET PATH in any spacing; every path line; no check for the directory",
       Path("C:\\T"),
       {"  S e t   P A T H=C:\\T", "path c:\\x"},
       {"  S e t   P A T H=C:\\T;C:\\T;", "path c:\\x;C:\\T;"},
       {}},
      {"a remark is no path line", Path("C:\\T"), {"REM PATH=C:\\DOS"}, {"REM PATH=C:\\DOS"}, {}},
      {"a disabled path line still gets the addition (its key was taken first)",
       disableAndPath,
       {"PATH C:\\DOS", "ECHO"},
       {"REM PATH C:\\DOS;C:\\TIRAX;", "ECHO"},
       {{"Disable line: ", "PATH C:\\DOS"}}},
      {"a path line is cut at 255",
       Path("C:\\TIRAX"),
       {"PATH " + line250},
       {("PATH " + line250 + ";C:\\TIRAX;").substr(0, 255)},
       {}},
  };
  for (const auto& c : cases) {
    // A fresh log for each case, because EditLines appends and does not clear what is there.
    std::vector<EditLogEntry> log;
    EXPECT_EQ(EditLines(c.settings, c.in, &log), c.out) << c.what;
    EXPECT_EQ(log, c.log) << c.what;
  }
}

// Blanks are removed anywhere in the path, not just at its ends. Without a backslash the drive's
// colon is the cut, so "D:CONFIG.SYS" keeps "D:" as its directory and stays relative to that
// drive's current directory.
TEST(SplitEditTarget, DirectoryPartAndName) {
  struct {
    const char* target;
    const char* directory;
    const char* name;
  } const cases[] = {
      {"C:\\CONFIG.SYS", "C:\\", "CONFIG.SYS"},
      {"c:\\dos\\ autoexec.bat ", "c:\\dos\\", "autoexec.bat"},
      {"CONFIG.SYS", "", "CONFIG.SYS"},
      {"D:CONFIG.SYS", "D:", "CONFIG.SYS"},
  };
  for (const auto& c : cases) {
    const EditPaths p = SplitEditTarget(c.target);
    EXPECT_EQ(p.directory, c.directory) << c.target;
    EXPECT_EQ(p.name, c.name) << c.target;
    // The temporary file must share the target's directory part, even when that is only a drive or
    // empty.
    EXPECT_EQ(p.Temp(), std::string(c.directory) + "FMODTEMP.X2X") << c.target;
  }
}

}  // namespace
}  // namespace fileops
