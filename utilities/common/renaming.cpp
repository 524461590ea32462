#include "utilities/common/renaming.h"

#include <map>

#include "utilities/common/ending.h"

namespace utilities {

std::vector<Rename> OrderRenames(
    std::vector<Rename> wanted, std::set<std::string> present,
    const std::function<std::string(const std::string&)>& temporaryFor) {
  std::erase_if(wanted, [](const Rename& r) { return r.from == r.to; });
  std::vector<Rename> plan;
  std::vector<bool> settled(wanted.size(), false);
  auto apply = [&](const Rename& r) {
    present.erase(r.from);
    present.insert(r.to);
    plan.push_back(r);
  };
  for (;;) {
    // Every rename whose new name is free now; each one made may free another's.
    bool progress = true;
    while (progress) {
      progress = false;
      for (size_t i = 0; i < wanted.size(); ++i) {
        if (settled[i] || present.count(wanted[i].to)) continue;
        apply(wanted[i]);
        settled[i] = progress = true;
      }
    }
    // What is left waits on names taken by files that wait too. Following who waits on whom from
    // any rename ends in a cycle or at a file that never moves.
    std::map<std::string, size_t> moving;  // a waiting file's name -> its rename
    for (size_t i = 0; i < wanted.size(); ++i)
      if (!settled[i]) moving[wanted[i].from] = i;
    if (moving.empty()) return plan;
    bool broken = false;
    for (const auto& [name, start] : moving) {
      std::set<size_t> seen;
      size_t at = start;
      bool cycle = false;
      for (;;) {
        if (seen.count(at)) {
          cycle = true;
          break;
        }
        seen.insert(at);
        auto next = moving.find(wanted[at].to);
        if (next == moving.end()) break;
        at = next->second;
      }
      if (!cycle) continue;
      // at is on a cycle: its file steps aside, and the others can follow one another.
      const std::string temporary = temporaryFor(wanted[at].from);
      if (temporary.empty() || present.count(temporary)) return plan;
      apply({wanted[at].from, temporary});
      wanted[at].from = temporary;
      broken = true;
      break;
    }
    if (!broken) return plan;  // all that is left waits on files that never move
  }
}

std::string RenameFailureText(platform::DosFs& dos, const RenameFailure& failure) {
  uint8_t attributes = 0;
  if (dos.GetAttributes(failure.to, &attributes) == platform::kDosOk)
    return std::string(kFileAlreadyExists);
  return FileErrorText(failure.code);
}

std::string NotRenumberedText(platform::DosFs& dos, const RenameFailure& failure) {
  return "Not renumbered (" + RenameFailureText(dos, failure) + ")";
}

int CarryOutRenames(platform::DosFs& dos, const std::vector<Rename>& plan,
                    std::vector<std::string>& names, RenameFailure* failure) {
  for (const Rename& r : plan) {
    if (int code = dos.Rename(r.from, r.to); code != platform::kDosOk) {
      *failure = {r.from, r.to, code};
      return code;
    }
    for (std::string& name : names)
      if (name == r.from) name = r.to;
  }
  return platform::kDosOk;
}

}  // namespace utilities
