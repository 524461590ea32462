#include "utilities/common/renaming.h"

#include <map>
#include <optional>

#include "utilities/common/ending.h"

namespace utilities {

namespace {

// The renames still to be placed in the plan, and the names taken at its end so far.
struct Planning {
  Planning(std::vector<Rename> w, std::set<std::string> p)
      : wanted(std::move(w)), present(std::move(p)), settled(wanted.size(), false) {}

  std::vector<Rename> wanted;
  std::set<std::string> present;
  std::vector<bool> settled;
  std::vector<Rename> plan;

  void Apply(const Rename& r) {
    present.erase(r.from);
    present.insert(r.to);
    plan.push_back(r);
  }

  // Every rename whose new name is free now; each one made may free another's.
  void MakeFreeRenames() {
    bool progress = true;
    while (progress) {
      progress = false;
      for (size_t i = 0; i < wanted.size(); ++i) {
        if (settled[i] || present.count(wanted[i].to)) continue;
        Apply(wanted[i]);
        settled[i] = progress = true;
      }
    }
  }

  // A waiting file's name -> its rename.
  std::map<std::string, size_t> Waiting() const {
    std::map<std::string, size_t> waiting;
    for (size_t i = 0; i < wanted.size(); ++i)
      if (!settled[i]) waiting[wanted[i].from] = i;
    return waiting;
  }

  // What is left waits on names taken by files that wait too. Following who waits on whom from
  // any rename ends in a cycle or at a file that never moves: a rename on a cycle, if any.
  std::optional<size_t> OnACycle(const std::map<std::string, size_t>& waiting) const {
    for (const auto& [name, start] : waiting) {
      std::set<size_t> seen;
      for (size_t at = start;;) {
        if (!seen.insert(at).second) return at;
        const auto next = waiting.find(wanted[at].to);
        if (next == waiting.end()) break;
        at = next->second;
      }
    }
    return std::nullopt;
  }
};

}  // namespace

std::vector<Rename> OrderRenames(
    std::vector<Rename> wanted, std::set<std::string> present,
    const std::function<std::string(const std::string&)>& temporaryFor) {
  std::erase_if(wanted, [](const Rename& r) { return r.from == r.to; });
  Planning p(std::move(wanted), std::move(present));
  for (;;) {
    p.MakeFreeRenames();
    const std::map<std::string, size_t> waiting = p.Waiting();
    if (waiting.empty()) return p.plan;
    const std::optional<size_t> at = p.OnACycle(waiting);
    if (!at) return p.plan;  // all that is left waits on files that never move
    // Its file steps aside, and the others on the cycle can follow one another.
    Rename& r = p.wanted[*at];
    const std::string temporary = temporaryFor(r.from);
    if (temporary.empty() || p.present.count(temporary)) return p.plan;
    p.Apply({r.from, temporary});
    r.from = temporary;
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
