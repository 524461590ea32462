/*
 * Runs the whole TRAJCONV program on a fake PC and checks its screens, its exit status, its last
 * words and the files it leaves. A test calls Start for a display adapter, fills drive C: with Put
 * or PutSample, then hands Run a string of keys. Run turns the ProgramExit exception into a
 * status: 0 or 1 from the program, 3 when the keys run out while it still waits. Screens are
 * collected in a dump file that Screens splits and RowOf cuts into rows, while Get and Has look at
 * the drive itself. Start must come first, and a second Start in the same test means filling the
 * drive again.
 */
#include "utilities/trajconv/trajconv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/bios/cp437.h"
#include "platform/exit.h"
#include "platform/fake/fake_machine.h"
#include "platform/fake/golden.h"
#include "platform/fake/temp_drive.h"
#include "utilities/trajconv/renumber.h"
#include "utilities/trajconv/sample_trajectory.h"

namespace trajconv {
namespace {

// TRAJCONV on a fake PC whose C: drive is a temporary directory, the screens it showed kept.
class TrajconvTest : public ::testing::Test {
 protected:
  // The adapter goes into the environment before the machine is built from it, since it decides
  // which form is the source and which the target.
  void Start(const char* adapter) {
    platform::Environment env;
    env.Set("DOS_ADAPTER", adapter);
    pc = std::make_unique<platform::fake::FakeMachine>("", env);
    root = pc->MapTempDrive('C');
    std::filesystem::remove(dumps.At("screens.txt"));  // the screens of this run only
    pc->backend.SetDumpFile(dumps.At("screens.txt"));
  }

