/*
 * Turns the names of one form's files into a listing and a rename plan without touching the disk.
 * PlanRenumbering sorts by the last three characters, then either picks one file per number when
 * there are more than 15, or gives each file its place in the sorted order as its number.
 * TrajectoryNumber relies on names already matched to the form.
 */
#include "utilities/trajconv/renumber.h"

#include <set>

namespace trajconv {
int TrajectoryNumber(std::string_view name, std::string_view letters) {
  const size_t dot = name.find('.');
  // Only the length is compared, not the letters: SHOT.CT3 has its dot at 4 and must be 4 + 1 + 2
  // + 1 = 8 long.
  if (dot == std::string_view::npos || name.size() != dot + 1 + letters.size() + 1) return 0;
  const char c = name.back();
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

bool IsTrajectoryName(std::string_view name, std::string_view letters) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view ext = name.substr(dot + 1);
  if (ext.substr(0, letters.size()) != letters) return false;
  if (ext.size() == letters.size()) return true;
  if (ext.size() != letters.size() + 1) return false;
  const char c = ext.back();
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

void ExchangeSort(std::vector<std::string>& names,
                  const std::function<std::string(const std::string&)>& key) {
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (size_t i = 0; i + 1 < names.size(); ++i) {
      // Strictly greater: exchanging equal keys would lose their order, and the passes would never
      // end.
      if (key(names[i]) > key(names[i + 1])) {
        std::swap(names[i], names[i + 1]);
        exchanged = true;
      }
    }
  }
}

std::string LastThree(const std::string& name) {
  return name.size() <= 3 ? name : name.substr(name.size() - 3);
}

std::string LastCharacter(const std::string& name) {
  return name.empty() ? "" : name.substr(name.size() - 1);
}

FormFiles PlanRenumbering(std::vector<std::string> names, std::string_view letters) {
  ExchangeSort(names, LastThree);
  FormFiles files;
  if (names.size() > static_cast<size_t>(kMaxNumberedFiles)) {
    std::set<int> shown;
    for (const auto& name : names) {
      const int number = TrajectoryNumber(name, letters);
      if (number != 0 && shown.insert(number).second)
        files.listed.push_back(name);
      else
        ++files.leftOut;
    }
    return files;
  }
  std::vector<Rename> wanted;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string base = names[i].substr(0, names[i].find('.'));
    // At most 15 names get here, so i + 1 fits one hexadecimal digit.
    wanted.push_back(
        {names[i], base + "." + std::string(letters) + HexDigit(static_cast<int>(i) + 1)});
  }
  // The number 0 is never given, so a file that steps aside under it is still one of the form.
  auto aside = [&](const std::string& from) {
    return from.substr(0, from.find('.')) + "." + std::string(letters) + "0";
  };
  files.renames =
      utilities::OrderRenames(wanted, std::set<std::string>(names.begin(), names.end()), aside);
  // Moved only now, after the set above was built from names; listed holds the names as they are
  // before the renames.
  files.listed = std::move(names);
  return files;
}

}  // namespace trajconv
