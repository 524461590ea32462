/*
 * Runs the translation and renumbering of files against a fake machine whose drive C lies in a
 * directory of the host. Put and Get reach that directory through host streams, while the code
 * under test goes through dos(), so what a test prepares and checks does not depend on the file
 * layer being tested. Most tests end by comparing contents and the list from Files(), which would
 * also show a leftover work file. Failures of the disk are brought about with InjectFaults.
 */
#include "utilities/trajconv/trajectory_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/fake/fake_machine.h"
#include "utilities/trajconv/sample_trajectory.h"

namespace trajconv {
namespace {

class TrajectoryFilesTest : public ::testing::Test {
 protected:
  TrajectoryFilesTest() : root(pc.MapTempDrive('C')) {}

  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the next call. Binary mode keeps CR LF as given, and an existing file is replaced.
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(root + "/" + name, std::ios::binary) << bytes;
  }
  // A missing file gives an empty string, just as an empty one does; Has tells the two apart.
  std::string Get(const std::string& name) {
    std::ifstream in(root + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // A trajectory told apart from the others by its note (T5).
  static std::string Shot(const std::string& note) {
    SampleShot shot;
    shot.note = note;
    return FormatTrajectory(SampleTrajectory(TrajectoryForm::kCga, shot));
  }
  bool Has(const std::string& name) { return std::ifstream(root + "/" + name).good(); }
  // Every file on the drive, to see that nothing was left behind.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    platform::DosDirEntry e;
    // Any code other than 0 ends the list. The names come in the order of the search, and the
    // tests compare them in that order.
    for (int code = dos().FindFirst("*.*", 0, &e); code == 0; code = dos().FindNext(&e))
      names.push_back(e.name);
    return names;
  }
  platform::DosFs& dos() { return pc.machine.dos; }

  // Must stay declared before root: members are initialized in the order of declaration, and
  // root's initializer calls pc.
  platform::fake::FakeMachine pc;
  std::string root;
  const platform::DateTime when{2026, 12, 20, 14, 30, 5};
};

TEST_F(TrajectoryFilesTest, TranslatesWithTheStamp) {
  Put("DATA.CT3", FormatTrajectory(SampleTrajectory(TrajectoryForm::kCga)));
  FileFailure failure;
  ASSERT_EQ(
      TranslateFile(dos(), "DATA.CT3", "DATA.ET4", TrajectoryForm::kCga, when, false, &failure), 0);
  // The source as read from its file, with its numbers as written there.
  Trajectory source;
  TrajectoryFault fault;
  ASSERT_TRUE(ParseTrajectory(Get("DATA.CT3"), TrajectoryForm::kCga, source, fault));
  // Built from the source read back, not from the sample in memory, because writing rounds each
  // range to two decimals and the midpoints must come from the rounded values.
  Trajectory expected = ConvertTrajectory(source, TrajectoryForm::kCga);
  expected.texts[4] += "[Translated to DATA.ET4: 12-20-2026/14:30:05]";
  EXPECT_EQ(Get("DATA.ET4"), FormatTrajectory(expected));
  EXPECT_EQ(Files(), (std::vector<std::string>{"DATA.CT3", "DATA.ET4"}));
}

// TranslateFile asks for TRAJCV.$$$ as its work name. With that name taken, the translation must
// still succeed and leave the other file's bytes alone.
TEST_F(TrajectoryFilesTest, AFileBearingTheWorkNameIsLeftAlone) {
  Put("DATA.CT1", FormatTrajectory(SampleTrajectory(TrajectoryForm::kCga)));
  Put("TRAJCV.$$$", "the user's own");
  FileFailure failure;
  ASSERT_EQ(
      TranslateFile(dos(), "DATA.CT1", "DATA.ET1", TrajectoryForm::kCga, when, false, &failure), 0);
  EXPECT_EQ(Get("TRAJCV.$$$"), "the user's own");
  EXPECT_EQ(Files(), (std::vector<std::string>{"DATA.CT1", "DATA.ET1", "TRAJCV.$$$"}));
}

// The parse fails before a work file is created, so neither an existing target nor a new one may
// be touched. Both situations are tried, since the first alone would not show a target being
// created.
TEST_F(TrajectoryFilesTest, ADamagedSourceProducesNoTarget) {
  std::string bytes = FormatTrajectory(SampleTrajectory(TrajectoryForm::kCga));
  Put("CUT.CT1", bytes.substr(0, bytes.size() / 2));
  Put("OLD.ET1", "the target that was there");
  FileFailure failure;
  EXPECT_EQ(TranslateFile(dos(), "CUT.CT1", "OLD.ET1", TrajectoryForm::kCga, when, false, &failure),
            -1);
  EXPECT_EQ(failure.file, "CUT.CT1");
  EXPECT_EQ(failure.fault.what, "the file ends too soon");
  EXPECT_EQ(Get("OLD.ET1"), "the target that was there");
  EXPECT_EQ(Files(), (std::vector<std::string>{"CUT.CT1", "OLD.ET1"}));

  EXPECT_EQ(TranslateFile(dos(), "CUT.CT1", "NEW.ET2", TrajectoryForm::kCga, when, false, &failure),
            -1);
  EXPECT_FALSE(Has("NEW.ET2"));
}

// The reading flag tells a source that could not be opened from a failed target; both report a
// file layer code.
TEST_F(TrajectoryFilesTest, AMissingSourceIsReported) {
  FileFailure failure;
  EXPECT_EQ(
      TranslateFile(dos(), "NONE.CT1", "NONE.ET1", TrajectoryForm::kCga, when, false, &failure),
      platform::kDosFileNotFound);
  EXPECT_EQ(failure.file, "NONE.CT1");
  EXPECT_TRUE(failure.reading);
}

// Each fault strikes after the source has been read, while the new file is created, written or
// renamed, so the failure names the target and not the source. With replace true, the old target
// is at stake in each case.
TEST_F(TrajectoryFilesTest, AFailedWriteLeavesTheOldTargetInPlace) {
  const std::string source = FormatTrajectory(SampleTrajectory(TrajectoryForm::kEga));
  struct Case {
    const char* name;
    platform::DriveFaults faults;
    int code;
  };
  platform::DriveFaults full, protectedDisk, noRename;
  full.fullAfterBytes = 1000;
  protectedDisk.writeProtected = true;
  noRename.failRename = true;
  for (const Case& c : {Case{"disk full", full, platform::kDosDiskWrite},
                        Case{"write-protected", protectedDisk, platform::kDosWriteProtected},
                        Case{"rename fails", noRename, platform::kDosAccessDenied}}) {
    SCOPED_TRACE(c.name);
    // Both files are put afresh in each round, so that one case cannot pass or fail by what the
    // one before it left.
    Put("SHOT.ET1", source);
    Put("SHOT.CT1", "the good old target");
    dos().InjectFaults('C', c.faults);
    FileFailure failure;
    EXPECT_EQ(
        TranslateFile(dos(), "SHOT.ET1", "SHOT.CT1", TrajectoryForm::kEga, when, true, &failure),
        c.code);
    EXPECT_EQ(failure.file, "SHOT.CT1");
    // The faults are lifted before the checks, as Files() goes through the same file layer.
    dos().InjectFaults('C', {});
    EXPECT_EQ(Get("SHOT.CT1"), "the good old target");
    EXPECT_EQ(Files(), (std::vector<std::string>{"SHOT.CT1", "SHOT.ET1"}));
  }
}

TEST_F(TrajectoryFilesTest, ReplacesAnExistingTargetWhenAllGoesWell) {
  Put("SHOT.ET1", FormatTrajectory(SampleTrajectory(TrajectoryForm::kEga)));
  Put("SHOT.CT1", "the old target");
  FileFailure failure;
  // Not asked to replace, it keeps the file that is there.
  EXPECT_EQ(
      TranslateFile(dos(), "SHOT.ET1", "SHOT.CT1", TrajectoryForm::kEga, when, false, &failure),
      platform::kDosAccessDenied);
  // The refusal comes from the rename at the very end, after a complete work file was written; the
  // list at the end of the test shows that this file is gone too.
  EXPECT_EQ(Get("SHOT.CT1"), "the old target");
  ASSERT_EQ(
      TranslateFile(dos(), "SHOT.ET1", "SHOT.CT1", TrajectoryForm::kEga, when, true, &failure), 0);
  Trajectory written;
  TrajectoryFault fault;
  // Reading it as the CGA form already demands 51 points and nothing after T5, so a mere remainder
  // of the old target would fail here.
  ASSERT_TRUE(ParseTrajectory(Get("SHOT.CT1"), TrajectoryForm::kCga, written, fault));
  EXPECT_EQ(written.points.size(), 51u);
  EXPECT_EQ(Files(), (std::vector<std::string>{"SHOT.CT1", "SHOT.ET1"}));
}

TEST_F(TrajectoryFilesTest, RenumberingKeepsEveryFilesContents) {
  Put("A.CT1", Shot("one"));
  Put("A.CT2", Shot("two"));
  Put("A.CT5", Shot("five"));
  Put("B.CT1", Shot("b one"));
  // "*.CT*" finds this name, but L is no hexadecimal digit, so it gets no number and keeps its
  // name.
  Put("SETUP.CTL", "setup");
  FileFailure failure;
  FormFiles files;
  ASSERT_EQ(
      RenumberTrajectoryFiles(dos(), TrajectoryForm::kCga,
                              FindTrajectoryFiles(dos(), TrajectoryForm::kCga), &files, &failure),
      0);
  EXPECT_EQ(files.listed, (std::vector<std::string>{"A.CT1", "B.CT2", "A.CT3", "A.CT4"}));
  // Sorted by extension: A.CT1, B.CT1, A.CT2, A.CT5 become numbers 1 to 4.
  EXPECT_EQ(Get("A.CT1"), Shot("one"));
  EXPECT_EQ(Get("B.CT2"), Shot("b one"));
  EXPECT_EQ(Get("A.CT3"), Shot("two"));
  EXPECT_EQ(Get("A.CT4"), Shot("five"));
  EXPECT_EQ(Get("SETUP.CTL"), "setup");
  // Four trajectories and SETUP.CTL: no rename has overwritten another file.
  EXPECT_EQ(Files().size(), 5u);
}

TEST_F(TrajectoryFilesTest, AFailedRenameIsReportedAndLosesNothing) {
  Put("A.CT3", "three");
  platform::DriveFaults faults;
  faults.failRename = true;
  dos().InjectFaults('C', faults);
  FileFailure failure;
  FormFiles files;
  EXPECT_EQ(RenumberTrajectoryFiles(dos(), TrajectoryForm::kCga, {"A.CT3"}, &files, &failure),
            platform::kDosAccessDenied);
  EXPECT_EQ(failure.file, "A.CT3");
  EXPECT_EQ(failure.other, "A.CT1");
  EXPECT_EQ(Get("A.CT3"), "three");
}

}  // namespace
}  // namespace trajconv
