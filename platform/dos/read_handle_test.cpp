#include "platform/dos/read_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/fake/temp_drive.h"

namespace platform {
namespace {

using fake::TempDir;

class ReadHandleTest : public ::testing::Test {
 protected:
  ReadHandleTest() {
    c.Write("A.TXT", "alpha");
    c.Write("B.TXT", "bravo");
    dos.MapDrive('C', c.path());
    EXPECT_EQ(dos.SelectDrive(3), kDosOk);
  }

  // The first count bytes read through handle, or the failure's code in brackets.
  std::string ReadFrom(int handle, size_t count = 5) {
    std::string text(count, '\0');
    size_t done = 0;
    if (DosCode e = dos.Read(handle, text.data(), count, &done))
      return "[" + std::to_string(e) + "]";
    text.resize(done);
    return text;
  }

  TempDir c{"read"};
  DosFs dos;
};

// More handles than DOS has are opened one after another: only handles that close themselves
// leave room for the next.
TEST_F(ReadHandleTest, AHandleClosesWhenItGoes) {
  int last = -1;
  for (int round = 0; round < 3 * DosFs::kMaxHandles; ++round) {
    ReadHandle in(dos);
    ASSERT_EQ(in.Open("A.TXT"), kDosOk) << round;
    last = in.get();
  }
  EXPECT_EQ(ReadFrom(last), "[103]");  // not open
}

TEST_F(ReadHandleTest, OpeningAgainClosesWhatItHeld) {
  ReadHandle in(dos);
  for (int round = 0; round < 3 * DosFs::kMaxHandles; ++round)
    ASSERT_EQ(in.Open(round % 2 ? "B.TXT" : "A.TXT"), kDosOk) << round;
  EXPECT_EQ(ReadFrom(in.get()), "bravo");
}

TEST_F(ReadHandleTest, AFailedOpenLeavesNothingOpen) {
  ReadHandle in(dos);
  ASSERT_EQ(in.Open("A.TXT"), kDosOk);
  const int before = in.get();
  EXPECT_EQ(in.Open("MISSING.TXT"), kDosFileNotFound);
  EXPECT_FALSE(in.IsOpen());
  EXPECT_EQ(in.get(), -1);
  EXPECT_EQ(ReadFrom(before), "[103]");  // the first file went at the second open
}

// A moved handle is closed once, by its new owner: not when the one it came from goes, and
// what the new owner held before is closed.
TEST_F(ReadHandleTest, AMovedHandleBelongsToItsNewOwner) {
  ReadHandle kept(dos);
  ASSERT_EQ(kept.Open("B.TXT"), kDosOk);
  const int replaced = kept.get();
  int moved = -1;
  {
    ReadHandle first(dos);
    ASSERT_EQ(first.Open("A.TXT"), kDosOk);
    moved = first.get();
    kept = std::move(first);
    EXPECT_FALSE(first.IsOpen());
  }
  EXPECT_EQ(kept.get(), moved);
  EXPECT_EQ(ReadFrom(moved), "alpha");
  EXPECT_EQ(ReadFrom(replaced), "[103]");

  std::vector<ReadHandle> handles;
  handles.push_back(std::move(kept));
  EXPECT_EQ(ReadFrom(moved, 1), "");  // read to its end above, and still open
  handles.clear();
  EXPECT_EQ(ReadFrom(moved), "[103]");
}

}  // namespace
}  // namespace platform
