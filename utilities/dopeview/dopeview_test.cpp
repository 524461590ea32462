/*
 * Runs the whole program on a fake machine with scripted keys and checks what it showed and what
 * it did to the files. RunWith maps the test's directory as drive C, lets the program end by its
 * ProgramExit, and reads the dumped screens back into an Outcome. A screen is dumped before each
 * key is taken and once more after the end, so a screen's index is the number of keys taken before
 * it. The tests pick their screens by that count, and a changed key string shifts the indexes.
 */
#include "utilities/dopeview/dopeview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/exit.h"
#include "platform/fake/fake_machine.h"
#include "platform/fake/temp_drive.h"

namespace dopeview {
namespace {

// A small table: two header lines with markers, a heading, and numbered data lines.
std::string Table(const std::string& title, int dataLines) {
  // The title goes into the header and into every data line, so a screen or a file's bytes tell
  // which table it is.
  std::string t = "Table = " + title + "\r\n\r\n   Range  Velocity\r\n-----\r\n";
  for (int i = 1; i <= dataLines; ++i) t += "  " + title + " line " + std::to_string(i) + "\r\n";
  return t + "End\r\n";
}

// The screens a run left in its dump: each as 25 text rows (UTF-8), 25 attribute rows, cursor.
struct Screen {
  std::vector<std::string> rows;   // rows[0] is row 1
  std::vector<std::string> attrs;  // two hex digits a cell
  std::string cursor;
  // An offset in the returned text equals a screen column only while the text before it is ASCII,
  // because a line-drawing character takes three bytes in UTF-8.
  std::string Row(int row) const { return rows[static_cast<size_t>(row - 1)]; }
  std::string Attr(int column, int row) const {
    // Column 7 starts at offset 12. The first digit is the background, the second the text colour.
    return attrs[static_cast<size_t>(row - 1)].substr(static_cast<size_t>(2 * (column - 1)), 2);
  }
  // Looks at one row at a time, so text that runs over two rows is not found.
  bool Shows(const std::string& text) const {
    for (const auto& r : rows)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
};

struct Outcome {
  int status = -1;
  std::vector<Screen> screens;  // one before each key taken, and the last one
  std::vector<int> tones;
  int64_t elapsedMs = 0;
};

class DopeviewTest : public ::testing::Test {
 protected:
  Outcome RunWith(const std::string& keys) {
    platform::fake::FakeMachine fm(keys);
    fm.machine.dos.MapDrive('C', dir.path());
    fm.machine.dos.SetCurrentPath("C:\\");
    // The dump has a directory of its own, which keeps it out of the listing and out of the tests
    // that count files on the drive.
    const std::string dump = out.At("dump.txt");
    // Some tests run the program several times, and each run must read just its own screens.
    std::filesystem::remove(dump);
    fm.backend.SetDumpFile(dump);
    Outcome run;
    try {
      RunDopeview(fm.machine);
    } catch (const platform::ProgramExit& e) {
      // Leaving by exception is the program's normal end. The status stays -1 if this is never
      // reached.
      run.status = e.status;
    }
    // No key follows the last screen, so it has to be dumped here.
    fm.backend.DumpScreen(fm.machine.video);
    std::istringstream in(out.Read("dump.txt"));
    std::string line;
    while (std::getline(in, line)) {
      if (line != "--- screen") continue;
      Screen s;
      for (int r = 0; r < 25 && std::getline(in, line); ++r) s.rows.push_back(line);
      for (int r = 0; r < 25 && std::getline(in, line); ++r) s.attrs.push_back(line);
      std::getline(in, s.cursor);
      run.screens.push_back(s);
    }
    run.tones = fm.backend.tones;
    run.elapsedMs = fm.backend.MonotonicMs();
    return run;
  }
  void Tables(int count) {
    for (int i = 1; i <= count; ++i) {
      char name[16];
      // 1 gives TA.R01, 27 gives TA.R27 and 55 gives TC.R55. Numbers start at 01 without a gap,
      // and table i has 12 + i data lines.
      std::snprintf(name, sizeof name, "T%c.R%02d", 'A' + (i - 1) % 26, i);
      dir.Write(name, Table(std::string("T") + static_cast<char>('A' + (i - 1) % 26), 12 + i));
    }
  }

