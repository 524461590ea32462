#include "tools/scriptasm/check.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <optional>
#include <set>

#include "install/console/error_dialog.h"
#include "install/script/opcodes.h"

namespace scriptasm {
namespace {

using engine::Opcode;
using engine::ScriptImage;

constexpr int kSlots = ScriptImage::kInstructionBytes / 4;
constexpr int kLast = ScriptImage::kInstructionBytes - 4;
constexpr int kCallSlots = 4;
constexpr int kWindowSlots = 6;
constexpr int kMenuItems = 10;
constexpr size_t kTextLimit = 80;

struct Decoded {
  int position = 0;
  const engine::OpcodeInfo* info = nullptr;  // nullptr: not an instruction (fill, unassigned)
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
    FindRoutines();
    CheckReach();
    CheckCallDepth();
    CheckWindows();
    CheckTextLengths();
    CheckUnusedTexts();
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

  const Decoded& At(int position) const { return slots_[static_cast<size_t>(position / 4)]; }
  static bool Valid(int position) { return position >= 0 && position <= kLast; }

  void Decode() {
    for (int p = 0; p <= kLast; p += 4) {
      Decoded& d = slots_[static_cast<size_t>(p / 4)];
      const engine::ScriptInstruction ins = image_.InstructionAt(p);
      d.position = p;
      d.line = assembly_.instructionLines[static_cast<size_t>(p / 4)];
      d.info = engine::FindOpcode(ins.opcode);
      if (!d.info) continue;
      int operand = ins.OperandPosition();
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

  static int Target(uint8_t high, uint8_t low) { return high * 250 + low; }

  // Blocks whose inner instructions their opener reads: where each ends, and which positions lie
  // inside one.
  void FindBlocks() {
    for (const Decoded& d : slots_) {
      if (d.Is(Opcode::COPYBLOCK) || d.Is(Opcode::EDITFILE)) {
        const Opcode end = d.Is(Opcode::COPYBLOCK) ? Opcode::COPYEND : Opcode::EDITEND;
        int p = d.position + 4;
        while (p <= kLast && !At(p).Is(end)) p += 4;
        if (p > kLast) {
          Error(d.line, std::string(d.info->name) + " has no " +
                            std::string(engine::FindOpcode(static_cast<uint8_t>(end))->name) +
                            " after it: the installer stops here as on a damaged script");
          continue;
        }
        blockEnd_[d.position] = p;
        for (int q = d.position + 4; q <= p; q += 4) insideBlock_[q] = d.position;
      } else if (d.Is(Opcode::MENU)) {
        int p = d.position + 4;
        int items = 0;
        while (p <= kLast && At(p).Is(Opcode::MENUITEM)) {
          insideMenu_[p] = d.position;
          ++items;
          p += 4;
        }
        if (items > kMenuItems)
          Error(d.line, "the menu has " + std::to_string(items) + " items; a menu holds at most " +
                            std::to_string(kMenuItems) +
                            " (the installer stops here as on a damaged script)");
        if (items == 0) Warn(d.line, "the menu has no MENUITEM after it");
        // The handler leaves the position on the first instruction after the items (MENUEND).
        menuAfter_[d.position] = p;
      }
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
    for (int p = menu + 4; p < menuAfter_.at(menu); p += 4) {
      const Decoded& item = At(p);
      if (item.bytes[0] <= 250) targets.push_back(Target(item.bytes[0], item.bytes[1]));
    }
    return targets;
  }

  // Why a target is no place to go, or nullopt when it is one.
  std::optional<std::string> BadTarget(int target) const {
    if (target > kLast)
      return "position " + std::to_string(target) + " is past the last instruction (" +
             std::to_string(kLast) + ")";
    if (target % 4 != 0)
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

  void CheckTargets() {
    for (const Decoded& d : slots_) {
      if (!d.info || d.line == 0) continue;
      std::vector<int> targets = TargetsOf(d);
      if (d.Is(Opcode::MENUITEM) && d.bytes[0] <= 250)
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
        flow(p + 4);
        if (GoodTarget(TargetsOf(d)[0])) flow(TargetsOf(d)[0]);
        return;
      case Opcode::CALL:
        call(TargetsOf(d)[0]);
        flow(p + 4);
        return;
      case Opcode::COPYBLOCK:
      case Opcode::EDITFILE:
        if (auto it = blockEnd_.find(p); it != blockEnd_.end()) flow(it->second + 4);
        return;
      case Opcode::MENU:
        for (int t : MenuTargets(p)) call(t);
        flow(menuAfter_.at(p) + 4);
        return;
      default:
        flow(p + 4);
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
          if (entry == 0 && Valid(p + 4)) next.push_back(p + 4);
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
        for (int q = p + 4; q <= it->second; q += 4) covered.insert(q);
      if (auto it = menuAfter_.find(p); it != menuAfter_.end())
        for (int q = p + 4; q <= it->second && q <= kLast; q += 4) covered.insert(q);
    }
    int runStart = -1;
    for (int p = 0; p <= kLast + 4; p += 4) {
      const bool unreached = p <= kLast && At(p).info && At(p).line > 0 && !covered.count(p);
      if (unreached && runStart < 0) runStart = p;
      if (!unreached && runStart >= 0) {
        const int first = At(runStart).line;
        const int last = At(p - 4).line;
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
    if (At(p).Is(Opcode::RETURN)) {
      for (const auto& [entry, r] : routines_) {
        if (entry == 0 && r.body.count(p) && Valid(p + 4)) next.push_back(p + 4);
        if (!r.body.count(p) || entry == 0) continue;
        for (const auto& [caller, cr] : routines_)
          for (const Call& c : cr.calls)
            if (c.target == entry) {
              const int back = At(c.site).Is(Opcode::MENU) ? menuAfter_.at(c.site) + 4 : c.site + 4;
              if (Valid(back)) next.push_back(back);
            }
      }
    }
    return next;
  }

  void CheckWindows() {
    // The set of window counts (bit n: n windows open) each reached instruction can start with.
    std::map<int, unsigned> counts;
    std::deque<int> work = {0};
    counts[0] = 1u;
    std::set<int> overflowing;
    while (!work.empty()) {
      const int p = work.front();
      work.pop_front();
      const Decoded& d = At(p);
      const unsigned in = counts[p];
      unsigned out = in;
      if (d.Is(Opcode::WINDOW)) {
        if (in & (1u << kWindowSlots)) overflowing.insert(p);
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
    for (int p : overflowing)
      Error(At(p).line, "a seventh window: " + std::to_string(kWindowSlots) +
                            " are open on some road to here and the window stack holds " +
                            std::to_string(kWindowSlots) + ", so this WINDOW draws nothing");
    for (const auto& [p, in] : counts) {
      if (!At(p).Is(Opcode::WINDOW) || overflowing.count(p)) continue;
      std::set<int> seen;
      std::deque<int> road = {p};
      bool closed = false;
      while (!road.empty() && !closed) {
        const int q = road.front();
        road.pop_front();
        for (int r : AllSuccessors(q)) {
          if (!seen.insert(r).second) continue;
          if (At(r).Is(Opcode::CLOSEWINDOW) || ClosesAll(At(r))) closed = true;
          road.push_back(r);
        }
      }
      if (!closed)
        Warn(
            At(p).line,
            "this window is never closed: no road after it meets CLOSEWINDOW, BACKDROP, "
            "CLEARSCREEN, REPAINT or VIEWFILE, so it stays on the screen after the installer ends");
    }
  }

  // The longest value each variable can hold in this script.
  struct Variable {
    std::string_view name;
    size_t longest;
  };

  size_t LongestExpansion(const std::string& text, const std::vector<Variable>& variables,
                          std::string* widest) const {
    size_t length = text.size();
    size_t grown = 0;
    for (const Variable& v : variables) {
      size_t count = 0;
      for (size_t at = text.find(v.name); at != std::string::npos;
           at = text.find(v.name, at + v.name.size()))
        ++count;
      if (count == 0 || v.longest <= v.name.size()) continue;
      const size_t growth = count * (v.longest - v.name.size());
      length += growth;
      if (growth > grown && widest) {
        grown = growth;
        *widest = std::string(v.name) + " at its longest (" + std::to_string(v.longest) + ")";
      }
    }
    return length;
  }

  void CheckTextLengths() {
    std::vector<Variable> variables = {
        {"$CHOICERESULT", 0}, {"$INPUTRESULT", 0},  {"$BOOTDRIVE", 3},
        {"$CURRENTPATH", 60}, {"$CURRENTDRIVE", 2}, {"$CURRENTDIR", 57},
        {"$USERVAR1", 0},     {"$USERVAR2", 0},     {"$USERVAR3", 0}};
    auto set = [&](std::string_view name, size_t value) {
      for (Variable& v : variables)
        if (v.name == name) v.longest = std::max(v.longest, std::min(value, kTextLimit));
    };
    // Values may hold other variables: settle their lengths over a few rounds.
    for (int round = 0; round < 4; ++round) {
      for (const Decoded& d : slots_) {
        if (d.Is(Opcode::INPUT))
          set("$INPUTRESULT", std::max<size_t>(d.bytes[2], Text(d.texts[0]).size()));
        if (d.Is(Opcode::MENUITEM))
          set("$CHOICERESULT", LongestExpansion(Text(d.texts[1]), variables, nullptr));
        if (d.Is(Opcode::SETVAR1))
          set("$USERVAR1", LongestExpansion(Text(d.texts[0]), variables, nullptr));
        if (d.Is(Opcode::SETVAR2))
          set("$USERVAR2", LongestExpansion(Text(d.texts[0]), variables, nullptr));
        if (d.Is(Opcode::SETVAR3))
          set("$USERVAR3", LongestExpansion(Text(d.texts[0]), variables, nullptr));
      }
    }
    for (const Decoded& d : slots_) {
      if (!d.info || d.line == 0) continue;
      for (int t : d.texts) {
        std::string widest;
        const size_t longest = LongestExpansion(Text(t), variables, &widest);
        if (longest > kTextLimit)
          Warn(d.line, "a text of " + std::string(d.info->name) + " can reach " +
                           std::to_string(longest) + " characters with " + widest +
                           "; the installer cuts it at " + std::to_string(kTextLimit));
      }
    }
  }

  void CheckUnusedTexts() {
    std::set<int> used;
    bool bytesRequired = false;
    for (const Decoded& d : slots_) {
      if (!d.info) continue;
      used.insert(d.texts.begin(), d.texts.end());
      if (d.Is(Opcode::NEEDSPACE) &&
          std::any_of(d.bytes.begin(), d.bytes.end(), [](uint8_t b) { return b != 0; }))
        bytesRequired = true;
    }
    for (int k = 0; k < ScriptImage::kTexts; ++k)
      if (assembly_.textLines[static_cast<size_t>(k)] > 0 && !used.count(k))
        Warn(assembly_.textLines[static_cast<size_t>(k)],
             "text " + std::to_string(k) + " is used by no instruction");
    if (bytesRequired) return;
    for (const Decoded& d : slots_)
      if (d.Is(Opcode::CHECKSPACE) && d.line > 0)
        Warn(d.line,
             "no NEEDSPACE sets a number of bytes, so this CHECKSPACE checks nothing and its text "
             "is never used");
  }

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
        for (int q = p + 4; q <= it->second; q += 4) inner.push_back(q);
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
             "the script has no message lines, so every error dialog it can bring up is blank; "
             "copy the .messages section of the shipped script");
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
  std::set<int> badTargets_;
  std::map<int, Routine> routines_;
  std::set<int> reached_;
  std::vector<Finding> findings_;
  std::map<int, int> lineColumns_;  // line -> the column of what it holds
};

}  // namespace

std::vector<Finding> CheckScript(const Assembly& assembly, const Image* stockMessages) {
  return Checker(assembly, stockMessages).Run();
}

}  // namespace scriptasm
