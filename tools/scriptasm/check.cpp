#include "tools/scriptasm/check.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <optional>
#include <set>

#include "install/console/error_dialog.h"
#include "install/console/screen.h"
#include "install/script/opcodes.h"
#include "platform/bios/ascii.h"
#include "platform/bios/video.h"
#include "tools/scriptasm/operand_forms.h"

namespace scriptasm {
namespace {

using script::Opcode;
using script::ScriptImage;

constexpr int kSlots = ScriptImage::kSlots;
constexpr int kLast = ScriptImage::kLastInstruction;
constexpr int kStep = ScriptImage::kSlotBytes;
constexpr int kCallSlots = 4;
constexpr int kWindowSlots = 6;
constexpr int kMenuItems = 10;
constexpr size_t kTextLimit = ScriptImage::kTextChars;
constexpr int kScreenColumns = platform::Video::kColumns;
constexpr int kScreenRows = platform::Video::kRows;

struct Decoded {
  int position = 0;
  int operandAt = 0;                         // position of its first operand byte
  const script::OpcodeInfo* info = nullptr;  // nullptr: not an instruction (fill, unassigned)
  std::vector<uint8_t> bytes;                // operand bytes in fetch order
  std::vector<int> texts;                    // text indexes in fetch order
  int line = 0;
  Opcode Op() const { return info ? info->opcode : static_cast<Opcode>(0); }
  bool Is(Opcode op) const { return info && info->opcode == op; }
};

struct Call {
  int site;
  int target;
};

class Checker {
 public:
  Checker(const Assembly& assembly, const Image* stock)
      : assembly_(assembly),
        image_(std::span<const uint8_t, ScriptImage::kSize>(assembly.image)),
        stock_(stock) {}

  std::vector<Finding> Run() {
    for (int s = 0; s < kSlots; ++s)
      if (assembly_.instructionLines[static_cast<size_t>(s)] > 0)
        lineColumns_[assembly_.instructionLines[static_cast<size_t>(s)]] =
            assembly_.instructionColumns[static_cast<size_t>(s)];
    for (int k = 0; k < ScriptImage::kTexts; ++k)
      if (assembly_.textLines[static_cast<size_t>(k)] > 0)
        lineColumns_.emplace(assembly_.textLines[static_cast<size_t>(k)],
                             assembly_.textColumns[static_cast<size_t>(k)]);
    for (int k = 0; k < ScriptImage::kMessages; ++k)
      if (assembly_.messageLines[static_cast<size_t>(k)] > 0)
        lineColumns_.emplace(assembly_.messageLines[static_cast<size_t>(k)],
                             assembly_.messageColumns[static_cast<size_t>(k)]);
    Decode();
    FindBlocks();
    CheckTargets();
    CheckBlockMembers();
    FindRoutines();
    CheckReach();
    CheckCallDepth();
    CheckWindows();
    CheckTextLengths();
    CheckScreenPlaces();
    CheckCopyNames();
    CheckUnusedTexts();
    CheckSpaceRoads();
    CheckEndlessLoops();
    CheckMessages();
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return std::move(findings_);
  }

 private:
  // A finding on a line; the column is that of the instruction written there when none is given.
  void Error(int line, std::string text, int column = 0) {
    Add(Finding::Severity::kError, line, column, std::move(text));
  }
  void Warn(int line, std::string text, int column = 0) {
    Add(Finding::Severity::kWarning, line, column, std::move(text));
  }
  void Add(Finding::Severity severity, int line, int column, std::string text) {
    if (column == 0 && line > 0) column = lineColumns_.count(line) ? lineColumns_.at(line) : 1;
    findings_.push_back({severity, line, column, std::move(text)});
  }

  const Decoded& At(int position) const { return slots_[static_cast<size_t>(position / kStep)]; }
  static bool Valid(int position) { return position >= 0 && position <= kLast; }

  void Decode() {
    for (int p = 0; p <= kLast; p += kStep) {
      Decoded& d = slots_[static_cast<size_t>(p / kStep)];
      const script::ScriptInstruction ins = image_.InstructionAt(p);
      d.position = p;
      d.line = assembly_.instructionLines[static_cast<size_t>(p / kStep)];
      d.info = script::FindOpcode(ins.opcode);
      if (!d.info) continue;
      int operand = ins.OperandPosition();
      d.operandAt = operand;
      int text = ins.textIndex;
      for (char kind : d.info->operands) {
        if (kind == 'b') {
          uint8_t value = 0;
          image_.OperandAt(operand++, &value);
          d.bytes.push_back(value);
        } else if (kind == 't') {
          d.texts.push_back(text++);
        } else if (kind == '*') {
          // WRITEFILE: the byte before is the count of the lines that follow.
          for (int k = 0; k < d.bytes.back(); ++k) d.texts.push_back(text++);
        }
      }
    }
  }

  std::string Text(int index) const {
    std::string text;
    image_.TextAt(index, &text);
    return text;
  }

  static int Target(uint8_t high, uint8_t low) { return script::PositionOf(high, low); }

  // Blocks whose inner instructions their opener reads: where each ends, and which positions lie
  // inside one.
  void FindBlocks() {
    for (const Decoded& d : slots_) {
      if (d.Is(Opcode::COPYBLOCK) || d.Is(Opcode::EDITFILE))
        FindBlockEnd(d);
      else if (d.Is(Opcode::MENU))
        FindMenuItems(d);
    }
  }