  // Binary mode keeps CR, LF, Ctrl-Z and zero bytes as given; the tests on line ends and damaged
  // files depend on that.
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(root + "/" + name, std::ios::binary) << bytes;
  }
  void PutSample(const std::string& name, TrajectoryForm form) {
    Put(name, FormatTrajectory(SampleTrajectory(form)));
  }
  // A trajectory told apart from the others by its note (T5).
  static std::string Shot(TrajectoryForm form, const std::string& note) {
    SampleShot shot;
    shot.note = note;
    return FormatTrajectory(SampleTrajectory(form, shot));
  }
  // A file that cannot be opened gives an empty string, the same as an empty file, so a test that
  // cares about the difference asks Has as well.
  std::string Get(const std::string& name) {
    std::ifstream in(root + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Has(const std::string& name) { return std::ifstream(root + "/" + name).good(); }

  // Runs the program with the keys; returns its exit status. The screen it ends on is the last
  // of Screens().
  int Run(std::string_view keys) {
    // The keys are queued before the program starts, so the string has to hold the answer to each
    // question the run is meant to get past.
    pc->Type(keys);
    int status = -1;
    try {
      RunTrajconv(pc->machine);
    } catch (const platform::ProgramExit& e) {
      // The status and the message are taken from the same exception; lastWords is replaced at
      // each exit, so it belongs to the latest Run only.
      status = e.status;
      lastWords = e.message;
    }
    // Other screens are dumped when a key is taken. The one the program ends on, or waits on with
    // no key left, has to be dumped here or LastScreen would return an earlier one.
    pc->backend.DumpScreen(pc->machine.video);
    return status;
  }
  std::string lastWords;  // what the last run said as it ended, after the screen

  // Every screen shown as a key was taken, then the last one.
  std::vector<std::string> Screens() {
    std::string all = dumps.Read("screens.txt");
    std::vector<std::string> screens;
    // Each piece starts at its own marker line and runs up to the next marker. The search for the
    // next one starts at at + 1 so as not to find the same marker again; for the last piece npos
    // serves as the length "to the end", and setting at to the size ends the loop.
    for (size_t at = 0; (at = all.find("--- screen\n", at)) != std::string::npos;) {
      size_t next = all.find("--- screen\n", at + 1);
      screens.push_back(all.substr(at, next == std::string::npos ? next : next - at));
      at = next == std::string::npos ? all.size() : next;
    }
    return screens;
  }
  // Row (1..25) of a screen in the dump format, as CP437 bytes: one per column.
  static std::string RowOf(const std::string& screen, int row) {
    std::istringstream in(screen);
    std::string line;
    for (int i = 0; i <= row && std::getline(in, line);) ++i;
    // A box or arrow character takes several bytes in UTF-8 but one in CP437. After the conversion
    // the index into the string is the column minus 1, which the substr checks below rely on.
    return platform::Utf8ToCp437(line);
  }
  std::string LastScreen() { return Screens().back(); }

  // A directory of its own, apart from drive C:, so that the dump file is neither listed by the
  // program nor counted among the user's files.
  platform::fake::TempDir dumps{"trajconv"};
  // Null until Start has run; Run and the direct uses of pc need it set.
  std::unique_ptr<platform::fake::FakeMachine> pc;
  std::string root;
};

// The prompt's row depends on the length of the list: four CGA files fill rows 12 to 15 and the
// prompt stands on row 17, while a single file puts it on row 14, as a later test checks.
TEST_F(TrajconvTest, ListsBothFormsAndWaitsForANumberKey) {
  Start("VGA");
  for (const char* name : {"DATA.CT1", "DATA.CT2", "DATA.CT3", "SHOT.CT4"})
    PutSample(name, TrajectoryForm::kCga);
  for (const char* name : {"DATA.ET1", "DATA.ET2", "DATA.ET3"})
    PutSample(name, TrajectoryForm::kEga);
  // With no keys the run stops at the first wait, so the last screen is the untouched listing.
  EXPECT_EQ(Run(""), 3);
  EXPECT_TRUE(
      platform::fake::MatchesGoldenText(LastScreen(), "utilities/trajconv/testdata/listing.txt"));
  EXPECT_EQ(RowOf(LastScreen(), 17).substr(7, 64),
            "Press <1> thru <4> to translate CGA Graphics file to EGA format.");
}

// The target takes the lowest free number, not the source's: DATA.CT3 goes to DATA.ET4 because ET1
// to ET3 are taken.
TEST_F(TrajconvTest, TranslatesTheChosenFileToTheNextFreeNumber) {
  Start("VGA");
  for (const char* name : {"DATA.CT1", "DATA.CT2", "DATA.CT3"})
    PutSample(name, TrajectoryForm::kCga);
  for (const char* name : {"DATA.ET1", "DATA.ET2", "DATA.ET3"})
    PutSample(name, TrajectoryForm::kEga);
  // A key during the pause after the choice ends it (and is then refused by the last question).
  EXPECT_EQ(Run("3x"), 3);
  // The screen as that pause waited: the centred line of 51 characters.
  auto screens = Screens();
  ASSERT_GE(screens.size(), 2u);
  std::string announced;
  for (const auto& s : screens)
    if (s.find(" Translated ") != std::string::npos) announced = s;
  ASSERT_FALSE(announced.empty());
  EXPECT_TRUE(
      platform::fake::MatchesGoldenText(announced, "utilities/trajconv/testdata/announce.txt"));
  int row = 0;
  // The row is searched for because it moves with the length of the list; if the words were
  // missing, row would stay 0 and give the marker line.
  for (int r = 1; r <= 25; ++r)
    if (RowOf(announced, r).find("Translated") != std::string::npos) row = r;
  // The 51 characters include the leading blank. Centred in 80 columns they leave (80 - 51) / 2 =
  // 14 blanks on the left, rounded down, and those are checked next.
  EXPECT_EQ(RowOf(announced, row).substr(14, 51),
            " Translated DATA.CT3 will be written to DATA.ET4...");
  EXPECT_EQ(RowOf(announced, row).substr(0, 14), std::string(14, ' '));

  EXPECT_TRUE(platform::fake::MatchesGoldenText(LastScreen(),
                                                "utilities/trajconv/testdata/complete_ega.txt"));
  Trajectory written;
  TrajectoryFault fault;
  // Parsing as kEga is itself a check of the form, since a file with the 51 points of the CGA form
  // is refused there.
  ASSERT_TRUE(ParseTrajectory(Get("DATA.ET4"), TrajectoryForm::kEga, written, fault));
  EXPECT_EQ(written.points.size(), 101u);
  // The fake clock starts at 20 Dec 2026 14:30:00; the key cut both pauses short.
  EXPECT_EQ(written.texts[4], "TEST LOAD[Translated to DATA.ET4: 12-20-2026/14:30:00]");
}

// A form has fifteen numbers, the hexadecimal digits 1 to F. With them used up, the only possible
// target is the file of the source's own name and number, and that needs a yes.
TEST_F(TrajconvTest, FifteenTargetsAskBeforeOverwriting) {
  // Rebuilds machine and drive, so that the run answered with n does not start from what the first
  // run left.
  auto setUp = [&] {
    Start("VGA");
    PutSample("DATA.CT1", TrajectoryForm::kCga);
    PutSample("DATA.CT2", TrajectoryForm::kCga);
    for (char c : std::string("123456789ABCDEF"))
      Put(std::string("DATA.ET") + c, Shot(TrajectoryForm::kEga, "old"));
  };
  setUp();
  // No answer follows the choice, so the run ends with the overwrite question still on the screen.
  EXPECT_EQ(Run("2"), 3);
  EXPECT_TRUE(
      platform::fake::MatchesGoldenText(LastScreen(), "utilities/trajconv/testdata/overwrite.txt"));
  // No: the program ends and nothing is written.
  setUp();
  EXPECT_EQ(Run("2n"), 0);
  EXPECT_EQ(Get("DATA.ET2"), Shot(TrajectoryForm::kEga, "old"));
}

TEST_F(TrajconvTest, FifteenTargetsYesReplacesTheOneWithTheSameNumber) {
  Start("VGA");
  PutSample("DATA.CT1", TrajectoryForm::kCga);
  PutSample("DATA.CT2", TrajectoryForm::kCga);
  for (char c : std::string("123456789ABCDEF"))
    Put(std::string("DATA.ET") + c, Shot(TrajectoryForm::kEga, "old"));
  // 2 chooses DATA.CT2 and Y allows DATA.ET2 to be replaced; the run then stops at the next
  // question for want of a key. DATA.ET3 is compared below to show that the neighbour was left
  // alone.
  EXPECT_EQ(Run("2Y"), 3);
  Trajectory written;
  TrajectoryFault fault;
  EXPECT_TRUE(ParseTrajectory(Get("DATA.ET2"), TrajectoryForm::kEga, written, fault));
  EXPECT_EQ(Get("DATA.ET3"), Shot(TrajectoryForm::kEga, "old"));
}

// Only the CGA adapter makes CGA files out of EGA ones; the five others listed go from CGA to EGA.
// Both forms hold a number 1 here, so the new file is number 2 of the target form.
TEST_F(TrajconvTest, TheAdapterDecidesTheDirection) {
  const std::pair<const char*, const char*> cases[] = {
      {"CGA", "SHOT.CT2"}, {"VGA", "SHOT.ET2"}, {"MCGA", "SHOT.ET2"},
      {"EGA", "SHOT.ET2"}, {"PGA", "SHOT.ET2"}, {"VGA-MONO", "SHOT.ET2"}};
  for (const auto& [adapter, written] : cases) {
    SCOPED_TRACE(adapter);
    Start(adapter);
    PutSample("SHOT.CT1", TrajectoryForm::kCga);
    PutSample("SHOT.ET1", TrajectoryForm::kEga);
    // The target does not exist yet, so this is the empty string and a run that writes nothing
    // fails the comparison below.
    const std::string before = Get(written);
    EXPECT_EQ(Run("1"), 3);
    EXPECT_NE(Get(written), before);
    EXPECT_NE(Get(written).find("[Translated to " + std::string(written)), std::string::npos);
  }
}

TEST_F(TrajconvTest, CgaMachineCompletesWithoutTheNote) {
  Start("CGA");
  PutSample("SHOT.ET1", TrajectoryForm::kEga);
  EXPECT_EQ(Run("1"), 3);
  EXPECT_TRUE(platform::fake::MatchesGoldenText(LastScreen(),
                                                "utilities/trajconv/testdata/complete_cga.txt"));
  Trajectory written;
  TrajectoryFault fault;
  ASSERT_TRUE(ParseTrajectory(Get("SHOT.CT1"), TrajectoryForm::kCga, written, fault));
  EXPECT_EQ(written.points.size(), 51u);
}

// The program shows its refusal, waits for a key and leaves with status 0. That gives two screens:
// the one on which x was taken, which is compared, and the one left at the end.
TEST_F(TrajconvTest, MonochromeMachineIsRefused) {
  Start("MDA");
  PutSample("SHOT.CT1", TrajectoryForm::kCga);
  EXPECT_EQ(Run("x"), 0);
  auto screens = Screens();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_TRUE(platform::fake::MatchesGoldenText(screens[0], "utilities/trajconv/testdata/mda.txt"));
}

// On a VGA machine the sources are CGA files, so a directory with only an EGA file offers nothing
// to translate.
TEST_F(TrajconvTest, NothingToDoWithoutSourceFiles) {
  Start("VGA");
  PutSample("SHOT.ET1", TrajectoryForm::kEga);
  EXPECT_EQ(Run("x"), 0);
  auto screens = Screens();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_TRUE(
      platform::fake::MatchesGoldenText(screens[0], "utilities/trajconv/testdata/nothing.txt"));
}

TEST_F(TrajconvTest, OneSourceFileAndKeysThatAreRefused) {
  Start("VGA");
  PutSample("SHOT.CT1", TrajectoryForm::kCga);
  // 5 is past the end of a list of one, q is no file number and F1 is no character key; each is
  // refused and the program goes on waiting.
  EXPECT_EQ(Run("5q<F1>"), 3);
  // Three refused keys, three beeps; the prompt starts at column 13 without "thru".
  int beeps = 0;
  // Entries of 0 Hz are left out of the count, so only real tones are taken for beeps.
  for (int hz : pc->backend.tones) beeps += hz != 0;
  EXPECT_EQ(beeps, 3);
  EXPECT_EQ(RowOf(LastScreen(), 14).substr(12, 55),
            "Press <1> to translate CGA Graphics file to EGA format.");
  EXPECT_FALSE(Has("SHOT.ET1"));
  // A second Run on the same machine starts the program anew with the files the first one left;
  // Esc at the choice ends it with status 0.
  EXPECT_EQ(Run("<Esc>"), 0);
  EXPECT_FALSE(Has("SHOT.ET1"));
}

TEST_F(TrajconvTest, LowerCaseLetterChoosesItsFile) {
  Start("VGA");
  for (char c : std::string("123456789AB"))
    PutSample(std::string("S.CT") + c, TrajectoryForm::kCga);
  // The letter is the hexadecimal digit in lower case: b is 11 and chooses the eleventh file,
  // S.CTB. Its target is still S.ET1, the first free number.
  EXPECT_EQ(Run("b"), 3);
  EXPECT_TRUE(Has("S.ET1"));
  EXPECT_NE(Get("S.ET1").find("[Translated to S.ET1"), std::string::npos);
}

// A file with a bad number inside still gets into the list; it is the full parse after the choice
// that refuses it, with status 1 and before a target is made.
TEST_F(TrajconvTest, ADamagedSourceEndsWithAReportAndNoTarget) {
  Start("VGA");
  std::string bytes = FormatTrajectory(SampleTrajectory(TrajectoryForm::kCga));
  Put("BAD.CT1", bytes.replace(bytes.find("2650"), 4, "TEXT"));
  EXPECT_EQ(Run("1"), 1);
  EXPECT_FALSE(Has("BAD.ET1"));
  EXPECT_EQ(lastWords.substr(0, 78),
            "BAD.CT1 is not a CGA trajectory file: line 3, text where a number belongs (\"TE");
  EXPECT_NE(lastWords.find("\nNothing was written."), std::string::npos);
  // The screen is left cleared: the words are said after it, where they stay.
  EXPECT_EQ(RowOf(LastScreen(), 1), std::string(80, ' '));
}

TEST_F(TrajconvTest, AnotherTranslationListsTheNewFile) {
  Start("VGA");
  PutSample("SHOT.CT1", TrajectoryForm::kCga);
  // The pause after the choice is ended by a waiting key without using it up, so the one Y both
  // cuts the pause short and answers the question about another translation. The strings "1n"
  // further down work the same way.
  EXPECT_EQ(Run("1Y"), 3);
  // The second listing shows the file just written.
  EXPECT_NE(RowOf(LastScreen(), 12).find("SHOT.ET1"), std::string::npos);
  // SHOT.ET1 now exists from the first run, so the same source goes to number 2.
  EXPECT_EQ(Run("1N"), 0);
  EXPECT_TRUE(Has("SHOT.ET2"));
}

// Directories as users have them: files that only look like trajectories, texts with commas,
// large ranges, other editors' line ends, full forms and more files than numbers.

// The lines of a file, without their line ends (CR LF, LF or CR).
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      lines.push_back(line);
      line.clear();
      // CR LF is one line end; without skipping the LF each such pair would add an empty line and
      // shift the indices the tests use.
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += bytes[i];
    }
  }
  // Text after the last line end still counts as a line, but a file that ends with a line end gets
  // no extra empty one.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The last line gets its end too, so Joined(Lines(x), "\r\n") gives a file whose lines are all
// closed with CR LF.
std::string Joined(const std::vector<std::string>& lines, const std::string& end) {
  std::string bytes;
  for (const auto& l : lines) bytes += l + end;
  return bytes;
}

TEST_F(TrajconvTest, FilesThatOnlyLookLikeTrajectoriesAreNeitherListedNorRenamed) {
  Start("VGA");
  // L is not a hexadecimal digit, so .CTL is no trajectory name and the file may not be renamed. C
  // is one, so NOTES.ETC passes as number 12 by name and is turned away by its content.
  Put("SETUP.CTL", "setup");
  Put("NOTES.ETC", "Range day, 12 May\r\nBring the chronograph\r\n");
  Put("PLAN.CT12", "plan");
  PutSample("SHOT.CT3", TrajectoryForm::kCga);
  // Renumbering happens before the choice is offered: SHOT.CT3 has become SHOT.CT1 even though Esc
  // leaves at once.
  EXPECT_EQ(Run("<Esc>"), 0);
  EXPECT_EQ(Get("SETUP.CTL"), "setup");
  EXPECT_EQ(Get("NOTES.ETC"), "Range day, 12 May\r\nBring the chronograph\r\n");
  EXPECT_FALSE(Has("SETUP.CT2"));
  EXPECT_FALSE(Has("NOTES.ET1"));
  EXPECT_TRUE(Has("SHOT.CT1"));
  const std::string listing = Screens().front();
  EXPECT_EQ(listing.find("SETUP"), std::string::npos);
  // The search stops at row 23 because row 24 names NOTES.ETC on purpose, in the notice.
  for (int row = 1; row <= 23; ++row)
    EXPECT_EQ(RowOf(listing, row).find("NOTES"), std::string::npos);
  // NOTES.ETC has an EGA file's name: the row below the list says why it is not listed.
  EXPECT_NE(RowOf(listing, 24)
                .find("1 file is not a trajectory file: NOTES.ETC; Renumbered: "
                      "SHOT.CT3 \x1A .CT1."),
            std::string::npos)
      << RowOf(listing, 24);
  EXPECT_NE(listing.find("Press <1> to translate"), std::string::npos) << "one source file";
}

// Files left out of the list are explained on row 24, in a fixed order: files that are no
// trajectories, then renumbered ones, then names DOS cannot show. In the last case a.txt is not
// counted, since its extension belongs to neither form; the other two names hold a blank or are
// longer than eight characters.
TEST_F(TrajconvTest, WhatTheListDoesNotShowIsSaidBelowIt) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, content ("" empty)
    bool sample;                                             // VARMINT.CT3, a CGA trajectory
    const char* notice;                                      // row 24 of the first screen
  } cases[] = {
      {"only files that are no trajectories: nothing to do, and why",
       {{"EMPTY.CT1", ""}, {"NOTES.CT2", std::string("\x00\x01\x02binary", 9)}},
       false,
       "2 files are not trajectory files: EMPTY.CT1, NOTES.CT2."},
      {"beside a trajectory that is renumbered",
       {{"EMPTY.CT1", ""}},
       true,
       "1 file is not a trajectory file: EMPTY.CT1; Renumbered: VARMINT.CT3 \x1A .CT1."},
      {"names DOS cannot show",
       {{"my hunt.ct1", "x"}, {"longfilename.ct2", "x"}, {"a.txt", "x"}},
       true,
       "Renumbered: VARMINT.CT3 \x1A .CT1; 2 files have names DOS cannot show."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start("VGA");
    for (const auto& [name, content] : c.files) Put(name, content);
    if (c.sample) PutSample("VARMINT.CT3", TrajectoryForm::kCga);
    EXPECT_EQ(Run("<Esc>"), 0);
    const std::string first = Screens().front();
    EXPECT_NE(RowOf(first, 24).find(c.notice), std::string::npos) << RowOf(first, 24);
    // Nothing that is no trajectory is renamed.
    for (const auto& [name, content] : c.files) EXPECT_EQ(Get(name), content) << name;
    // The sample is the only CGA trajectory, so it moves from number 3 to 1; without it
    // VARMINT.CT1 must not appear.
    EXPECT_EQ(Has("VARMINT.CT1"), c.sample);
  }
}

