// Keeping the numbers of one form's trajectory files dense: 1, 2, 3 ... in the order of their
// extensions, one hexadecimal digit each.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace trajconv {

// A form holds at most this many numbered files: the number is one hexadecimal digit.
constexpr int kMaxNumberedFiles = 15;

// "1" to "9", "A" to "F" for 1 to 15.
char HexDigit(int number);

// Exchange sort by a key: passes over neighbouring pairs until one makes no exchange. Names with
// equal keys keep their order.
void ExchangeSort(std::vector<std::string>& names,
                  const std::function<std::string(const std::string&)>& key);
// The last three characters (the extension of a full name), and the last one (the number).
std::string LastThree(const std::string& name);
std::string LastCharacter(const std::string& name);

struct Rename {
  std::string from, to;
  friend bool operator==(const Rename&, const Rename&) = default;
};

// The renames that number the given files of a form in the order of their extensions, in an
// order in which no rename meets an existing name. Files past the fifteenth keep their names, and
// so does a file whose new name stays taken by one of those.
std::vector<Rename> PlanRenumbering(std::vector<std::string> names, std::string_view letters);

}  // namespace trajconv