  // A copy or edit block runs to its COPYEND or EDITEND.
  void FindBlockEnd(const Decoded& d) {
    const Opcode end = d.Is(Opcode::COPYBLOCK) ? Opcode::COPYEND : Opcode::EDITEND;
    int p = d.position + kStep;
    while (p <= kLast && !At(p).Is(end)) p += kStep;
    if (p > kLast) {
      Error(d.line, std::string(d.info->name) + " has no " +
                        std::string(script::FindOpcode(static_cast<uint8_t>(end))->name) +
                        " after it: the installer stops here as on a damaged script");
      return;
    }
    blockEnd_[d.position] = p;
    for (int q = d.position + kStep; q <= p; q += kStep) insideBlock_[q] = d.position;
  }

  // A menu's items are the MENUITEMs after it, which MENUEND is to follow.
  void FindMenuItems(const Decoded& d) {
    int p = d.position + kStep;
    int items = 0;
    while (p <= kLast && At(p).Is(Opcode::MENUITEM)) {
      insideMenu_[p] = d.position;
      ++items;
      p += kStep;
    }
    if (items > kMenuItems)
      Error(d.line, "the menu has " + std::to_string(items) + " items; a menu holds at most " +
                        std::to_string(kMenuItems) +
                        " (the installer stops here as on a damaged script)");
    if (items == 0) Warn(d.line, "the menu has no MENUITEM after it");
    // The handler leaves the position on the first instruction after the items (MENUEND),
    // and the run goes on after that one: whatever stands there is skipped.
    menuAfter_[d.position] = p;
    if (p <= kLast && At(p).Is(Opcode::MENUEND)) {
      menuEnds_.insert(p);
    } else if (p <= kLast && At(p).info && At(p).line > 0) {
      Error(At(p).line, std::string(At(p).info->name) + " stands after the items of the menu" +
                            LineRef(d.line) +
                            " in place of MENUEND: after every choice the run skips it");
    } else {
      Error(d.line, "the menu's items are not followed by MENUEND: after every choice the "
                    "run skips the slot after them");
    }
  }

  // Jump, call and menu targets of an instruction, with the kind of road each is.
  std::vector<int> TargetsOf(const Decoded& d) const {
    if (d.Is(Opcode::IFKEY)) return {Target(d.bytes[1], d.bytes[2])};
    if (d.Is(Opcode::CALL)) return {Target(d.bytes[0], d.bytes[1])};
    return {};
  }
  std::vector<int> MenuTargets(int menu) const {
    std::vector<int> targets;
    for (int p = menu + kStep; p < menuAfter_.at(menu); p += kStep) {
      const Decoded& item = At(p);
      if (script::HasTarget(item.bytes[0])) targets.push_back(Target(item.bytes[0], item.bytes[1]));
    }
    return targets;
  }

  // Why a target is no place to go, or nullopt when it is one.
  std::optional<std::string> BadTarget(int target) const {
    if (target > kLast)
      return "position " + std::to_string(target) + " is past the last instruction (" +
             std::to_string(kLast) + ")";
    if (target % kStep != 0)
      return "position " + std::to_string(target) + " is not an instruction's position";
    const Decoded& d = At(target);
    if (!d.info) return "position " + std::to_string(target) + " holds no instruction";
    if (auto it = insideBlock_.find(target); it != insideBlock_.end())
      return "position " + std::to_string(target) + " lies inside the " +
             std::string(At(it->second).info->name) + " block" + LineRef(At(it->second).line);
    if (auto it = insideMenu_.find(target); it != insideMenu_.end())
      return "position " + std::to_string(target) + " is an item of the menu" +
             LineRef(At(it->second).line);
    return std::nullopt;
  }

  static std::string LineRef(int line) {
    return line > 0 ? " of line " + std::to_string(line) : std::string();
  }

  // Where the k-th operand byte of an instruction was written, and where a text was.
  int ByteColumn(const Decoded& d, int k) const {
    const int at = d.operandAt + k;
    return at >= 0 && at < ScriptImage::kOperandBytes &&
                   assembly_.operandLines[static_cast<size_t>(at)] == d.line
               ? assembly_.operandColumns[static_cast<size_t>(at)]
               : 0;
  }
  int TextColumn(const Decoded& d, int index) const {
    return index >= 0 && index < ScriptImage::kTexts &&
                   assembly_.textLines[static_cast<size_t>(index)] == d.line
               ? assembly_.textColumns[static_cast<size_t>(index)]
               : 0;
  }
  // The operand of that name, by the order the instruction's operands are fetched in.
  int ByteIndex(const Decoded& d, std::string_view name) const {
    const InstructionForm* form = FormOf(static_cast<uint8_t>(d.Op()));
    int k = 0;
    for (const OperandForm& op : form->operands) {
      if (op.name == name) return k;
      k += ByteCount(op.kind);
    }
    return -1;
  }

  // The block an inner instruction belongs to.
  static Opcode OwnerOf(Opcode op) {
    switch (op) {
      case Opcode::MENUITEM:
      case Opcode::MENUEND:
        return Opcode::MENU;
      case Opcode::DISKLABEL:
      case Opcode::DESTDIR:
      case Opcode::STATUSAT:
      case Opcode::COPYFILES:
      case Opcode::EXTRACT:
      case Opcode::COPYEND:
        return Opcode::COPYBLOCK;
      default:
        return Opcode::EDITFILE;
    }
  }

  // Inner instructions are read by their block only: outside it they do nothing, and a block
  // passes over what is not its own.
  void CheckBlockMembers() {
    for (const Decoded& d : slots_) {
      if (!d.info || d.line == 0) continue;
      auto inside = insideBlock_.find(d.position);
      const Decoded* opener = inside != insideBlock_.end() ? &At(inside->second) : nullptr;
      if (d.info->inner)
        CheckInnerPlace(d, opener);
      else if (opener && !d.Is(Opcode::COPYBLOCK) && !d.Is(Opcode::EDITFILE))
        Warn(d.line, std::string(d.info->name) + " inside the " +
                         std::string(opener->info->name) + " block" + LineRef(opener->line) +
                         " does nothing: the block reads only its own instructions");
    }
  }

