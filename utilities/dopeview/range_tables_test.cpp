/*
 * Checks the naming rules, the line tests and the splitter on plain strings, without files. The
 * splitter cases matter most to the rest of the program, because the start positions it reports
 * become the places that pages are later read from.
 */
#include "utilities/dopeview/range_tables.h"

#include <gtest/gtest.h>

#include <tuple>

namespace dopeview {
namespace {

TEST(RangeTables, OnlyROneOrTwoDigitsIsATable) {
  // B.R00 has to pass, as a table may carry 00 for a while during renumbering.
  for (const char* name : {"A.R01", "TABLE.R99", "X.R5", "LONGNAME.R42", "B.R00"})
    EXPECT_TRUE(IsRangeTableName(name)) << name;
  for (const char* name :
       {"REPORT.RTF", "ANALYSIS.R", "NOTES.RAW", "A.R1X", "A.R123", "README", "A.RR1", "A.X01"})
    EXPECT_FALSE(IsRangeTableName(name)) << name;
}

TEST(RangeTables, SortsByTheLastThreeCharactersWithOneDigitFirst) {
  // The keys compared are R03, R10, R01, .R5 and R02; the dot has a lower code than R, so ONE.R5
  // comes first.
  std::vector<std::string> names = {"ZED.R03", "ALPHA.R10", "MID.R01", "ONE.R5", "BETA.R02"};
  SortRangeTables(names);
  EXPECT_EQ(names,
            (std::vector<std::string>{"ONE.R5", "MID.R01", "BETA.R02", "ZED.R03", "ALPHA.R10"}));
}

TEST(RangeTables, NumbersAndNames) {
  EXPECT_EQ(CurrentTableNumber("A.R07"), 7);
  EXPECT_EQ(CurrentTableNumber("A.R42"), 42);
  EXPECT_EQ(CurrentTableNumber("A.R5"), 0) << "R5 is not a number";
  EXPECT_EQ(NumberedTableName("SMALL.R03", 2), "SMALL.R02");
  EXPECT_EQ(NumberedTableName("X.R5", 1), "X.R01");
  EXPECT_EQ(NumberedTableName("X.R5", 12), "X.R12");
  EXPECT_EQ(TwoDigits(5), "05");
  EXPECT_EQ(TwoDigits(60), "60");
}

TEST(RangeTables, LayoutLinesAndDataLines) {
  for (const char* line : {"", "\f", "  Range   Velocity", "Flght Time", "------", ">>> note",
                           "Zero = 100 yd", "End of table"})
    EXPECT_TRUE(IsLayoutLine(line)) << line;
  // Near misses of the markers: small letters, four dashes instead of five, two arrows instead of
  // three. A single blank is data too, because only a line without characters counts as empty.
  for (const char* line :
       {" ", "   100   2650   0.0", "  range 200", "----", ">> x", "end", "  300 [ 2100 ]"})
    EXPECT_FALSE(IsLayoutLine(line)) << line;
  EXPECT_TRUE(IsMarkedLine("  300 [ 2100 ]"));
  EXPECT_FALSE(IsMarkedLine("  300   2100 ]"));
}

TEST(RangeTables, SplitterFindsWhereEveryLineStartsAndEndsWhateverThePieces) {
  const std::string text = "ab\r\ncd\r\n\r\nef\rgh\nlast";
  // CR LF takes two positions but ends one line: "ab" ends at 2 and "cd" starts at 4. The lone CR
  // at 12 and the lone LF at 15 take one each, and "last" ends at 20, the length of the text.
  const std::vector<std::tuple<int64_t, int64_t, std::string>> want = {
      {0, 2, "ab"}, {4, 6, "cd"}, {8, 8, ""}, {10, 12, "ef"}, {13, 15, "gh"}, {16, 20, "last"}};
  // Pieces of 1 and 3 part the first CR from its LF, which must not yield an extra empty line.
  for (size_t piece : {1u, 2u, 3u, 5u, 100u}) {
    LineSplitter s;
    std::vector<std::tuple<int64_t, int64_t, std::string>> got;
    auto on = [&](int64_t start, int64_t end, std::string_view line) {
      got.emplace_back(start, end, line);
    };
    for (size_t i = 0; i < text.size(); i += piece)
      s.Feed(std::string_view(text).substr(i, piece), on);
    s.Finish(on);
    EXPECT_EQ(got, want) << "pieces of " << piece;
  }
}

TEST(RangeTables, SplitterStopsAtCtrlZAndAddsNoEmptyLastLine) {
  LineSplitter s;
  std::vector<std::string> got;
  auto on = [&](int64_t, int64_t, std::string_view line) { got.emplace_back(line); };
  s.Feed("one\r\ntwo\r\n\x1agarbage\r\n", on);
  // Nothing has started after the last line end, so Finish adds no third line.
  s.Finish(on);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(s.Ended());
}

}  // namespace
}  // namespace dopeview
