/*
 * Checks the wording and shortening of the one-line notice. A table of cases covers each kind of
 * part, then a growing notice tests how the parts share a fixed width, and the last test takes the
 * renames from two parallel name lists. The notices are built by hand, so no files are involved.
 */
#include "utilities/common/listing_notice.h"

#include <gtest/gtest.h>

namespace utilities {
namespace {

const KindName kTrajectories{"trajectory file", "trajectory files"};

TEST(ListingNotice, SaysWhatTheListDoesNotShowInOneLine) {
  const struct {
    const char* what;
    ListingNotice notice;
    size_t width;
    const char* text;
  } cases[] = {
      {"nothing to say", {}, 78, ""},
      {"two files left out",
       {{}, {"EMPTY.CT1", "NOTES.CT2"}, {}, 0},
       78,
       "2 files are not trajectory files: EMPTY.CT1, NOTES.CT2."},
      {"one file left out",
       {{}, {"EMPTY.CT1"}, {}, 0},
       78,
       "1 file is not a trajectory file: EMPTY.CT1."},
      {"renames, the new name by its extension",
       {{}, {}, {{"VARMINT.CT3", "VARMINT.CT2"}, {"DEER.CT5", "DEER.CT3"}}, 0},
       78,
       "Renumbered: VARMINT.CT3 \x1A .CT2, DEER.CT5 \x1A .CT3."},
      {"names DOS cannot show", {{}, {}, {}, 2}, 78, "2 files have names DOS cannot show."},
      {"all of it, the remark first",
       {{"Not listed (15 numbers to a form): 2 CGA files"}, {"E.CT1"}, {}, 1},
       130,
       "Not listed (15 numbers to a form): 2 CGA files; 1 file is not a trajectory file: "
       "E.CT1; 1 file has a name DOS cannot show."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NoticeText(c.notice, kTrajectories, c.width), c.text) << c.what;
}

TEST(ListingNotice, LongListsAreShortenedWithACountAndTheLineFits) {
  ListingNotice notice;
  // Fourteen renames, 2 to 9 and A to F. They share one new name, which does no harm here because
  // the notice just words them.
  for (char c : std::string("23456789ABCDEF"))
    notice.renamed.push_back({std::string("SHOOTING.CT") + c, "SHOOTING.CT1"});
  // Two renames and the count take 65 characters. A third would add 21 and pass 78.
  EXPECT_EQ(NoticeText(notice, kTrajectories, 78),
            "Renumbered: SHOOTING.CT2 \x1A .CT1, SHOOTING.CT3 \x1A .CT1 and 12 more.");
  // With more to say, the lists give up names until the line fits; the counts stay.
  notice.notOfKind = {"EMPTY.CT1", "NOTES.CT2", "BINARY.CT3"};
  // This line has 77 characters, so a second name would not fit.
  const std::string text = NoticeText(notice, kTrajectories, 78);
  EXPECT_EQ(text, "3 files are not trajectory files: EMPTY.CT1 and 2 more; Renumbered: 14 files.");
  notice.outOfReach = 3;
  // Width 20 is shorter than the first count's own words, so just the length is checked.
  for (size_t width : {78u, 60u, 20u})
    EXPECT_LE(NoticeText(notice, kTrajectories, width).size(), width) << width;
}

TEST(ListingNotice, RenamesBetweenNamesAreThoseThatChanged) {
  EXPECT_EQ(RenamesBetween({"A.R01", "B.R03", "C.R05"}, {"A.R01", "B.R02", "C.R03"}),
            (std::vector<Rename>{{"B.R03", "B.R02"}, {"C.R05", "C.R03"}}));
}

}  // namespace
}  // namespace utilities
