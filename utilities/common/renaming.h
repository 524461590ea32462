// Renaming a set of files among each other without ever meeting a name that is still taken: the
// order in which the renames of a renumbering can be made, and making them.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dosfs.h"

namespace utilities {

struct Rename {
  std::string from, to;
  friend bool operator==(const Rename&, const Rename&) = default;
};

// The wanted renames in an order in which none meets a name of `present` (every name in the
// directory that matters, the files to be renamed among them) that is still taken at that point.
// Where the names form a cycle, one of its files first moves to the name temporaryFor(from)
// gives; when that name is empty or taken, the cycle's files keep their names. A rename whose new
// name belongs to a file that never moves is left out.
std::vector<Rename> OrderRenames(
    std::vector<Rename> wanted, std::set<std::string> present,
    const std::function<std::string(const std::string&)>& temporaryFor);

struct RenameFailure {
  std::string from, to;
  int code = 0;  // the file layer's result
};

// What a failed rename reports: "File already exists" when something holds the new name (a
// directory, or a file the list did not hold), else the file layer's error text.
std::string RenameFailureText(platform::DosFs& dos, const RenameFailure& failure);

// The start of the one line that tells a user the files keep their names because the renumbering
// could not be made: "Not renumbered (Permission denied)".
std::string NotRenumberedText(platform::DosFs& dos, const RenameFailure& failure);

// Makes the renames in order. Each entry of names that a rename moves is changed to the file's
// new name, so that it always holds the name the file has now. Stops at the first rename that
// fails (described in *failure) and returns its code; every file keeps its contents under one name
// or the other.
int CarryOutRenames(platform::DosFs& dos, const std::vector<Rename>& plan,
                    std::vector<std::string>& names, RenameFailure* failure);

}  // namespace utilities
