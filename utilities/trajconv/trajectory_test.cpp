/*
 * Checks the reading, writing, conversion and stamping of trajectories in memory, without a disk.
 * The tests start from Sample, change one point, a piece of the written text or the end of T5, and
 * compare the outcome with lines, faults or points worked out by hand. Several expectations rest
 * on Sample's exact values, such as the 2650 in N3 and the "MAX ORD" in T4, so a change there has
 * to be followed through the tests.
 */
#include "utilities/trajconv/trajectory.h"

#include <gtest/gtest.h>

#include "utilities/trajconv/basic_number.h"

namespace trajconv {
namespace {

// A trajectory as TIRAX saves it: range positions equally spaced, the height rising and falling.
Trajectory Sample(TrajectoryForm form) {
  Trajectory t;
  t.texts = {".308 WIN 168 GR HPBT", "IN", "YARDS", "MAX ORD 42.5 IN", "TEST LOAD"};
  for (int i = 0; i < 20; ++i) t.numbers[i] = static_cast<float>(i * 1.5 - 3);
  // Stands once in the written text, which lets the damage test find N3 by searching for it.
  t.numbers[2] = 2650;
  t.numbers[5] = 0.462f;
  int n = PointCount(form);
  for (int k = 0; k < n; ++k) {
    // Multiplying before dividing keeps the ranges exact: steps of 10 in the CGA form, of 5 in the
    // EGA form. The height is 0 at both ends and about 42.5 at 250.
    float x = 500.0f * k / (n - 1);
    t.points.push_back({x, x * (500 - x) / 1470.0f});
  }
  return t;
}

TEST(TrajectoryFileTest, LayoutOfTheLines) {
  Trajectory t = Sample(TrajectoryForm::kCga);
  t.points[1] = {12.346f, 35};
  std::string bytes = FormatTrajectory(t);
  std::vector<std::string> lines;
  // Collects what stands before each CR LF; a rest without one would be dropped.
  for (size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(bytes.substr(at, end - at));
  // Indices 0 to 7 are the header, 8 to 58 the points, 59 and 60 the texts T4 and T5.
  ASSERT_EQ(lines.size(), 8u + 51 + 2);
  EXPECT_EQ(lines[0], ".308 WIN 168 GR HPBT");
  EXPECT_EQ(lines[1], "-3 ");
  // N2 to N8 start 14 columns apart. A positive number has a blank in the place of its sign, so
  // 2650 begins one column after its zone does, and .462 is written without a leading zero.
  EXPECT_EQ(lines[2],
            "-1.5           2650          1.5           3             .462          "
            "6             7.5 ");
  // N13 is 12 * 1.5 - 3 = 15; T2 has no place for a sign and starts right at the second zone.
  EXPECT_EQ(lines[4], " 15           IN");
  EXPECT_EQ(lines[5], "YARDS");
  EXPECT_EQ(lines[8], "   0.00   0 ");
  // two blanks and 12.35, two more blanks, then the height in the general form
  EXPECT_EQ(lines[9], "  12.35   35 ");
  EXPECT_EQ(lines[58], " 500.00   0 ");
  EXPECT_EQ(lines[59], "MAX ORD 42.5 IN");
  EXPECT_EQ(lines[60], "TEST LOAD");
}

TEST(TrajectoryFileTest, WrittenFileReadsBack) {
  for (auto form : {TrajectoryForm::kCga, TrajectoryForm::kEga}) {
    Trajectory t = Sample(form);
    Trajectory back;
    TrajectoryFault fault;
    ASSERT_TRUE(ParseTrajectory(FormatTrajectory(t), form, back, fault)) << fault.what;
    EXPECT_EQ(back.texts, t.texts);
    EXPECT_EQ(back.numbers, t.numbers);
    ASSERT_EQ(back.points.size(), t.points.size());
    for (size_t k = 0; k < t.points.size(); ++k) {
      // Two decimals on file allow an error of up to half a hundredth.
      EXPECT_NEAR(back.points[k].range, t.points[k].range, 0.005) << k;
      EXPECT_NEAR(back.points[k].height, t.points[k].height, 1e-4) << k;
    }
    // Reading what was written and writing it again changes nothing.
    EXPECT_EQ(FormatTrajectory(back), FormatTrajectory(t));
  }
}

TEST(TrajectoryConversionTest, CgaToEgaInsertsMidpoints) {
  Trajectory cga = Sample(TrajectoryForm::kCga);
  Trajectory ega = ConvertTrajectory(cga, TrajectoryForm::kCga);
  ASSERT_EQ(ega.points.size(), 101u);
  for (int j = 0; j < 101; ++j) {
    // Even indices hold the source's multiples of 10, odd ones the means: index 3 is (10 + 20) / 2
    // = 15.
    EXPECT_EQ(ega.points[j].range, 5.0f * j) << j;
    if (j % 2 == 0) {
      EXPECT_EQ(ega.points[j], cga.points[j / 2]) << j;
    } else {
      // The test adds in single precision and the code in double, yet both round the same sum once
      // to a single and halving is exact, so equality can be asked for.
      EXPECT_EQ(ega.points[j].height, (ega.points[j - 1].height + ega.points[j + 1].height) / 2)
          << j;
    }
  }
  EXPECT_EQ(ega.texts, cga.texts);
  EXPECT_EQ(ega.numbers, cga.numbers);
}

// Odd when counted from 1, as the points 1, 3, ... 101; these are the even indices 0 to 100.
TEST(TrajectoryConversionTest, EgaToCgaKeepsTheOddPoints) {
  Trajectory ega = Sample(TrajectoryForm::kEga);
  Trajectory cga = ConvertTrajectory(ega, TrajectoryForm::kEga);
  ASSERT_EQ(cga.points.size(), 51u);
  for (int k = 0; k < 51; ++k) EXPECT_EQ(cga.points[k], ega.points[2 * k]) << k;
}

// 3e38 + 3e38 is beyond the largest single, about 3.4e38, and would give infinity if added as
// float. Index 1 is the midpoint of the two changed points.
TEST(TrajectoryConversionTest, MidpointsOfHugeValuesDoNotOverflow) {
  Trajectory cga = Sample(TrajectoryForm::kCga);
  cga.points[0].height = 3e38f;
  cga.points[1].height = 3e38f;
  Trajectory ega = ConvertTrajectory(cga, TrajectoryForm::kCga);
  EXPECT_EQ(ega.points[1].height, 3e38f);
}

TEST(TrajectoryFileTest, DamagedFilesNameTheirFault) {
  const std::string good = FormatTrajectory(Sample(TrajectoryForm::kCga));
  struct Case {
    const char* name;
    std::string bytes;
    TrajectoryForm form;
    // 0 leaves the line unchecked, for the cut whose place depends on the length of the whole
    // text.
    int line;
    const char* what;
  };
  std::string textInNumber = good;
  textInNumber.replace(good.find("2650"), 4, "ABC");
  std::string fewerPoints = good;
  size_t last = fewerPoints.find("MAX ORD");
  // The search starts at last - 3 to pass over the CR LF at last - 2, which ends the last point
  // line, and finds the one before it; 2 further on that line begins.
  size_t cut = fewerPoints.rfind("\r\n", last - 3) + 2;
  fewerPoints.erase(cut, last - cut);  // drops the last point line
  const Case cases[] = {
      {"empty", "", TrajectoryForm::kCga, 1, "the file ends too soon"},
      {"cut short", good.substr(0, good.size() / 2), TrajectoryForm::kCga, 0,
       "the file ends too soon"},
      {"missing last line", good.substr(0, good.find("TEST LOAD")), TrajectoryForm::kCga, 61,
       "the file ends too soon"},
      {"text in a number", textInNumber, TrajectoryForm::kCga, 3,
       "text where a number belongs (\"ABC\")"},
      {"fewer points", fewerPoints, TrajectoryForm::kCga, 59,
       "text where a number belongs (\"MAX\")"},
      {"CGA file read as EGA", good, TrajectoryForm::kEga, 60,
       "text where a number belongs (\"MAX\")"},
  };
  for (const auto& c : cases) {
    Trajectory t;
    TrajectoryFault fault;
    EXPECT_FALSE(ParseTrajectory(c.bytes, c.form, t, fault)) << c.name;
    EXPECT_EQ(fault.what, c.what) << c.name;
    if (c.line) {
      EXPECT_EQ(fault.line, c.line) << c.name;
    }
  }
}

// The first 30 bytes of the good file hold T1 and N1 complete. In the NOTES case the empty second
// line decides, and the 5 below it is not considered. The two one-line texts differ only in whole,
// which turns the answer round.
TEST(TrajectoryFileTest, ATrajectoryBeginsWithATextLineAndANumberLine) {
  const std::string good = FormatTrajectory(Sample(TrajectoryForm::kCga));
  const struct {
    std::string head;
    bool whole;
    bool expected;
  } cases[] = {
      {good, true, true},
      {good.substr(0, 30), false, true},
      {".308 WIN\n  2650  \n", true, true},
      {"Range day, 12 May\r\nBring the chronograph\r\n", true, false},
      {"NOTES\r\n\r\n 5\r\n", true, false},
      {"only one line", true, false},
      {"only one line, cut", false, true},
      {"", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BeginsLikeTrajectory(c.head, c.whole), c.expected) << testing::PrintToString(c.head);
}

TEST(TrajectoryStampTest, StampAndASecondTranslation) {
  // Month, day, hour, minute and second have one digit each, to show the zero put in front.
  platform::DateTime when{2026, 3, 7, 9, 5, 2};
  EXPECT_EQ(TranslationStamp("DATA.ET4", when), "[Translated to DATA.ET4: 03-07-2026/09:05:02]");
  Trajectory t = Sample(TrajectoryForm::kCga);
  t.texts[4] += TranslationStamp("DATA.ET4", when);
  Trajectory ega = ConvertTrajectory(t, TrajectoryForm::kCga);
  // A second stamp goes behind the first, so T5 grows with each translation. Only the stamp is
  // imitated here: the record stays in the EGA form and is read back as such.
  ega.texts[4] += TranslationStamp("DATA.CT2", {2026, 3, 8, 10, 0, 0});
  Trajectory back;
  TrajectoryFault fault;
  ASSERT_TRUE(ParseTrajectory(FormatTrajectory(ega), TrajectoryForm::kEga, back, fault));
  EXPECT_EQ(back.texts[4],
            "TEST LOAD[Translated to DATA.ET4: 03-07-2026/09:05:02]"
            "[Translated to DATA.CT2: 03-08-2026/10:00:00]");
}

}  // namespace
}  // namespace trajconv