  // An inner instruction in its own block, in another one (opener: the block's), or in none.
  void CheckInnerPlace(const Decoded& d, const Decoded* opener) {
    const std::string name(d.info->name);
    const Opcode owner = OwnerOf(d.Op());
    const std::string ownerName(script::FindOpcode(static_cast<uint8_t>(owner))->name);
    const bool own = owner == Opcode::MENU
                         ? insideMenu_.count(d.position) || menuEnds_.count(d.position)
                         : opener && opener->Is(owner);
    if (own) return;
    if (opener)
      Warn(d.line, name + " inside the " + std::string(opener->info->name) + " block" +
                       LineRef(opener->line) + " does nothing: it belongs in " + ownerName);
    else
      Error(d.line, name + " outside " + (owner == Opcode::EDITFILE ? "an " : "a ") + ownerName +
                        " block does nothing: the run skips it");
  }

  void CheckTargets() {
    for (const Decoded& d : slots_) {
      if (!d.info || d.line == 0) continue;
      std::vector<int> targets = TargetsOf(d);
      if (d.Is(Opcode::MENUITEM) && script::HasTarget(d.bytes[0]))
        targets.push_back(Target(d.bytes[0], d.bytes[1]));
      for (int t : targets) {
        if (auto why = BadTarget(t)) {
          Error(d.line, std::string(d.info->name) + " target: " + *why);
          badTargets_.insert(t);
        }
      }
    }
  }

  bool GoodTarget(int t) const { return !badTargets_.count(t) && !BadTarget(t); }

  // Where the run goes after the instruction at p. Calls are listed apart; the road after a CALL
  // is kept, since a full stack makes the CALL fall through and a RETURN comes back there.
  void Successors(int p, std::vector<int>* next, std::vector<int>* calls) const {
    const Decoded& d = At(p);
    auto flow = [&](int q) {
      if (Valid(q)) next->push_back(q);
    };
    auto call = [&](int q) {
      if (GoodTarget(q)) calls->push_back(q);
    };
    switch (d.Op()) {
      case Opcode::END:
      case Opcode::COLDBOOT:
      case Opcode::WARMBOOT:
      case Opcode::RETURN:
        return;
      case Opcode::IFKEY:
        flow(p + kStep);
        if (GoodTarget(TargetsOf(d)[0])) flow(TargetsOf(d)[0]);
        return;
      case Opcode::CALL:
        call(TargetsOf(d)[0]);
        flow(p + kStep);
        return;
      case Opcode::COPYBLOCK:
      case Opcode::EDITFILE:
        if (auto it = blockEnd_.find(p); it != blockEnd_.end()) flow(it->second + kStep);
        return;
      case Opcode::MENU:
        for (int t : MenuTargets(p)) call(t);
        flow(menuAfter_.at(p) + kStep);
        return;
      default:
        flow(p + kStep);
    }
  }

  // Every routine (the start and each call target reached from it): what it runs, whether it can
  // return, and the calls it makes.
  struct Routine {
    std::set<int> body;
    std::vector<Call> calls;
    bool returns = false;
  };

  void FindRoutines() {
    std::deque<int> entries = {0};
    while (!entries.empty()) {
      const int entry = entries.front();
      entries.pop_front();
      if (routines_.count(entry)) continue;
      Routine& r = routines_[entry];
      std::deque<int> work = {entry};
      while (!work.empty()) {
        const int p = work.front();
        work.pop_front();
        if (!r.body.insert(p).second) continue;
        std::vector<int> next, calls;
        Successors(p, &next, &calls);
        if (At(p).Is(Opcode::RETURN)) {
          r.returns = entry != 0;
          // On the start's own road the stack may be empty: RETURN then does nothing.
          if (entry == 0 && Valid(p + kStep)) next.push_back(p + kStep);
        }
        for (int q : next) work.push_back(q);
        for (int t : calls) {
          r.calls.push_back({p, t});
          entries.push_back(t);
        }
      }
    }
    for (const auto& [entry, r] : routines_) reached_.insert(r.body.begin(), r.body.end());
  }

  void CheckReach() {
    // Inner instructions of a block belong to its opener; a menu's items and MENUEND to the menu.
    std::set<int> covered = reached_;
    for (int p : reached_) {
      if (auto it = blockEnd_.find(p); it != blockEnd_.end())
        for (int q = p + kStep; q <= it->second; q += kStep) covered.insert(q);
      if (auto it = menuAfter_.find(p); it != menuAfter_.end())
        for (int q = p + kStep; q <= it->second && q <= kLast; q += kStep) covered.insert(q);
    }
    int runStart = -1;
    for (int p = 0; p <= kLast + kStep; p += kStep) {
      const bool unreached = p <= kLast && At(p).info && At(p).line > 0 && !covered.count(p);
      if (unreached && runStart < 0) runStart = p;
      if (!unreached && runStart >= 0) {
        const int first = At(runStart).line;
        const int last = At(p - kStep).line;
        Warn(first, first == last ? "no road reaches this instruction"
                                  : "no road reaches the instructions of lines " +
                                        std::to_string(first) + " to " + std::to_string(last));
        runStart = -1;
      }
    }
  }

