/*
 * Holds the naming rules of range tables and the tests that sort their lines into layout, data and
 * marked ones. Everything here works on the strings passed in and touches no file, so the index
 * and the page reader can apply the same line test and count alike.
 */
#include "utilities/dopeview/range_tables.h"

#include <algorithm>

namespace dopeview {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Short names are taken whole, since size() - 3 would wrap around below zero.
std::string_view SortKey(std::string_view name) {
  return name.size() <= 3 ? name : name.substr(name.size() - 3);
}

}  // namespace

bool IsRangeTableName(std::string_view name) {
  // The first dot counts, so A.B.R01 has the extension "B.R01" and is refused.
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view ext = name.substr(dot + 1);
  if (ext.size() < 2 || ext.size() > 3 || (ext[0] != 'R' && ext[0] != 'r')) return false;
  return std::all_of(ext.begin() + 1, ext.end(), IsDigit);
}

void SortRangeTables(std::vector<std::string>& names) {
  // Stable, so tables with equal endings, such as A.R01 and B.R01, keep the order they came in.
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return SortKey(a) < SortKey(b);
  });
}

int CurrentTableNumber(std::string_view name) {
  std::string_view last = name.size() <= 2 ? name : name.substr(name.size() - 2);
  size_t i = 0;
  while (i < last.size() && last[i] == ' ') ++i;
  int value = 0;
  for (; i < last.size() && IsDigit(last[i]); ++i) value = value * 10 + (last[i] - '0');
  return value;
}

std::string TwoDigits(int number) {
  std::string digits = std::to_string(number);
  // 0 gives "00", the number a table carries while it steps aside.
  return number < 10 ? "0" + digits : digits;
}

std::string NumberedTableName(std::string_view name, int number) {
  std::string_view base = name.substr(0, name.find('.'));
  return std::string(base) + ".R" + TwoDigits(number);
}

bool IsLayoutLine(std::string_view line) {
  if (line.empty() || line.find('\f') != std::string_view::npos) return true;
  for (std::string_view marker : {"Range", "Flght", "-----", ">>>", "=", "End"})
    if (line.find(marker) != std::string_view::npos) return true;
  return false;
}

bool IsMarkedLine(std::string_view line) {
  return line.find('[') != std::string_view::npos;
}

}  // namespace dopeview
