#include "utilities/trajconv/renumber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace trajconv {
namespace {

// Carries the plan out on a set of names, failing where a rename would meet an existing name.
std::set<std::string> Apply(std::vector<std::string> names, const std::vector<Rename>& plan) {
  std::set<std::string> files(names.begin(), names.end());
  for (const auto& r : plan) {
    EXPECT_TRUE(files.count(r.from)) << r.from;
    EXPECT_FALSE(files.count(r.to)) << r.from << " onto existing " << r.to;
    files.erase(r.from);
    files.insert(r.to);
  }
  return files;
}

TEST(RenumberTest, GapsClose) {
  std::vector<std::string> names = {"SHOT.CT5", "SHOT.CT1", "SHOT.CT2"};
  auto plan = PlanRenumbering(names, "CT");
  EXPECT_EQ(plan, (std::vector<Rename>{{"SHOT.CT5", "SHOT.CT3"}}));
  EXPECT_EQ(Apply(names, plan), (std::set<std::string>{"SHOT.CT1", "SHOT.CT2", "SHOT.CT3"}));
}

TEST(RenumberTest, ElevenFilesTakeOneToNineThenAAndB) {
  std::vector<std::string> names;
  // Numbered with gaps and beyond F, in reverse directory order.
  const char* numbers = "13579BDFGHK";
  for (const char* c = numbers; *c; ++c) names.push_back(std::string("T.ET") + *c);
  std::reverse(names.begin(), names.end());
  auto files = Apply(names, PlanRenumbering(names, "ET"));
  std::set<std::string> expected;
  for (char c : std::string("123456789AB")) expected.insert(std::string("T.ET") + c);
  EXPECT_EQ(files, expected);
}

TEST(RenumberTest, NumbersFollowTheExtensionsNotTheNames) {
  std::vector<std::string> names = {"B.CT7", "A.CT9", "C.CT3"};
  EXPECT_EQ(Apply(names, PlanRenumbering(names, "CT")),
            (std::set<std::string>{"C.CT1", "B.CT2", "A.CT3"}));
}

TEST(RenumberTest, ANewNameThatExistsWaitsAndNothingIsLost) {
  // Two files share a number: B.CT1 must become B.CT2, which is there until it moves to B.CT3.
  std::vector<std::string> names = {"A.CT1", "B.CT1", "B.CT2"};
  auto plan = PlanRenumbering(names, "CT");
  EXPECT_EQ(plan, (std::vector<Rename>{{"B.CT2", "B.CT3"}, {"B.CT1", "B.CT2"}}));
  EXPECT_EQ(Apply(names, plan), (std::set<std::string>{"A.CT1", "B.CT2", "B.CT3"}));
}

TEST(RenumberTest, NoNumberBeyondOneHexDigit) {
  std::vector<std::string> names;
  for (char c : std::string("123456789ABCDEF")) names.push_back(std::string("A.CT") + c);
  names.push_back("B.CT1");
  names.push_back("C.CTZ");
  auto plan = PlanRenumbering(names, "CT");
  for (const auto& r : plan) {
    EXPECT_EQ(r.to.size(), r.from.size()) << r.to;
    EXPECT_NE(r.to.back(), '0') << r.to;
  }
  auto files = Apply(names, plan);
  // Seventeen files in, seventeen out, all still one-digit names.
  EXPECT_EQ(files.size(), names.size());
  EXPECT_TRUE(files.count("C.CTZ"));
}

TEST(RenumberTest, ExtensionsShorterThanThreeAndOtherLastCharacters) {
  std::vector<std::string> names = {"X.CTZ", "Y.CT"};
  EXPECT_EQ(Apply(names, PlanRenumbering(names, "CT")), (std::set<std::string>{"Y.CT1", "X.CT2"}));
}

TEST(RenumberTest, ExchangeSortKeepsEqualKeysInOrder) {
  std::vector<std::string> names = {"B.CT2", "A.CT1", "C.CT2", "D.CT1"};
  ExchangeSort(names, LastCharacter);
  EXPECT_EQ(names, (std::vector<std::string>{"A.CT1", "D.CT1", "B.CT2", "C.CT2"}));
}

}  // namespace
}  // namespace trajconv