  // Calls count as nested when their target can return; a call whose target never returns is a
  // way of jumping (the shipped script goes back to its menu so) and nests nothing.
  void CheckCallDepth() {
    constexpr int kTooDeep = kCallSlots + 1;
    std::map<int, int> depth;
    for (const auto& [entry, r] : routines_) depth[entry] = 0;
    auto weight = [&](int target) { return routines_.at(target).returns ? 1 : 0; };
    bool changed = true;
    for (int round = 0; changed && round < 8 * static_cast<int>(routines_.size()) + 8; ++round) {
      changed = false;
      for (const auto& [entry, r] : routines_) {
        for (const Call& c : r.calls) {
          const int d = std::min(kTooDeep, weight(c.target) + depth[c.target]);
          if (d > depth[entry]) {
            depth[entry] = d;
            changed = true;
          }
        }
      }
    }
    if (depth[0] < kTooDeep) return;
    // Follow the deepest road to the call that takes the fifth slot.
    int current = 0;
    int needed = kTooDeep;
    std::set<std::pair<int, int>> seen;
    while (seen.insert({current, needed}).second) {
      const Routine& r = routines_.at(current);
      for (const Call& c : r.calls) {
        const int w = weight(c.target);
        if (std::min(kTooDeep, w + depth[c.target]) < needed) continue;
        if (w == 1 && needed == 1) {
          Error(At(c.site).line,
                "calls nest " + std::to_string(kTooDeep) + " deep here (a road through " +
                    std::to_string(kCallSlots) + " unfinished calls comes to this one); the call " +
                    "stack holds " + std::to_string(kCallSlots) + ", so this call is lost");
          return;
        }
        needed -= w;
        current = c.target;
        break;
      }
    }
    Error(At(0).line, "calls nest deeper than the call stack's " + std::to_string(kCallSlots) +
                          " slots on some road of the script");
  }

  static bool ClosesAll(const Decoded& d) {
    return d.Is(Opcode::BACKDROP) || d.Is(Opcode::CLEARSCREEN) || d.Is(Opcode::REPAINT) ||
           d.Is(Opcode::VIEWFILE);
  }

  // All places the run can go from p, calls and returns included.
  std::vector<int> AllSuccessors(int p) const {
    std::vector<int> next, calls;
    Successors(p, &next, &calls);
    next.insert(next.end(), calls.begin(), calls.end());
    if (!At(p).Is(Opcode::RETURN)) return next;
    for (const auto& [entry, r] : routines_) {
      if (!r.body.count(p)) continue;
      if (entry != 0)
        AddReturnsFrom(entry, &next);
      else if (Valid(p + kStep))
        next.push_back(p + kStep);  // on the start's road the stack may be empty
    }
    return next;
  }

  // Where a return from the routine at entry goes: after each call of it, and after the items of
  // a menu that chose it.
  void AddReturnsFrom(int entry, std::vector<int>* next) const {
    for (const auto& [caller, cr] : routines_)
      for (const Call& c : cr.calls) {
        if (c.target != entry) continue;
        const int back =
            At(c.site).Is(Opcode::MENU) ? menuAfter_.at(c.site) + kStep : c.site + kStep;
        if (Valid(back)) next->push_back(back);
      }
  }

  void CheckWindows() {
    std::set<int> overflowing;
    const std::map<int, unsigned> counts = WindowCounts(&overflowing);
    for (int p : overflowing)
      Error(At(p).line, "a seventh window: " + std::to_string(kWindowSlots) +
                            " are open on some road to here and the window stack holds " +
                            std::to_string(kWindowSlots) + ", so this WINDOW draws nothing");
    for (const auto& [p, in] : counts) {
      if (!At(p).Is(Opcode::WINDOW) || overflowing.count(p) || ClosedAfter(p)) continue;
      Warn(At(p).line,
           "this window is never closed: no road after it meets CLOSEWINDOW, BACKDROP, "
           "CLEARSCREEN, REPAINT or VIEWFILE, so it stays on the screen after the installer ends");
    }
  }

  // The set of window counts (bit n: n windows open) each reached instruction can start with;
  // *overflowing: the WINDOWs some road comes to with the stack full.
  std::map<int, unsigned> WindowCounts(std::set<int>* overflowing) const {
    std::map<int, unsigned> counts;
    std::deque<int> work = {0};
    counts[0] = 1u;
    while (!work.empty()) {
      const int p = work.front();
      work.pop_front();
      const Decoded& d = At(p);
      const unsigned in = counts[p];
      unsigned out = in;
      if (d.Is(Opcode::WINDOW)) {
        if (in & (1u << kWindowSlots)) overflowing->insert(p);
        out = ((in << 1) | (in >> kWindowSlots & 1u) << kWindowSlots) & 0x7Fu;
      } else if (d.Is(Opcode::CLOSEWINDOW)) {
        out = (in >> 1) | (in & 1u);
      } else if (ClosesAll(d)) {
        out = 1u;
      }
      for (int q : AllSuccessors(p)) {
        const unsigned merged = counts[q] | out;
        if (merged != counts[q]) {
          counts[q] = merged;
          work.push_back(q);
        }
      }
    }
    return counts;
  }

  // Whether some road after p meets an instruction that closes a window.
  bool ClosedAfter(int p) const {
    std::set<int> seen;
    std::deque<int> road = {p};
    while (!road.empty()) {
      const int q = road.front();
      road.pop_front();
      for (int r : AllSuccessors(q)) {
        if (!seen.insert(r).second) continue;
        if (At(r).Is(Opcode::CLOSEWINDOW) || ClosesAll(At(r))) return true;
        road.push_back(r);
      }
    }
    return false;
  }

  // Runs a forward analysis over every road of the script (calls and returns included): the state
  // each reached instruction can start with, joined over the roads that come to it. join(into,
  // from) merges and says whether `into` grew.
  template <typename State, typename Transfer, typename Join>
  std::map<int, State> Forward(const State& start, Transfer transfer, Join join) const {
    std::map<int, State> in;
    in.emplace(0, start);
    std::deque<int> work = {0};
    while (!work.empty()) {
      const int p = work.front();
      work.pop_front();
      const State out = transfer(p, in.at(p));
      for (int q : AllSuccessors(p)) {
        auto it = in.find(q);
        if (it == in.end()) {
          in.emplace(q, out);
          work.push_back(q);
        } else if (join(it->second, out)) {
          work.push_back(q);
        }
      }
    }
    return in;
  }