// A name counts as taken whatever holds it, a directory or a file that is no trajectory and so not
// in the list. If the program judged by its list alone, it would write over the user's notes.
TEST_F(TrajconvTest, TheNewNameIsOneNoFileInTheDirectoryHolds) {
  // The user's own files under names a translation of X.CT1 could take: X.ET1 and X.ET2 are
  // notes (no trajectories, so not listed), X.ET3 a directory.
  const struct {
    const char* what;
    std::vector<std::string> held;  // names that something else holds
    const char* announced;          // the line after the choice
    const char* written;            // nullptr: nothing may be written
  } cases[] = {
      {"the next number held by the user's notes",
       {"X.ET1", "X.ET2", "X.ET3"},
       "Translated X.CT1 will be written to X.ET4...",
       "X.ET4"},
      {"every number held",
       {"X.ET1", "X.ET2", "X.ET3", "X.ET4", "X.ET5", "X.ET6", "X.ET7", "X.ET8", "X.ET9", "X.ETA",
        "X.ETB", "X.ETC", "X.ETD", "X.ETE", "X.ETF"},
       "X.ET1 is another file: no EGA name is free for X.CT1.",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start("VGA");
    PutSample("X.CT1", TrajectoryForm::kCga);
    for (const std::string& name : c.held) {
      if (name == "X.ET3")
        std::filesystem::create_directory(root + "/" + name);
      else
        Put(name, "the user's notes on " + name + "\r\n");
    }
    // When a file is written, n answers the last question and the status is 0. When no name is
    // free the program returns to the choice, where n chooses nothing and the keys run out.
    EXPECT_EQ(Run("1n"), c.written ? 0 : 3);
    // The whole dump is searched because the announcement stands on a screen in the middle of the
    // run, not on the last one.
    EXPECT_NE(dumps.Read("screens.txt").find(c.announced), std::string::npos);
    for (const std::string& name : c.held) {
      if (name != "X.ET3") {
        EXPECT_EQ(Get(name), "the user's notes on " + name + "\r\n");
      }
    }
    if (c.written) {
      EXPECT_NE(Get(c.written).find("[Translated to " + std::string(c.written)), std::string::npos);
    }
    EXPECT_TRUE(lastWords.empty()) << lastWords;  // no false reason
  }
}

TEST_F(TrajconvTest, ARoundTripKeepsATextWithACommaAndBothStamps) {
  std::vector<std::string> lines = Lines(FormatTrajectory(SampleTrajectory(TrajectoryForm::kCga)));
  // Eight lines come before the points, so in the CGA form the points are at index 8 to 58 and T4
  // is at 8 + 51 = 59.
  lines[59] = "\"Wind 10 mph, 90 deg\"";  // T4, quoted as the dialect writes a text holding a comma
  Start("VGA");
  Put("WIND.CT1", Joined(lines, "\r\n"));
  Trajectory source;
  TrajectoryFault fault;
  ASSERT_TRUE(ParseTrajectory(Get("WIND.CT1"), TrajectoryForm::kCga, source, fault));
  EXPECT_EQ(Run("1n"), 0);
  // The bytes are kept in a string because the next Start brings a new drive.
  const std::string ega = Get("WIND.ET1");

  Start("CGA");
  Put("WIND.ET1", ega);
  EXPECT_EQ(Run("1n"), 0);
  Trajectory back;
  ASSERT_TRUE(ParseTrajectory(Get("WIND.CT1"), TrajectoryForm::kCga, back, fault)) << fault.what;
  EXPECT_EQ(back.texts[0], source.texts[0]);
  EXPECT_EQ(back.texts[1], source.texts[1]);
  EXPECT_EQ(back.texts[2], source.texts[2]);
  // The quotes belong to the file only; the parsed text has none, and the comma has not split it.
  EXPECT_EQ(back.texts[3], "Wind 10 mph, 90 deg");
  // Each translation adds its stamp to the end of T5, so the stamps stand in the order of the
  // runs.
  EXPECT_EQ(back.texts[4],
            "TEST LOAD[Translated to WIND.ET1: 12-20-2026/14:30:00]"
            "[Translated to WIND.CT1: 12-20-2026/14:30:00]");
  EXPECT_EQ(back.numbers, source.numbers);
  // Every second EGA point falls on a CGA point, so the way back must return the 51 original
  // points unchanged, not newly worked out ones.
  EXPECT_EQ(back.points, source.points);
}

TEST_F(TrajconvTest, AFileWithAPointTooManyIsRefusedWithItsLine) {
  std::vector<std::string> lines = Lines(FormatTrajectory(SampleTrajectory(TrajectoryForm::kCga)));
  lines.insert(lines.begin() + 59, " 510.00   0 ");  // a 52nd point line
  Start("VGA");
  Put("LONG.CT1", Joined(lines, "\r\n"));
  EXPECT_EQ(Run("1"), 1);
  EXPECT_EQ(lastWords.substr(0, 45), "LONG.CT1 is not a CGA trajectory file: line 6");
  EXPECT_NE(lastWords.find("Nothing was written."), std::string::npos);
  EXPECT_FALSE(Has("LONG.ET1"));
}

// 200000 over 50 steps is 4000 a step in the CGA form, and 2000 over the 100 steps of the EGA
// form. Point 4 is thus 8000.00, which fills the seven-character field, and point 5 is 10000.00,
// one too long, which is written with a leading % that the reader must accept on the way back.
TEST_F(TrajconvTest, RangesUpToTwoHundredThousandTranslateThereAndBack) {
  SampleShot far;
  far.maxRange = 200000;
  Trajectory original = SampleTrajectory(TrajectoryForm::kCga, far);
  Start("VGA");
  Put("FAR.CT1", FormatTrajectory(original));
  EXPECT_EQ(Run("1n"), 0);
  const std::string ega = Get("FAR.ET1");
  std::vector<std::string> lines = Lines(ega);
  // Eight lines before the points, 101 points, then T4 and T5: a long number must not push its
  // point onto a second line.
  ASSERT_EQ(lines.size(), 8u + 101 + 2) << "one point a line";
  EXPECT_EQ(lines[8 + 100].substr(0, 10), "%200000.00");
  EXPECT_EQ(lines[8 + 4].substr(0, 10), "8000.00   ") << "fits the field: no overflow mark";
  EXPECT_EQ(lines[8 + 5].substr(0, 11), "%10000.00  ");

  Start("CGA");
  Put("FAR.ET1", ega);
  EXPECT_EQ(Run("1n"), 0);
  Trajectory back;
  TrajectoryFault fault;
  ASSERT_TRUE(ParseTrajectory(Get("FAR.CT1"), TrajectoryForm::kCga, back, fault)) << fault.what;
  for (size_t k = 0; k < 51; ++k) {
    EXPECT_EQ(back.points[k].range, original.points[k].range) << k;
    EXPECT_EQ(back.points[k].height, original.points[k].height) << k;
  }
}

TEST_F(TrajconvTest, CtrlZAndOtherLineEndsReadAsTheTextEnds) {
  std::vector<std::string> lines = Lines(FormatTrajectory(SampleTrajectory(TrajectoryForm::kCga)));
  std::string ctrlZ = Joined(lines, "\r\n");
  // The final CR LF gives way to the mark, so T5 has no line end of its own. This copy is made
  // before T3 is emptied below, which is why its case alone expects "YARDS".
  ctrlZ.replace(ctrlZ.size() - 2, 2, "\x1a");  // T5, then the end-of-text mark at once
  lines[5] = "";                               // T3 empty
  const struct {
    const char* name;
    std::string bytes;
    const char* t3;
  } cases[] = {{"Ctrl-Z after T5", ctrlZ, "YARDS"},
               {"LF", Joined(lines, "\n"), ""},
               {"CR", Joined(lines, "\r"), ""},
               {"CR LF", Joined(lines, "\r\n"), ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start("VGA");
    Put("SHOT.CT1", c.bytes);
    EXPECT_EQ(Run("1n"), 0);
    const std::string written = Get("SHOT.ET1");
    // The mark ends the source and must not be copied; inside T5 it would cut the text off before
    // the new stamp.
    EXPECT_EQ(written.find('\x1a'), std::string::npos);
    Trajectory t;
    TrajectoryFault fault;
    ASSERT_TRUE(ParseTrajectory(written, TrajectoryForm::kEga, t, fault)) << fault.what;
    EXPECT_EQ(t.texts[2], c.t3);
    // T4 in its place shows that the empty T3 was read as a line and not skipped, which would have
    // moved the lines after it up by one.
    EXPECT_EQ(t.texts[3], "MAX ORD 42 IN");
    EXPECT_EQ(Lines(written).back(), "TEST LOAD[Translated to SHOT.ET1: 12-20-2026/14:30:00]");
  }
}

// The fifteen numbers are shared by the whole form, not counted for each base name: the OTHER
// files use them up, and with no DATA.ET1 there is nothing DATA.CT1 could replace.
TEST_F(TrajconvTest, AFullTargetFormWithoutTheSourcesNameWritesNothing) {
  Start("VGA");
  PutSample("DATA.CT1", TrajectoryForm::kCga);
  for (char c : std::string("123456789ABCDEF"))
    Put(std::string("OTHER.ET") + c, Shot(TrajectoryForm::kEga, "old"));
  // The choice, then a Y that would have confirmed an overwrite.
  EXPECT_EQ(Run("1y"), 3);
  EXPECT_EQ(LastScreen().find("WILL OVERWRITE"), std::string::npos);
  EXPECT_NE(LastScreen().find("No free EGA number for DATA.CT1: nothing was written."),
            std::string::npos);
  EXPECT_FALSE(Has("DATA.ET1"));
  for (char c : std::string("123456789ABCDEF"))
    EXPECT_EQ(Get(std::string("OTHER.ET") + c), Shot(TrajectoryForm::kEga, "old"));
  // Back at the choice: Esc still leaves.
  EXPECT_EQ(Run("<Esc>"), 0);
}

TEST_F(TrajconvTest, FilesPastTheFifteenthAreLeftOutWithANotice) {
  Start("VGA");
  // Each file carries its own note, so a renamed or exchanged file would show in the comparisons
  // below. With the two B files there are 17 for 15 numbers, which leaves 2.
  for (char c : std::string("123456789ABCDEF"))
    Put(std::string("A.CT") + c, Shot(TrajectoryForm::kCga, std::string(1, c)));
  Put("B.CT2", Shot(TrajectoryForm::kCga, "b2"));
  Put("B.CT4", Shot(TrajectoryForm::kCga, "b4"));
  EXPECT_EQ(Run("f"), 3);
  const std::string listing = Screens().front();
  for (char c : std::string("123456789ABCDEF"))
    EXPECT_NE(listing.find(std::string("A.CT") + c), std::string::npos) << c;
  EXPECT_EQ(listing.find("B.CT"), std::string::npos);
  EXPECT_NE(listing.find("Not listed (15 numbers to a form): 2 CGA files."), std::string::npos);
  EXPECT_EQ(Get("B.CT2"), Shot(TrajectoryForm::kCga, "b2"));
  EXPECT_EQ(Get("B.CT4"), Shot(TrajectoryForm::kCga, "b4"));
  EXPECT_EQ(Get("A.CT2"), Shot(TrajectoryForm::kCga, "2"));
  // F chose A.CTF: translated, not refused.
  EXPECT_NE(Get("A.ET1").find("[Translated to A.ET1"), std::string::npos);
}

TEST_F(TrajconvTest, ADamagedEgaSourceIsNamedWithItsArticle) {
  Start("CGA");
  // A complete CGA trajectory under an EGA name: it gets into the list, but parsing it as EGA
  // fails on the number of points.
  Put("BAD.ET1", Shot(TrajectoryForm::kCga, "51 points, not 101"));
  EXPECT_EQ(Run("1"), 1);
  EXPECT_EQ(lastWords.substr(0, 37), "BAD.ET1 is not an EGA trajectory file");
}

// Failed renumbering is no reason to stop: the files stay selectable by their place in the list,
// so key 2 means B.CT5 although its own number is 5.
TEST_F(TrajconvTest, FilesThatCannotBeRenumberedAreListedUnderTheirNamesAndTranslated) {
  const struct {
    const char* name;
    bool seam;            // every rename fails (5), as in a directory the user may not change
    int otherTargets;     // EGA files of another base name beside the sources
    const char* notice;   // row 24 of the listing
    const char* keys;     // 2 chooses the second file in renumbering order, B.CT5
    int status;           // 3: the keys ran out at the choice
    const char* outcome;  // on a screen of the run
    const char* written;  // the new file, if one is written
  } cases[] = {
      {"a directory holds a wanted name", false, 0,
       "Not renumbered (File already exists): the CGA files keep their names.", "2n", 0,
       "Translated B.CT5 will be written to B.ET1...", "B.ET1"},
      {"renames refused", true, 0,
       "Not renumbered (Permission denied): the CGA files keep their names.", "2", 1,
       "Cannot write B.ET1: Permission denied", nullptr},
      {"and EGA files left out", false, 17,
       "Not renumbered (File already exists): CGA files; 2 EGA files not listed.", "2", 3,
       "No free EGA number for B.CT5: nothing was written.", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start("VGA");
    // Renumbering wants A.CT3 -> A.CT1 and B.CT5 -> B.CT2; the directory A.CT1 stops it.
    Put("A.CT3", Shot(TrajectoryForm::kCga, "a"));
    Put("B.CT5", Shot(TrajectoryForm::kCga, "b"));
    if (!c.seam) std::filesystem::create_directory(root + "/A.CT1");
    // Names run O0.ET1 to O0.ETF for i = 0 to 14, then O1.ET1 and O1.ET2 for 15 and 16: 17 files,
    // two more than a form can list.
    for (int i = 0; i < c.otherTargets; ++i)
      Put("O" + std::to_string(i / 15) + ".ET" + HexDigit(i % 15 + 1),
          Shot(TrajectoryForm::kEga, "o"));
    // Set after the files are in place. The same fault makes the case "renames refused" fail again
    // when B.ET1 is saved, as a new file gets its name by a rename too.
    pc->machine.dos.InjectFaults('C', platform::DriveFaults{.failRename = c.seam});
    EXPECT_EQ(Run(c.keys), c.status);
    const std::string listing = Screens().front();
    EXPECT_EQ(RowOf(listing, 12).substr(2, 7), "1 A.CT3");
    EXPECT_EQ(RowOf(listing, 13).substr(2, 7), "2 B.CT5");
    const std::string notice = RowOf(listing, 24);
    EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
    EXPECT_NE(listing.find("Press <1> thru <2> to translate"), std::string::npos);
    // A failed write ends the program and its reason is in lastWords; the other outcomes are shown
    // on a screen during the run.
    EXPECT_TRUE(dumps.Read("screens.txt").find(c.outcome) != std::string::npos ||
                lastWords.find(c.outcome) != std::string::npos);
    EXPECT_EQ(Get("A.CT3"), Shot(TrajectoryForm::kCga, "a"));
    EXPECT_EQ(Get("B.CT5"), Shot(TrajectoryForm::kCga, "b"));
    size_t files = 0;
    // The directory A.CT1 is not a regular file and does not count; a half-written file left
    // behind after a failure would.
    for (const auto& e : std::filesystem::directory_iterator(root)) files += e.is_regular_file();
    EXPECT_EQ(files, 2u + c.otherTargets + (c.written ? 1 : 0)) << "nothing else written";
    if (c.written) {
      // The b before the stamp is the note of B.CT5, which proves that key 2 took that file and
      // not A.CT3.
      EXPECT_NE(Get(c.written).find("b[Translated to B.ET1"), std::string::npos);
    }
  }
}

TEST_F(TrajconvTest, AFullTargetFormReplacesOnlyTheFileOfTheSourcesOwnNumber) {
  Start("VGA");
  // Not renumbered: key 1 chooses DATA.CT3, whose number is 3.
  PutSample("DATA.CT3", TrajectoryForm::kCga);
  // A directory under the wanted name keeps DATA.CT3 from becoming number 1, so its place in the
  // list (1) and its own number (3) differ; the file to replace must follow the latter.
  std::filesystem::create_directory(root + "/DATA.CT1");
  for (char c : std::string("123456789ABCDEF"))
    Put(std::string("DATA.ET") + c, Shot(TrajectoryForm::kEga, "old"));
  EXPECT_EQ(Run("1y"), 3);
  EXPECT_NE(dumps.Read("screens.txt").find("Translated DATA.CT3 WILL OVERWRITE DATA.ET3..."),
            std::string::npos);
  EXPECT_NE(Get("DATA.ET3").find("[Translated to DATA.ET3"), std::string::npos);
  // The digits leave out 3, the one file that was replaced; the other fourteen must be as they
  // were.
  for (char c : std::string("12456789ABCDEF"))
    EXPECT_EQ(Get(std::string("DATA.ET") + c), Shot(TrajectoryForm::kEga, "old")) << c;
}

}  // namespace
}  // namespace trajconv