  platform::fake::TempDir dir{"dopeview"};
  platform::fake::TempDir out{"dopeview-dump"};
};

TEST_F(DopeviewTest, TypingOneDigitChoosesThatTableAndEscLeavesTheViewer) {
  Tables(6);
  Outcome run = RunWith("5<Enter><Esc>n");
  ASSERT_EQ(run.status, 0);
  // Four keys and the end make five screens: the list, the typed 5, the viewer, the question and
  // the cleared screen.
  ASSERT_EQ(run.screens.size(), 5u);
  const Screen& list = run.screens[0];
  EXPECT_EQ(list.Row(10), "   6 TIRAX-generated Range Tables found:" + std::string(40, ' '));
  EXPECT_TRUE(list.Shows("Enter <1> thru <6> to read table (\"00\" exits): "));
  const Screen& viewer = run.screens[2];
  EXPECT_EQ(viewer.Row(1).substr(0, 12), "Table = TE  ") << "the header of table 05";
  EXPECT_EQ(viewer.Row(25).substr(0, 8), "  [#05] ");
  EXPECT_EQ(viewer.Row(14).substr(0, 14), "  TE line 1   ");
  // Ten of the table's 12 + 5 = 17 data lines stand on rows 14 to 23.
  EXPECT_EQ(viewer.Row(23).substr(0, 14), "  TE line 10  ");
  // Offset 26 is column 27, where ReadAnother puts the question.
  EXPECT_TRUE(run.screens[3].Row(25).find("Read Another Table? ([Y] or N)") == 26);
  const Screen& last = run.screens.back();
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(last.Row(r), std::string(80, ' '));
    EXPECT_EQ(last.Attr(1, r), "07");
  }
}

TEST_F(DopeviewTest, InvalidChoicesBlankThePromptRowAndAskAgain) {
  Tables(6);
  // 7 is past the six tables, ab is no number, the empty line and 123 are not two characters long.
  // The lone 0 is padded to "00" and so ends the program already.
  Outcome run = RunWith("7<Enter>ab<Enter><Enter>123<Enter>0<Enter>00<Enter>");
  EXPECT_EQ(run.status, 0) << "00 ends the program";
  const std::string prompt = "   Enter <1> thru <6> to read table (\"00\" exits): ";
  // The screens before "a", before the Enter of the empty line, before "1", before "0".
  for (size_t at : {2u, 5u, 6u, 10u}) {
    ASSERT_LT(at, run.screens.size());
    EXPECT_TRUE(run.screens[at].Shows(prompt + std::string(80 - prompt.size(), ' '))) << at;
  }
  EXPECT_TRUE(run.tones.empty()) << "no sound for an invalid choice";
  EXPECT_FALSE(run.screens.back().Shows("Enter"));
}

TEST_F(DopeviewTest, OneTableAmongTheUsersOwnFiles) {
  dir.Write("ONLY.R03", Table("ONLY", 4));
  // These two also have an extension that begins with R, yet they must be left alone.
  dir.Write("REPORT.RTF", "{\\rtf1 x}");
  dir.Write("ANALYSIS.R", "summary(x)");
  Outcome run = RunWith("00<Enter>");
  ASSERT_EQ(run.status, 0);
  const Screen& list = run.screens[0];
  EXPECT_TRUE(list.Shows("   1 TIRAX-generated Range Table found:"));
  EXPECT_TRUE(list.Shows("   Enter <1> to read table (\"00\" exits): "));
  EXPECT_TRUE(list.Shows("ONLY.R01"));
  EXPECT_FALSE(list.Shows("REPORT")) << "not listed";
  EXPECT_TRUE(dir.Exists("ONLY.R01"));
  EXPECT_TRUE(dir.Exists("REPORT.RTF")) << "not renamed";
  EXPECT_TRUE(dir.Exists("ANALYSIS.R"));
}

TEST_F(DopeviewTest, NoTablesSaysSoForFiveSecondsOrUntilAKey) {
  dir.Write("REPORT.RTF", "{\\rtf1 x}");
  Outcome waited = RunWith("");
  EXPECT_EQ(waited.status, 0);
  // Exactly 5000 can be asked for because the time comes from the fake backend's clock.
  EXPECT_EQ(waited.elapsedMs, 5000);
  Outcome run = RunWith("x");
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.screens.size(), 2u);
  EXPECT_EQ(run.screens[0].Row(12).substr(28, 22), "No Range Tables Found.");
  EXPECT_EQ(run.screens[0].Row(13).substr(28, 20), " (...nothing to do!)");
  EXPECT_LT(run.elapsedMs, 5000);
}

TEST_F(DopeviewTest, ReadAnotherTableListsAgain) {
  dir.Write("A.R02", Table("A", 3));
  Outcome run = RunWith("1<Enter><Esc>y00<Enter>");
  EXPECT_EQ(run.status, 0);
  // Seven keys and the end. Screen 4 comes after the y, when the directory has been searched again
  // and already holds A.R01.
  ASSERT_EQ(run.screens.size(), 8u);
  EXPECT_TRUE(run.screens[2].Shows("  A line 3  ")) << "three lines from the top";
  EXPECT_TRUE(run.screens[4].Shows("   Enter <1> to read table")) << "the second listing";
  EXPECT_TRUE(run.screens[4].Shows("A.R01"));
}

TEST_F(DopeviewTest, AnsweringNoAfterFiftyStillAllowsTheRest) {
  Tables(60);
  // The n stops the listing at 50, but ListTables still returns 60, so 55 remains a valid choice.
  Outcome run = RunWith("n55<Enter><Esc>n");
  EXPECT_EQ(run.status, 0);
  ASSERT_GE(run.screens.size(), 5u);
  EXPECT_TRUE(
      run.screens[0].Shows("   \u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
                           "\u2500\u2500\u2500\u2500 more "));
  EXPECT_TRUE(run.screens[0].Shows("   Continue? ([Y] or N)"));
  EXPECT_TRUE(run.screens[1].Shows("Enter <1> thru <60> to read table"));
  EXPECT_FALSE(run.screens[1].Shows("TC.R55")) << "tables after 50 not shown";
  EXPECT_EQ(run.screens[4].Row(25).substr(0, 8), "  [#55] ");
}

TEST_F(DopeviewTest, WhatTheListDoesNotShowIsSaidBelowIt) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, content
    bool table;                                               // DEER.R03, a table
    const char* keys;
    const char* notice;
  } cases[] = {
      {"no table among the files with tables' names",
       {{"EMPTY.R01", ""}, {"BIN.R02", std::string("\x00\x01\x02\xFF", 4)}}, false, "x",
       "2 files are not range tables: BIN.R02, EMPTY.R01."},
      {"beside a table that is renumbered", {{"EMPTY.R01", ""}}, true, "00<Enter>",
       "1 file is not a range table: EMPTY.R01; Renumbered: DEER.R03 \u2192 .R01."},
      {"names DOS cannot show", {{"my hunt.r01", "x"}, {"longfilename.r02", "x"}}, true,
       "00<Enter>", "Renumbered: DEER.R03 \u2192 .R01; 2 files have names DOS cannot show."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share the fixture's directory, so each one starts by emptying it.
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
    for (const auto& [name, content] : c.files) dir.Write(name, content);
    if (c.table) dir.Write("DEER.R03", Table("DEER", 3));
    Outcome run = RunWith(c.keys);
    EXPECT_EQ(run.status, 0);
    ASSERT_FALSE(run.screens.empty());
    EXPECT_TRUE(run.screens.front().Shows(c.notice));
    if (!c.table) {
      EXPECT_TRUE(run.screens.front().Shows("No Range Tables Found."));
    }
    // Nothing that is no table is renamed; the table is.
    for (const auto& [name, content] : c.files) EXPECT_EQ(dir.Read(name), content) << name;
    EXPECT_EQ(std::filesystem::exists(dir.At("DEER.R01")), c.table);
  }
}

