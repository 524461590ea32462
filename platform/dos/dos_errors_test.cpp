#include "platform/dos/dos_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

namespace platform {
namespace {

// Every row gives a code the programs know, and the failures they name map as they expect.
TEST(DosErrors, EveryErrnoOfTheTableMapsToAKnownCode) {
  const std::set<int> known = {1,   2,   3,   4,   5,   6,   8,   10,  11,  12,  15, 17,
                               100, 101, 103, 150, 152, 154, 156, 157, 160, 161, 162};
  int count = 0;
  const ErrnoRow* rows = ErrnoTable(&count);
  ASSERT_GT(count, 0);
  std::set<int> seen;
  for (int i = 0; i < count; ++i) {
    EXPECT_TRUE(seen.insert(rows[i].err).second) << "errno " << rows[i].err << " twice";
    EXPECT_TRUE(known.count(rows[i].code)) << "errno " << rows[i].err << " -> " << rows[i].code;
    EXPECT_EQ(DosCodeFromErrno(rows[i].err), rows[i].code);
  }
}

TEST(DosErrors, TheFailuresTheProgramsReport) {
  struct Case {
    int err, code;
  } cases[] = {{ENOENT, 2},      {ENOTDIR, 3}, {EMFILE, 4},   {ENFILE, 4},   {EACCES, 5},
               {EPERM, 5},       {EEXIST, 5},  {ENOSPC, 101}, {EDQUOT, 101}, {EROFS, 150},
               {ENOMEDIUM, 152}, {ENXIO, 152}, {EIO, 154},    {EPIPE, 160},  {EXDEV, 17},
               {ENOEXEC, 11},    {ENOMEM, 8}};
  for (const Case& c : cases) EXPECT_EQ(DosCodeFromErrno(c.err), c.code) << "errno " << c.err;
  // An errno no row names still gives a DOS code, never success.
  EXPECT_EQ(DosCodeFromErrno(EHWPOISON), 5);
}

}  // namespace
}  // namespace platform
