// Keeping the numbers of one form's trajectory files dense: 1, 2, 3 ... in the order of their
// extensions, one hexadecimal digit each.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios/ascii.h"
#include "utilities/common/renaming.h"

namespace trajconv {

// A form holds at most this many numbered files: the number is one hexadecimal digit.
constexpr int kMaxNumberedFiles = 15;

// A numbered file's last letter: "1" to "9", "A" to "F" for 1 to 15.
using platform::HexDigit;

// True for a name whose extension is the form's two letters, alone or followed by one hexadecimal
// digit: SHOT.CT, SHOT.CT3, SHOT.CTB. SETUP.CTL or PLAN.CT12 are the user's own files.
bool IsTrajectoryName(std::string_view name, std::string_view letters);

// The number of a trajectory name: 1 to 15 for the digits 1 to F; 0 for a name without a number
// or with the digit 0.
int TrajectoryNumber(std::string_view name, std::string_view letters);

// Exchange sort by a key: passes over neighbouring pairs until one makes no exchange. Names with
// equal keys keep their order.
void ExchangeSort(std::vector<std::string>& names,
                  const std::function<std::string(const std::string&)>& key);
// The last three characters (the extension of a full name), and the last one (the number).
std::string LastThree(const std::string& name);
std::string LastCharacter(const std::string& name);

using utilities::Rename;

// The files of one form that the program shows and numbers, in the order of their extensions.
struct FormFiles {
  std::vector<std::string> listed;
  int leftOut = 0;  // files of the form that are not listed
  // The renames that number the listed files 1, 2, 3 ..., in an order in which no rename meets
  // an existing name.
  std::vector<Rename> renames;
};

// Sorts the names of a form's files and decides what is listed and renamed. Up to 15 files are
// all listed and numbered 1 to n. Beyond that there are not enough numbers: nothing is renamed,
// the first file of each number 1 to F is listed and the others are left out.
FormFiles PlanRenumbering(std::vector<std::string> names, std::string_view letters);

}  // namespace trajconv