  // The longest value each stored variable can hold at a point of the script; the variables of
  // the current directory have fixed longest values.
  enum Stored { kChoice, kInput, kBoot, kUser1, kUser2, kUser3, kStoredCount };
  using Lengths = std::array<size_t, kStoredCount>;

  struct Growth {
    size_t length = 0;
    std::string widest;  // the variable that adds most, with its longest value
  };

  // The longest a text can be once its variables are replaced: each name gives way to the
  // longest value its variable can have there.
  static Growth Expanded(const std::string& text, const Lengths& lengths) {
    struct Variable {
      std::string_view name;
      size_t longest;
    };
    const Variable variables[] = {
        {"$CHOICERESULT", lengths[kChoice]}, {"$INPUTRESULT", lengths[kInput]},
        {"$BOOTDRIVE", lengths[kBoot]},      {"$CURRENTPATH", 60},
        {"$CURRENTDRIVE", 2},                {"$CURRENTDIR", 57},
        {"$USERVAR1", lengths[kUser1]},      {"$USERVAR2", lengths[kUser2]},
        {"$USERVAR3", lengths[kUser3]}};
    Growth g;
    long long length = static_cast<long long>(text.size());
    long long grown = 0;
    for (const Variable& v : variables) {
      long long count = 0;
      for (size_t at = text.find(v.name); at != std::string::npos;
           at = text.find(v.name, at + v.name.size()))
        ++count;
      if (count == 0) continue;
      const long long growth = count * (static_cast<long long>(v.longest) -
                                        static_cast<long long>(v.name.size()));
      length += growth;
      if (growth > grown) {
        grown = growth;
        g.widest = std::string(v.name) + " at its longest (" + std::to_string(v.longest) + ")";
      }
    }
    g.length = static_cast<size_t>(std::max(0LL, length));
    return g;
  }

  // What the instruction at p leaves in the variables.
  Lengths AfterVariables(int p, Lengths in) const {
    const Decoded& d = At(p);
    auto set = [&](Stored v, size_t length) { in[v] = std::min(length, kTextLimit); };
    const Lengths before = in;
    switch (d.Op()) {
      case Opcode::INPUT:
        // ESC keeps the old value; ENTER stores the field, at most its width or the default.
        set(kInput, std::max({before[kInput], static_cast<size_t>(d.bytes[2]),
                              Expanded(Text(d.texts[0]), before).length}));
        break;
      case Opcode::MENU: {
        size_t longest = 0;
        for (int q = p + kStep; q < menuAfter_.at(p); q += kStep)
          longest = std::max(longest, Expanded(Text(At(q).texts[1]), before).length);
        set(kChoice, longest);
        break;
      }
      case Opcode::SETVAR1:
      case Opcode::SETVAR2:
      case Opcode::SETVAR3:
        set(d.Is(Opcode::SETVAR1)   ? kUser1
            : d.Is(Opcode::SETVAR2) ? kUser2
                                    : kUser3,
            Expanded(Text(d.texts[0]), before).length);
        break;
      case Opcode::FINDBOOT:
      case Opcode::SHELL:
        set(kBoot, 3);
        break;
      default:
        break;
    }
    return in;
  }

  // The texts an instruction fetches, with those of the inner instructions its block reads.
  std::vector<std::pair<const Decoded*, int>> TextsRead(int p) const {
    std::vector<std::pair<const Decoded*, int>> texts;
    for (int t : At(p).texts) texts.push_back({&At(p), t});
    int end = p;
    if (auto it = blockEnd_.find(p); it != blockEnd_.end()) end = it->second;
    if (auto it = menuAfter_.find(p); it != menuAfter_.end()) end = it->second - kStep;
    for (int q = p + kStep; q <= end && q <= kLast; q += kStep)
      for (int t : At(q).texts) texts.push_back({&At(q), t});
    return texts;
  }

  void CheckTextLengths() {
    variablesAt_ = Forward(
        Lengths{}, [&](int p, const Lengths& in) { return AfterVariables(p, in); },
        [](Lengths& into, const Lengths& from) {
          bool grew = false;
          for (size_t k = 0; k < into.size(); ++k)
            if (from[k] > into[k]) into[k] = from[k], grew = true;
          return grew;
        });
    for (const auto& [p, lengths] : variablesAt_)
      for (const auto& [d, t] : TextsRead(p))
        if (d->line > 0) CheckTextLength(*d, t, lengths);
  }

  // Text t of instruction d with its variables at their longest: cut, or past the screen's edge.
  void CheckTextLength(const Decoded& d, int t, const Lengths& lengths) {
    const Growth g = Expanded(Text(t), lengths);
    const int column = TextColumn(d, t);
    const std::string with = g.widest.empty() ? std::string() : " with " + g.widest;
    if (g.length > kTextLimit) {
      Warn(d.line,
           "a text of " + std::string(d.info->name) + " can reach " + std::to_string(g.length) +
               " characters" + with + "; the installer cuts it at " + std::to_string(kTextLimit),
           column);
    } else if (d.Is(Opcode::PRINTAT) && d.bytes[0] >= 1 && d.bytes[0] <= kScreenColumns &&
               d.bytes[0] - 1 + g.length > kScreenColumns) {
      Warn(d.line,
           "the text starts at column " + std::to_string(d.bytes[0]) + " and can be " +
               std::to_string(g.length) + " characters long" + with +
               ", so it passes column 80 and goes on at the start of the next row",
           column);
    } else if (d.Is(Opcode::BOTTOMLINE) && g.length > kScreenColumns - 1) {
      Warn(d.line, "BOTTOMLINE shows 79 characters; this text can be " +
                       std::to_string(g.length) + " long and loses its end",
           column);
    }
  }