TEST_F(DopeviewTest, MoreThanNinetyNineTablesOfferOnlyTwoDigitNumbers) {
  // N1000.R01 to N1100.R01: different stems let all 101 files have the number 01 at once.
  for (int i = 0; i < 101; ++i) dir.Write("N" + std::to_string(1000 + i) + ".R01", Table("N", 2));
  Outcome run = RunWith("y00<Enter>");
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.screens.size(), 5u);
  EXPECT_TRUE(run.screens[0].Shows("   101 TIRAX-generated Range Tables found:"));
  EXPECT_TRUE(run.screens[1].Shows("Enter <1> thru <99> to read table"));
  EXPECT_TRUE(run.screens[1].Shows(".R99"));
  // Numbers 02 to 99 are new, which makes 98 renames. Even one name with a count would pass the 76
  // columns of the notice, so the total stands alone.
  EXPECT_TRUE(
      run.screens[1].Shows("2 more tables cannot be shown: numbers end at 99; Renumbered: 98 files."));
  int keptR01 = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.size(), 9u) << name;
    keptR01 += name.ends_with(".R01");
  }
  EXPECT_EQ(keptR01, 3) << "the first, and the two past 99 that keep their name";
}

TEST_F(DopeviewTest, ColoursComeFromTiraxExe) {
  std::string exe(512 + 50, '\0');
  exe[0] = 'M';
  exe[1] = 'Z';
  exe[4] = 1;  // one whole page
  const int16_t colours[] = {15, 14, 7, 1, 3};
  // Each colour is a 16-bit value with its low byte first. The high bytes are already zero, and
  // the fifth value ends exactly at the file's end, 40 + 2 * 5 = 50.
  for (int i = 0; i < 5; ++i) exe[512 + 40 + 2 * i] = static_cast<char>(colours[i]);
  dir.Write("TIRAX.EXE", exe);
  dir.Write("A.R01", Table("A", 3));
  Outcome run = RunWith("00<Enter>");
  const Screen& list = run.screens[0];
  EXPECT_EQ(list.Attr(7, 2), "1F") << "banner: normal on background";
  EXPECT_EQ(list.Attr(2, 2), "10") << "shadow: black on blue";
  // Inverse swaps the colours to 1 on 15. A background keeps three bits, so 15 becomes 7.
  EXPECT_EQ(list.Attr(1, 25), "71") << "credit line inverse";
  const size_t at = list.Row(12).find("A.R01");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(list.Attr(static_cast<int>(at) + 1, 12), "1F");
  // The offset counts from 0 and columns from 1, so + 1 is the A and + 4 the first digit.
  EXPECT_EQ(list.Attr(static_cast<int>(at) + 4, 12), "1E") << "number in highlight";
}

