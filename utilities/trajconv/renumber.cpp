#include "utilities/trajconv/renumber.h"

#include <set>

namespace trajconv {

char HexDigit(int number) {
  return "0123456789ABCDEF"[number & 15];
}

void ExchangeSort(std::vector<std::string>& names,
                  const std::function<std::string(const std::string&)>& key) {
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (size_t i = 0; i + 1 < names.size(); ++i) {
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

std::vector<Rename> PlanRenumbering(std::vector<std::string> names, std::string_view letters) {
  ExchangeSort(names, LastThree);
  std::set<std::string> present(names.begin(), names.end());
  std::vector<Rename> wanted;
  for (size_t i = 0; i < names.size() && i < static_cast<size_t>(kMaxNumberedFiles); ++i) {
    std::string base = names[i].substr(0, names[i].find('.'));
    std::string name = base + "." + std::string(letters) + HexDigit(static_cast<int>(i) + 1);
    if (name != names[i]) wanted.push_back({names[i], name});
  }
  // A rename waits until its new name has been moved away; one whose name never frees stays out.
  std::vector<Rename> plan;
  std::vector<bool> done(wanted.size(), false);
  for (bool progress = true; progress;) {
    progress = false;
    for (size_t i = 0; i < wanted.size(); ++i) {
      if (done[i] || present.count(wanted[i].to)) continue;
      present.erase(wanted[i].from);
      present.insert(wanted[i].to);
      plan.push_back(wanted[i]);
      done[i] = true;
      progress = true;
    }
  }
  return plan;
}

}  // namespace trajconv