  // Positions, boxes and colours the screen cannot show as written.
  void CheckScreenPlaces() {
    for (const Decoded& d : slots_) {
      if (!d.info || d.line == 0) continue;
      if (d.Is(Opcode::PRINTAT) || d.Is(Opcode::INPUT) ||
          (d.Is(Opcode::STATUSAT) && (ByteOf(d, "col") != 0 || ByteOf(d, "row") != 0)))
        CheckCursorPlace(d);
      if (d.Is(Opcode::WINDOW)) CheckWindowPlace(d);
      if (d.Is(Opcode::MENU)) CheckMenuPlace(d);
      CheckBackgrounds(d);
    }
  }

  // The operand of that name, and where it was written.
  uint8_t ByteOf(const Decoded& d, std::string_view name) const {
    return d.bytes[static_cast<size_t>(ByteIndex(d, name))];
  }
  int OperandColumn(const Decoded& d, std::string_view name) const {
    return ByteColumn(d, ByteIndex(d, name));
  }

  static bool OffScreen(int left, int top, int right, int bottom) {
    return left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows;
  }
  static std::string Span(int left, int top, int right, int bottom) {
    return "columns " + std::to_string(left) + " to " + std::to_string(right) + ", rows " +
           std::to_string(top) + " to " + std::to_string(bottom);
  }

  // Where PRINTAT, INPUT and a placed STATUSAT put the cursor, and an INPUT field's end.
  void CheckCursorPlace(const Decoded& d) {
    const std::string name(d.info->name);
    const int col = ByteOf(d, "col"), row = ByteOf(d, "row");
    if (col < 1 || col > kScreenColumns)
      Error(d.line, name + " column " + std::to_string(col) +
                        " is off the screen (1 to 80): the cursor stays where it was",
            OperandColumn(d, "col"));
    else if (row < 1 || row > kScreenRows)
      Error(d.line, name + " row " + std::to_string(row) +
                        " is off the screen (1 to 25): the cursor stays where it was",
            OperandColumn(d, "row"));
    else if (d.Is(Opcode::INPUT) && col - 1 + ByteOf(d, "width") > kScreenColumns)
      Error(d.line, "the INPUT field of width " + std::to_string(ByteOf(d, "width")) +
                        " from column " + std::to_string(col) + " passes column 80",
            OperandColumn(d, "width"));
  }

  // A window's room inside, and what it covers with its frame and shadow.
  void CheckWindowPlace(const Decoded& d) {
    console::WindowRecord w;
    w.column = static_cast<int8_t>(ByteOf(d, "col"));
    w.row = static_cast<int8_t>(ByteOf(d, "row"));
    w.width = static_cast<int8_t>(ByteOf(d, "width"));
    w.height = static_cast<int8_t>(ByteOf(d, "height"));
    w.framed = ByteOf(d, "framed") == 1;
    w.shadow = ByteOf(d, "shadow") == 1;
    const console::Rect r = console::WindowExtent(w);
    if (w.width < 1 || w.height < 1) {
      Error(d.line, "the window has no room inside (width " + std::to_string(w.width) +
                        ", height " + std::to_string(w.height) + ")",
            OperandColumn(d, w.width < 1 ? "width" : "height"));
      return;
    }
    if (!OffScreen(r.left, r.top, r.Right(), r.Bottom())) return;
    const std::string with = w.framed && w.shadow ? ", with its frame and shadow,"
                             : w.framed           ? ", with its frame,"
                             : w.shadow           ? ", with its shadow,"
                                                  : "";
    Error(d.line, "the window" + with + " covers " + Span(r.left, r.top, r.Right(), r.Bottom()) +
                      ": it leaves the 80 x 25 screen",
          OperandColumn(d, "col"));
  }

  // A menu's boxes side by side or one under another, with the highlight frame around them.
  void CheckMenuPlace(const Decoded& d) {
    const int items = std::max(1, (menuAfter_.at(d.position) - d.position) / kStep - 1);
    const int col = ByteOf(d, "col"), row = ByteOf(d, "row"), width = ByteOf(d, "width"),
              height = ByteOf(d, "height"), gap = ByteOf(d, "gap");
    const bool down = ByteOf(d, "layout") == 1;
    const int frame = ByteOf(d, "hiframe") <= 15 ? 1 : 0;
    const int right = down ? col + width - 1 : col + items * (width + gap) - gap - 1;
    const int bottom = down ? row + items * (height + gap) - gap - 1 : row + height - 1;
    if (width < 1 || height < 1)
      Error(d.line, "the menu's boxes have no room (width " + std::to_string(width) +
                        ", height " + std::to_string(height) + ")",
            OperandColumn(d, width < 1 ? "width" : "height"));
    else if (OffScreen(col - frame, row - frame, right + frame, bottom + frame))
      Error(d.line, "the menu's " + std::to_string(items) + " boxes" +
                        (frame ? " with the highlight frame" : "") + " cover " +
                        Span(col - frame, row - frame, right + frame, bottom + frame) +
                        ": they leave the 80 x 25 screen",
            OperandColumn(d, "col"));
  }

  // The screen keeps only the lower three bits of a background.
  void CheckBackgrounds(const Decoded& d) {
    const InstructionForm* form = FormOf(static_cast<uint8_t>(d.Op()));
    for (const OperandForm& op : form->operands) {
      if (op.name != "bg" && op.name != "hibg") continue;
      const int bg = ByteOf(d, op.name);
      if (bg > 7)
        Warn(d.line, std::string(d.info->name) + " " + std::string(op.name) + " " +
                         std::to_string(bg) + ": a background is 0 to 7, so this shows as " +
                         std::to_string(bg & 7),
             OperandColumn(d, op.name));
    }
  }