TEST_F(DopeviewTest, ClashingNamesRenumberThroughTheirChain) {
  const struct {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> after;  // name, the file it was
  } cases[] = {
      {{"X.R5", "X.R01"}, {{"X.R01", "X.R5"}, {"X.R02", "X.R01"}}},
      {{"A.R01", "X.R01", "X.R02"}, {{"A.R01", "A.R01"}, {"X.R02", "X.R01"}, {"X.R03", "X.R02"}}},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
    // Each file's content carries its first name, so it can be recognised after the renames. In
    // the first case X.R01 must move to X.R02 before X.R5 can take its place.
    for (const auto& f : c.files) dir.Write(f, Table(f, 2));
    Outcome run = RunWith("00<Enter>");
    EXPECT_EQ(run.status, 0) << c.files[0];
    std::vector<std::string> disk;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      disk.push_back(e.path().filename().string());
    // Equal counts also show that no temporary name was left behind.
    EXPECT_EQ(disk.size(), c.after.size());
    for (const auto& [name, was] : c.after) {
      EXPECT_EQ(dir.Read(name), Table(was, 2)) << name;
      EXPECT_TRUE(run.screens[0].Shows(name)) << name;
    }
  }
}

TEST_F(DopeviewTest, TablesThatCannotBeRenamedAreListedUnderTheirNamesAndRead) {
  dir.Write("A.R02", Table("A", 3));
  dir.Write("B.R05", Table("B", 4));
  platform::fake::FakeMachine fm("2<Enter><Esc>n");
  platform::DriveFaults faults;
  // The fault has to be set between mapping the drive and the run, which RunWith leaves no room
  // for.
  faults.failRename = true;
  fm.machine.dos.MapDrive('C', dir.path());
  fm.machine.dos.SetCurrentPath("C:\\");
  fm.machine.dos.InjectFaults('C', faults);
  const std::string dump = out.At("seam.txt");
  fm.backend.SetDumpFile(dump);
  int status = -1;
  try {
    RunDopeview(fm.machine);
  } catch (const platform::ProgramExit& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 0);
  const std::string screens = out.Read("seam.txt");
  EXPECT_NE(screens.find("01 A.R02"), std::string::npos);
  // The number to type is the place in the list, so 02 stands for B.R05.
  EXPECT_NE(screens.find("02 B.R05"), std::string::npos);
  EXPECT_NE(screens.find("Not renumbered (Permission denied): the tables keep their names."),
            std::string::npos);
  EXPECT_NE(screens.find("  B line 4  "), std::string::npos) << "table 02 paged";
  EXPECT_NE(screens.find(" [#02] "), std::string::npos);
  EXPECT_EQ(dir.Read("A.R02"), Table("A", 3));
  EXPECT_EQ(dir.Read("B.R05"), Table("B", 4));
}

TEST_F(DopeviewTest, OneNoticeSaysBothWhatCouldNotBeRenumberedAndWhatCannotBeShown) {
  // One table more than the numbers reach, so the failed renumbering and the table past 99 must
  // share a remark.
  for (int i = 0; i < 100; ++i) dir.Write("N" + std::to_string(1000 + i) + ".R01", Table("N", 2));
  platform::fake::FakeMachine fm("y00<Enter>");
  fm.machine.dos.MapDrive('C', dir.path());
  fm.machine.dos.SetCurrentPath("C:\\");
  fm.machine.dos.InjectFaults('C', platform::DriveFaults{.failRename = true});
  fm.backend.SetDumpFile(out.At("both.txt"));
  try {
    RunDopeview(fm.machine);
  } catch (const platform::ProgramExit&) {
  }
  const std::string screens = out.Read("both.txt");
  EXPECT_NE(screens.find("Not renumbered (Permission denied); 1 more table cannot be shown."),
            std::string::npos);
  // Counting from N1000 as 1, N1098 is the 99th and last one listed.
  EXPECT_NE(screens.find("99 N1098.R01"), std::string::npos);
}

}  // namespace
}  // namespace dopeview
