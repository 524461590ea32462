/*
 * Checks what PlanRenumbering decides for small sets of names, and the name matching and sorting
 * beneath it. Some tests compare the plan itself, so the order of the renames counts; others run
 * it through Apply and look only at the resulting set of names.
 */
#include "utilities/trajconv/renumber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "utilities/common/renaming_check.h"

namespace trajconv {
namespace {

std::set<std::string> Apply(const std::vector<std::string>& names,
                            const std::vector<Rename>& plan) {
  return utilities::ApplyRenames({names.begin(), names.end()}, plan);
}

TEST(RenumberTest, GapsClose) {
  std::vector<std::string> names = {"SHOT.CT5", "SHOT.CT1", "SHOT.CT2"};
  auto plan = PlanRenumbering(names, "CT").renames;
  // CT1 and CT2 already have their places and need no rename.
  EXPECT_EQ(plan, (std::vector<Rename>{{"SHOT.CT5", "SHOT.CT3"}}));
  EXPECT_EQ(Apply(names, plan), (std::set<std::string>{"SHOT.CT1", "SHOT.CT2", "SHOT.CT3"}));
}

TEST(RenumberTest, ElevenFilesTakeOneToNineThenAAndB) {
  std::vector<std::string> names;
  // Numbered with gaps, 0 and none, in reverse directory order.
  const char* numbers = "13579BDEF0";
  for (const char* c = numbers; *c; ++c) names.push_back(std::string("T.ET") + *c);
  names.push_back("T.ET");
  std::reverse(names.begin(), names.end());
  // T.ET sorts first, its key .ET starting with a full stop, then 0, 1, 3 and so on: T.ET becomes
  // 1, T.ET0 becomes 2, and T.ETF, the eleventh, B.
  auto files = Apply(names, PlanRenumbering(names, "ET").renames);
  std::set<std::string> expected;
  for (char c : std::string("123456789AB")) expected.insert(std::string("T.ET") + c);
  EXPECT_EQ(files, expected);
}

TEST(RenumberTest, NumbersFollowTheExtensionsNotTheNames) {
  std::vector<std::string> names = {"B.CT7", "A.CT9", "C.CT3"};
  EXPECT_EQ(Apply(names, PlanRenumbering(names, "CT").renames),
            (std::set<std::string>{"C.CT1", "B.CT2", "A.CT3"}));
}

TEST(RenumberTest, ANewNameThatExistsWaitsAndNothingIsLost) {
  // Two files share a number: B.CT1 must become B.CT2, which is there until it moves to B.CT3.
  std::vector<std::string> names = {"A.CT1", "B.CT1", "B.CT2"};
  auto plan = PlanRenumbering(names, "CT").renames;
  // Equal keys keep their order, so A.CT1 takes 1, B.CT1 takes 2 and B.CT2 takes 3; the last must
  // go first to free its name.
  EXPECT_EQ(plan, (std::vector<Rename>{{"B.CT2", "B.CT3"}, {"B.CT1", "B.CT2"}}));
  EXPECT_EQ(Apply(names, plan), (std::set<std::string>{"A.CT1", "B.CT2", "B.CT3"}));
}

TEST(RenumberTest, PastFifteenFilesNothingIsRenamedAndEachNumberListedOnce) {
  std::vector<std::string> names;
  for (char c : std::string("123456789ABCDEF")) names.push_back(std::string("A.CT") + c);
  // Placed right behind A.CT4, so that A.CT4 stays the first file with number 4.
  names.insert(names.begin() + 4, "B.CT4");
  names.push_back("B.CT2");
  names.push_back("C.CT");
  FormFiles files = PlanRenumbering(names, "CT");
  EXPECT_TRUE(files.renames.empty());
  std::vector<std::string> expected;
  for (char c : std::string("123456789ABCDEF")) expected.push_back(std::string("A.CT") + c);
  EXPECT_EQ(files.listed, expected);
  // 18 files less the 15 listed: B.CT4 and B.CT2 repeat a number and C.CT has none.
  EXPECT_EQ(files.leftOut, 3);
}

TEST(RenumberTest, ANameWithoutANumberIsNumberedFirst) {
  std::vector<std::string> names = {"X.CT5", "Y.CT"};
  EXPECT_EQ(Apply(names, PlanRenumbering(names, "CT").renames),
            (std::set<std::string>{"Y.CT1", "X.CT2"}));
}

TEST(RenumberTest, OnlyTheFormsLettersAndOneHexDigitMakeATrajectoryName) {
  for (const char* name : {"SHOT.CT", "SHOT.CT1", "SHOT.CTF", "SHOT.CT0", "A.CT9"})
    EXPECT_TRUE(IsTrajectoryName(name, "CT")) << name;
  // These fail on a last letter that is no hexadecimal digit, an extension too long or too short,
  // other letters, or no dot at all.
  for (const char* name :
       {"SETUP.CTL", "PLAN.CT12", "SHOT.ET1", "SHOT.C", "CT1", "SHOT.CTG", "NOTES.ETC", "SHOT.XCT"})
    EXPECT_FALSE(IsTrajectoryName(name, "CT")) << name;
}

TEST(RenumberTest, ExchangeSortKeepsEqualKeysInOrder) {
  std::vector<std::string> names = {"B.CT2", "A.CT1", "C.CT2", "D.CT1"};
  ExchangeSort(names, LastCharacter);
  EXPECT_EQ(names, (std::vector<std::string>{"A.CT1", "D.CT1", "B.CT2", "C.CT2"}));
}

}  // namespace
}  // namespace trajconv