  // What COPYFILES and EXTRACT take as names: only "*." or ".*" makes a pattern.
  void CheckCopyNames() {
    for (const Decoded& d : slots_)
      if (d.line > 0 && (d.Is(Opcode::COPYFILES) || d.Is(Opcode::EXTRACT))) CheckCopyName(d);
    CheckCopyDestinations();
  }

  void CheckCopyName(const Decoded& d) {
    std::string name;
    for (char c : platform::AsciiUpper(Text(d.texts[0])))
      if (c != ' ') name += c;
    const bool wild = name.find_first_of("*?") != std::string::npos;
    const bool pattern =
        name.find("*.") != std::string::npos || name.find(".*") != std::string::npos;
    if (d.Is(Opcode::EXTRACT) && wild)
      Error(d.line, "EXTRACT takes one archive by name, not a pattern: \"" + name +
                        "\" is looked for as it stands and fails with \"Cannot locate file\"",
            TextColumn(d, d.texts[0]));
    else if (d.Is(Opcode::COPYFILES) && wild && !pattern)
      Error(d.line, "\"" + name + "\" is no pattern to the installer (only a name with *. or .* " +
                        "is one): it is looked for as a plain name and fails with \"Cannot " +
                        "locate file\"",
            TextColumn(d, d.texts[0]));
  }

  // A copy before any DESTDIR of its block goes to the root of the current drive.
  void CheckCopyDestinations() {
    for (const auto& [opener, end] : blockEnd_) {
      if (!At(opener).Is(Opcode::COPYBLOCK)) continue;
      for (int q = opener + kStep; q < end && !At(q).Is(Opcode::DESTDIR); q += kStep) {
        if ((At(q).Is(Opcode::COPYFILES) || At(q).Is(Opcode::EXTRACT)) && At(q).line > 0) {
          Error(At(q).line, std::string(At(q).info->name) +
                                " before any DESTDIR of its block: the destination is then empty, "
                                "and the files go to the root of the current drive");
          break;
        }
      }
    }
  }

  void CheckUnusedTexts() {
    std::set<int> used;
    for (const Decoded& d : slots_) {
      if (!d.info) continue;
      used.insert(d.texts.begin(), d.texts.end());
    }
    for (int k = 0; k < ScriptImage::kTexts; ++k)
      if (assembly_.textLines[static_cast<size_t>(k)] > 0 && !used.count(k))
        Warn(assembly_.textLines[static_cast<size_t>(k)],
             "text " + std::to_string(k) + " is used by no instruction");
  }

  // CHECKSPACE checks only when a NEEDSPACE has set a number of bytes before it on its road.
  void CheckSpaceRoads() {
    const std::map<int, bool> unset = Forward(
        true,
        [&](int p, bool in) {
          const Decoded& d = At(p);
          if (!d.Is(Opcode::NEEDSPACE)) return in;
          return std::all_of(d.bytes.begin(), d.bytes.end(), [](uint8_t b) { return b == 0; });
        },
        [](bool& into, bool from) {
          const bool grew = from && !into;
          into = into || from;
          return grew;
        });
    for (const auto& [p, none] : unset)
      if (none && At(p).Is(Opcode::CHECKSPACE) && At(p).line > 0)
        Warn(At(p).line,
             "no NEEDSPACE sets a number of bytes before this CHECKSPACE on some road to it: "
             "there it checks nothing");
  }

  // A loop in which nothing waits for a key or ends the run goes round for ever once entered:
  // only a key changes what IFKEY sees. Loops through calls, returns, or instructions that may
  // ask the user (copies, edits, programs) are left alone.
  void CheckEndlessLoops() {
    for (const std::vector<int>& loop : LoopFinder(*this).Loops()) {
      if (std::any_of(loop.begin(), loop.end(), [&](int p) { return MayWaitOrLeave(At(p)); }))
        continue;
      std::set<int> lines;
      for (int p : loop)
        if (At(p).line > 0) lines.insert(At(p).line);
      if (lines.empty()) continue;
      std::string list;
      for (int line : lines) list += (list.empty() ? "" : ", ") + std::to_string(line);
      Warn(*lines.begin(), "this loop never waits for a key and nothing in it ends the run: once "
                           "round, the run goes round it for ever (lines " + list + ")");
    }
  }

  // Instructions that wait for the user, may ask them, or leave the plain flow.
  static bool MayWaitOrLeave(const Decoded& d) {
    switch (d.Op()) {
      case Opcode::WAITKEY:
      case Opcode::INPUT:
      case Opcode::MENU:
      case Opcode::VIEWFILE:
      case Opcode::CALL:
      case Opcode::RETURN:
      case Opcode::COPYBLOCK:
      case Opcode::EDITFILE:
      case Opcode::WRITEFILE:
      case Opcode::RUN:
      case Opcode::SHELL:
      case Opcode::CHECKSPACE:
      case Opcode::NEEDDOS:
        return true;
      default:
        return false;
    }
  }

  // The loops of the plain flow (no call edges) among the reached places: its strongly connected
  // parts that hold a cycle, by Tarjan's method.
  class LoopFinder {
   public:
    explicit LoopFinder(const Checker& checker) : checker_(checker) {}
    std::vector<std::vector<int>> Loops() {
      for (int p : checker_.reached_)
        if (!index_.count(p)) Visit(p);
      return std::move(loops_);
    }

