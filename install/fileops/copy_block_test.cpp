/*
 * Checks, with string calls alone, how a file pattern is cut into its parts and how a block text
 * is normalised.
 */
#include "install/fileops/copy_block.h"

#include <gtest/gtest.h>

namespace fileops {
namespace {

TEST(FileSpec, SplitsAsDosDoes) {
  struct Case {
    const char* fileSpec;
    const char* directory;
    const char* name;
    const char* extension;
  };
  // LONGFILENAME.TEXT keeps 8 characters of the name and 4 from the dot on: LONGFILE and .TEX.
  for (const Case& k :
       {Case{"A:\\DATA\\AMMO.DAT", "A:\\DATA\\", "AMMO", ".DAT"},
        Case{"B:TIRAX.EXE", "B:", "TIRAX", ".EXE"}, Case{"M.NDX", "", "M", ".NDX"},
        Case{"README", "", "README", ""}, Case{"LONGFILENAME.TEXT", "", "LONGFILE", ".TEX"},
        Case{"*.*", "", "*", ".*"}}) {
    SCOPED_TRACE(k.fileSpec);
    const FileSpec fileSpec = SplitFileSpec(k.fileSpec);
    EXPECT_EQ(fileSpec.directory, k.directory);
    EXPECT_EQ(fileSpec.name, k.name);
    EXPECT_EQ(fileSpec.extension, k.extension);
  }
  EXPECT_EQ(BlockText("c:\\ my  dir\\ a.b "), "C:\\MYDIR\\A.B");
}

}  // namespace
}  // namespace fileops
