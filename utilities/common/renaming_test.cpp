/*
 * Tests the two halves of a renumbering apart from each other. Plans from OrderRenames are carried
 * out on a plain set of names by ApplyRenames, which fails on any rename that meets a taken name.
 * CarryOutRenames then runs short plans on a real temporary directory behind the fake machine.
 */
#include "utilities/common/renaming.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_machine.h"
#include "utilities/common/renaming_check.h"

namespace utilities {
namespace {

std::string Aside(const std::string& from) {
  // X.1 gives X.TMP. Files with the same stem share this name, so the two-cycle case uses
  // different stems.
  return from.substr(0, from.find('.')) + ".TMP";
}

TEST(OrderRenamesTest, EveryRenameWaitsUntilItsNameIsFree) {
  const struct {
    const char* name;
    std::set<std::string> present;
    std::vector<Rename> wanted;
    std::set<std::string> after;
    // A move to a temporary name counts as a step: a cycle of three takes 3 + 1, two swaps take 2
    // * (2 + 1) = 6.
    size_t steps;
  } cases[] = {
      {"a chain",
       {"X.1", "X.2", "X.3"},
       {{"X.1", "X.2"}, {"X.2", "X.3"}, {"X.3", "X.4"}},
       {"X.2", "X.3", "X.4"},
       3},
      {"a cycle steps aside once",
       {"X.1", "X.2", "X.3"},
       {{"X.1", "X.2"}, {"X.2", "X.3"}, {"X.3", "X.1"}},
       {"X.1", "X.2", "X.3"},
       4},
      {"a swap and a chain into it",
       {"A.1", "A.2", "B.1"},
       {{"A.1", "A.2"}, {"A.2", "A.1"}, {"B.1", "B.2"}},
       {"A.1", "A.2", "B.2"},
       4},
      {"a file that never moves keeps its name and so does the one waiting on it",
       {"X.1", "X.2", "Y.1"},
       {{"X.1", "X.2"}, {"Y.1", "Y.2"}},
       {"X.1", "X.2", "Y.2"},
       1},
      {"two cycles each step aside once",
       {"A.1", "A.2", "B.1", "B.2"},
       {{"A.1", "A.2"}, {"A.2", "A.1"}, {"B.1", "B.2"}, {"B.2", "B.1"}},
       {"A.1", "A.2", "B.1", "B.2"},
       6},
      {"no change is no rename", {"X.1"}, {{"X.1", "X.1"}}, {"X.1"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto plan = OrderRenames(c.wanted, c.present, Aside);
    EXPECT_EQ(plan.size(), c.steps);
    EXPECT_EQ(ApplyRenames(c.present, plan), c.after);
  }
}

TEST(OrderRenamesTest, ACycleWithoutAFreeNameStaysAsItIs) {
  // X.TMP is the name Aside gives for X.1, so the swap cannot start.
  const std::set<std::string> present = {"X.1", "X.2", "X.TMP"};
  const std::vector<Rename> wanted = {{"X.1", "X.2"}, {"X.2", "X.1"}};
  EXPECT_TRUE(OrderRenames(wanted, present, Aside).empty());
  EXPECT_TRUE(OrderRenames(wanted, present, [](const std::string&) { return ""; }).empty());
}

TEST(CarryOutRenamesTest, NamesFollowTheirFilesAndAFailureStops) {
  platform::fake::FakeMachine pc;
  const std::string root = pc.MapTempDrive('C');
  platform::DosFs& dos = pc.machine.dos;
  for (const char* name : {"A.1", "A.2"}) {
    int handle = -1;
    ASSERT_EQ(dos.Create(name, &handle), 0);
    size_t done = 0;
    ASSERT_EQ(dos.Write(handle, name, 3, &done), 0);
    ASSERT_EQ(dos.Close(handle), 0);
  }
  std::vector<std::string> names = {"A.1", "A.2"};
  RenameFailure failure;
  // A.2 has to leave first, or A.1 would meet its name. Entries keep their places in names.
  const std::vector<Rename> plan = {{"A.2", "A.3"}, {"A.1", "A.2"}};
  ASSERT_EQ(CarryOutRenames(dos, plan, names, &failure), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"A.2", "A.3"}));

  // A rename onto a file that is there fails; those before it stay made.
  names = {"A.2", "A.3"};
  // The first rename puts a file at A.4, which the second then meets.
  EXPECT_EQ(CarryOutRenames(dos, {{"A.3", "A.4"}, {"A.2", "A.4"}}, names, &failure),
            platform::kDosAccessDenied);
  EXPECT_EQ(failure.from, "A.2");
  EXPECT_EQ(failure.to, "A.4");
  EXPECT_EQ(names, (std::vector<std::string>{"A.2", "A.4"}));
  uint8_t attributes = 0;
  EXPECT_EQ(dos.GetAttributes("A.2", &attributes), 0);
  EXPECT_EQ(dos.GetAttributes("A.4", &attributes), 0);
}

}  // namespace
}  // namespace utilities