   private:
    void Visit(int p) {
      index_[p] = low_[p] = counter_++;
      stack_.push_back(p);
      onStack_.insert(p);
      std::vector<int> next, calls;
      checker_.Successors(p, &next, &calls);
      for (int q : next) {
        if (!checker_.reached_.count(q)) continue;
        if (!index_.count(q)) {
          Visit(q);
          low_[p] = std::min(low_[p], low_[q]);
        } else if (onStack_.count(q)) {
          low_[p] = std::min(low_[p], index_[q]);
        }
      }
      if (low_[p] == index_[p]) TakePart(p, next);
    }

    // The part p is the root of, off the stack; a loop when it has more than p or p goes to itself.
    void TakePart(int p, const std::vector<int>& next) {
      std::vector<int> part;
      int q;
      do {
        q = stack_.back();
        stack_.pop_back();
        onStack_.erase(q);
        part.push_back(q);
      } while (q != p);
      if (part.size() > 1 || std::count(next.begin(), next.end(), p) > 0)
        loops_.push_back(std::move(part));
    }

    const Checker& checker_;
    std::map<int, int> index_, low_;
    std::vector<int> stack_;
    std::set<int> onStack_;
    int counter_ = 0;
    std::vector<std::vector<int>> loops_;
  };

  // The message lines the script can bring up: the viewer's prompts, and the title, explanation
  // and prompt of every error its instructions can report.
  std::set<int> ShownMessages() const {
    const std::vector<int> fileErrors = {2, 3, 4, 5, 15, 101, 103, 150, 152, 154, 156, 157, 158, 0};
    std::set<int> errors;
    std::set<int> lines;
    auto add = [&](std::initializer_list<int> numbers) { errors.insert(numbers); };
    for (int p : reached_) {
      std::vector<int> inner;
      if (auto it = blockEnd_.find(p); it != blockEnd_.end())
        for (int q = p + kStep; q <= it->second; q += kStep) inner.push_back(q);
      inner.push_back(p);
      for (int q : inner) {
        switch (At(q).Op()) {
          case Opcode::COPYFILES:
          case Opcode::WRITEFILE:
          case Opcode::EDITEND:
          case Opcode::DESTDIR:
            errors.insert(fileErrors.begin(), fileErrors.end());
            if (!At(q).Is(Opcode::EDITEND) && !At(q).Is(Opcode::DESTDIR))
              add({console::ErrorFileExists});
            break;
          case Opcode::EXTRACT:
            errors.insert(fileErrors.begin(), fileErrors.end());
            add({console::ErrorFileExists, console::ErrorCompressedFile,
                 console::ErrorOutOfMemory});
            break;
          case Opcode::DISKLABEL:
            add({console::ErrorDiskLabel});
            break;
          case Opcode::CHECKSPACE:
            add({5, console::ErrorDiskSpace});
            break;
          case Opcode::NEEDDOS:
            add({console::ErrorDosVersion});
            break;
          case Opcode::RUN:
          case Opcode::SHELL:
            add({console::ErrorProgramNotFound, console::ErrorOutOfMemory, 5, 0});
            break;
          case Opcode::VIEWFILE:
            for (int m = 0; m <= 6; ++m) lines.insert(m);
            add({2, 160});
            break;
          default:
            break;
        }
      }
    }
    for (int error : errors) {
      // 0 stands for any number without a dialog of its own.
      const console::ErrorTexts texts = console::ErrorTextsOf(error == 0 ? 999 : error);
      for (int m = texts.title; m <= texts.title + 3; ++m) lines.insert(m);
      lines.insert(texts.prompt);
    }
    return lines;
  }

  std::string Message(const Image& image, int index) const {
    std::string line;
    ScriptImage(std::span<const uint8_t, ScriptImage::kSize>(image)).MessageAt(index, &line);
    return line;
  }

  void CheckMessages() {
    const std::set<int> shown = ShownMessages();
    bool anyWritten = false;
    for (int m = 0; m < ScriptImage::kMessages; ++m)
      anyWritten = anyWritten || !Message(assembly_.image, m).empty();
    if (!anyWritten) {
      if (!shown.empty())
        Warn(0,
             "every message line is empty, so every error dialog the script can bring up is "
             "blank; leave out the lines that are to stay as the standard table has them");
      return;
    }
    for (int m = 0; m < ScriptImage::kMessages; ++m) {
      const int line = assembly_.messageLines[static_cast<size_t>(m)];
      const std::string text = Message(assembly_.image, m);
      if (shown.count(m) && text.empty()) {
        Warn(line, "message line " + std::to_string(m) +
                       " is empty, yet an error dialog this script can bring up shows it");
      } else if (!shown.count(m) && !text.empty() && line > 0 &&
                 !(stock_ && Message(*stock_, m) == text)) {
        Warn(line, "message line " + std::to_string(m) +
                       " is never shown: no instruction of the script reports the error it "
                       "belongs to");
      }
    }
  }

  const Assembly& assembly_;
  const ScriptImage image_;
  const Image* stock_;
  std::array<Decoded, kSlots> slots_{};
  std::map<int, int> blockEnd_;     // opener -> its end instruction
  std::map<int, int> insideBlock_;  // position -> the opener of the block it lies in
  std::map<int, int> insideMenu_;   // item position -> its menu
  std::map<int, int> menuAfter_;    // menu -> the first position after its items
  std::set<int> menuEnds_;          // MENUENDs that end a menu's items
  std::set<int> badTargets_;
  std::map<int, Routine> routines_;
  std::set<int> reached_;
  std::map<int, Lengths> variablesAt_;  // the variables' longest values at each reached place
  std::vector<Finding> findings_;
  std::map<int, int> lineColumns_;  // line -> the column of what it holds
};

}  // namespace

std::vector<Finding> CheckScript(const Assembly& assembly, const Image* stockMessages) {
  return Checker(assembly, stockMessages).Run();
}

}  // namespace scriptasm
