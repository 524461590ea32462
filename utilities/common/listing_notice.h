// The one row below a utility's list that says what the list does not show by itself: the
// program's own remarks (names that could not change, files past the last number), files whose
// names fit but which are not of the kind, what renumbering renamed, and how many of the user's
// files have names DOS cannot reach. It sits above discovery and renaming and only words what
// they found and did.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "utilities/common/renaming.h"

namespace utilities {

// What the files are called, one and several: {"trajectory file", "trajectory files"}.
struct KindName {
  std::string_view one, several;
};

struct ListingNotice {
  std::vector<std::string> remarks;    // the program's own, said first, as they stand
  std::vector<std::string> notOfKind;  // left out: the name fits, the content does not
  std::vector<Rename> renamed;         // what renumbering changed, old name to new
  int outOfReach = 0;                  // files of the kind's names that DOS cannot see

  bool Empty() const {
    return remarks.empty() && notOfKind.empty() && renamed.empty() && outOfReach == 0;
  }
};

// The renames that took names to newNames (the same files in the same order): those that
// changed.
std::vector<Rename> RenamesBetween(const std::vector<std::string>& names,
                                   const std::vector<std::string>& newNames);

// The notice as one line of at most width characters, its parts joined by "; " and ended by a
// full stop: "2 files are not trajectory files: EMPTY.CT1, NOTES.CT2",
// "Renumbered: VARMINT.CT3 -> .CT2" (the arrow is CP437's), "1 file has a name DOS cannot
// show". Lists that do not fit are shortened with a count ("A.R03 -> .R02 and 4 more"). Empty
// when there is nothing to say.
std::string NoticeText(const ListingNotice& notice, KindName kind, size_t width);

}  // namespace utilities
