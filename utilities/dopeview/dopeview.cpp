#include "utilities/dopeview/dopeview.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/bios/cp437.h"
#include "platform/dos/out_of_reach.h"
#include "utilities/common/ask_yes_no.h"
#include "utilities/common/basic_screen.h"
#include "utilities/common/ending.h"
#include "utilities/common/file_discovery.h"
#include "utilities/common/frame.h"
#include "utilities/common/listing_notice.h"
#include "utilities/dopeview/pager.h"
#include "utilities/dopeview/range_tables.h"
#include "utilities/dopeview/table_files.h"

namespace dopeview {
namespace {

constexpr uint8_t kRuleChar = 196;
constexpr int kListTop = 10;
constexpr int kListBottom = 24;
constexpr int kHeaderLines = 16;
constexpr int kNoTablesPauseMs = 5000;
// After this many entries the listing asks before it goes on.
constexpr int kFirstListing = 50;

// Rows 2 to 6 of the banner from column 7. Written here in UTF-8 for the reader's sake and turned
// into the screen's code page once.
constexpr std::array<const char*, 5> kBannerArt = {
    "══╦══  ╦  ╔══╗  ╔══╗  ═╗ ╔═      ┬─┐ ┌─┐ ┌─┐ ┌── ┬  ┬ ┬ ┌── ┬   ┬ ",
    "  ║    ║  ╠═╦╝  ╠══╣   ╚╦╝       │ │ │ │ ├─┘ ├─  └┐┌┘ │ ├─  │ ┬ │ ",
    "  ║    ║  ║ ╚╗  ║  ║   ╔╩╗       ┴─┘ └─┘ ┴   └──  └┘  ┴ └── └─┴─┘ ",
    "  ╩    ╩  ╩  ╩  ╩  ╩  ═╝ ╚═                           version 1.0a",
    "─────────────────────────────────────────────────────────────────────",
};

constexpr std::string_view kCreditLine =
    "  DOPEVIEW 1.0a  \xb3  lists, renumbers and pages the range tables TIRAX writes    ";
static_assert(kCreditLine.size() == 80);

std::string Rule(size_t length) {
  return std::string(length, static_cast<char>(kRuleChar));
}

const utilities::KindName kTables{"range table", "range tables"};
// The notice row below the prompt, from column 4.
constexpr size_t kNoticeWidth = 76;

class Dopeview {
 public:
  explicit Dopeview(platform::Machine& machine) : machine_(machine), screen_(machine) {}

  [[noreturn]] void Run() {
    screen_.HideFunctionKeyLine();
    index_.Reset();
    scheme_ = utilities::ReadColourScheme(machine_.dos, kBuiltInColours);
    for (;;) {
      DrawBanner();
      std::vector<std::string> names = FindTables();
      if (names.empty()) NothingToDo();
      const int listed = ListTables(names);
      const int position = AskForTable(listed);
      const std::string choice = TwoDigits(position);
      const std::string name = names[static_cast<size_t>(position - 1)];
      names.clear();
      ShowReadingNotice(name);
      View(name, choice);
      if (!ReadAnother()) utilities::EndUtility(screen_);
      index_.Reset();
    }
  }

 private:
  void Normal() { screen_.Color(scheme_.normal, scheme_.background); }
  void Highlight() { screen_.Color(scheme_.highlight, scheme_.background); }
  void Inverse() { screen_.Color(scheme_.background, scheme_.normal); }

  void DrawBanner() {
    Normal();
    screen_.WholeScreenTextWindow();
    screen_.Cls();
    for (size_t i = 0; i < kBannerArt.size(); ++i) {
      screen_.Locate(static_cast<int>(i) + 2, 7);
      screen_.Print(platform::Utf8ToCp437(kBannerArt[i]));
    }
    utilities::DrawFrame(screen_, frameStyle_, scheme_.background, 4, 79, 1, 7, 4, true);
    Inverse();
    screen_.Locate(25, 1);
    screen_.Print(kCreditLine);
    screen_.SetTextWindow(kListTop, kListBottom);
    Normal();
    screen_.Cls();
  }

  // The tables in the current directory, sorted and numbered without gaps; the notice says what
  // the list does not show.
  std::vector<std::string> FindTables() {
    utilities::ListingNotice notice;
    std::vector<std::string> names;
    for (std::string& n : utilities::MatchingNames(machine_.dos, kRangeTablePattern)) {
      if (!IsRangeTableName(n)) continue;
      // A file that only has a table's name is neither listed nor renamed.
      if (LooksLikeRangeTable(machine_.dos, n))
        names.push_back(std::move(n));
      else
        notice.notOfKind.push_back(std::move(n));
    }
    std::sort(notice.notOfKind.begin(), notice.notOfKind.end());
    notice.outOfReach = platform::CountFilesOutOfReach(machine_.dos, kRangeTablePattern);
    notice_ = utilities::NoticeText(notice, kTables, kNoticeWidth);
    if (names.empty()) return names;
    heading_ = std::to_string(names.size()) + " TIRAX-generated Range " +
               (names.size() == 1 ? "Table " : "Tables ") + "found:";
    WriteHeading();
    SortRangeTables(names);
    const std::vector<std::string> before = names;
    // On a medium whose names cannot change the tables are still worth reading: they are listed
    // in the same order under the names they have.
    utilities::RenameFailure failure;
    renumbered_ = RenumberRangeTables(machine_.dos, names, &failure) == platform::kDosOk;
    notice.renamed = utilities::RenamesBetween(before, names);
    const std::string notRenumbered =
        renumbered_ ? "" : utilities::NotRenumberedText(machine_.dos, failure);
    const std::string notShown =
        names.size() > static_cast<size_t>(kMaxTableNumber)
            ? std::to_string(names.size() - kMaxTableNumber) +
                  (names.size() == kMaxTableNumber + 1 ? " more table" : " more tables") +
                  " cannot be shown"
            : "";
    if (!notRenumbered.empty() && !notShown.empty())
      notice.remarks.push_back(notRenumbered + "; " + notShown);
    else if (!notRenumbered.empty())
      notice.remarks.push_back(notRenumbered + ": the tables keep their names");
    else if (!notShown.empty())
      notice.remarks.push_back(notShown + ": numbers end at 99");
    notice_ = utilities::NoticeText(notice, kTables, kNoticeWidth);
    return names;
  }

  [[noreturn]] void NothingToDo() {
    screen_.PrintLine();
    screen_.PrintLine();
    screen_.Locate(screen_.CursorRow(), 29);
    screen_.PrintLine("No Range Tables Found.");
    screen_.Locate(screen_.CursorRow(), 29);
    screen_.Print(" (...nothing to do!)");
    if (!notice_.empty()) {
      // Why files that are there were not found.
      screen_.Locate(screen_.CursorRow() + 2, 4);
      screen_.Print(notice_);
    }
    screen_.WholeScreenTextWindow();
    screen_.SleepOrKey(kNoTablesPauseMs);
    utilities::EndUtility(screen_);
  }

  void WriteHeading() {
    screen_.Locate(screen_.CursorRow(), 4);
    screen_.PrintLine(heading_);
    screen_.Locate(screen_.CursorRow(), 4);
    screen_.PrintLine(Rule(heading_.size()));
  }

  // Lists the tables five to a row and returns how many can be chosen.
  int ListTables(const std::vector<std::string>& names) {
    static constexpr std::array<int, 5> kFieldStart = {64, 4, 19, 34, 49};
    const int listed = std::min(static_cast<int>(names.size()), kMaxTableNumber);
    int listRow = screen_.CursorRow();
    for (int i = 1; i <= listed; ++i) {
      const std::string& name = names[static_cast<size_t>(i - 1)];
      // Renumbered, a name ends in its number; otherwise the number to type stands before it.
      const std::string rest = renumbered_ ? name.substr(0, name.size() - 2) : " " + name;
      const int column =
          kFieldStart[static_cast<size_t>(i % 5)] + 12 - static_cast<int>(rest.size()) - 2;
      if (column < screen_.CursorColumn()) screen_.PrintLine();
      screen_.Locate(screen_.CursorRow(), column);
      if (renumbered_) {
        Normal();
        screen_.Print(rest);
        Highlight();
        screen_.Print(TwoDigits(i));
      } else {
        Highlight();
        screen_.Print(TwoDigits(i));
        Normal();
        screen_.Print(rest);
      }
      Normal();
      listRow = screen_.CursorRow();
      if (i == kFirstListing && listed > kFirstListing) {
        screen_.Locate(listRow + 1, 4);
        screen_.PrintLine(Rule(14) + " more " + Rule(15));
        screen_.Locate(listRow + 2, 4);
        if (utilities::AskYesNo(screen_, "Continue?", scheme_.normal, scheme_.background,
                                scheme_.highlight, true) == utilities::kNo)
          break;
        Normal();
        screen_.Cls();
        heading_ += " (more)";
        WriteHeading();
      }
    }
    screen_.Locate(listRow + 1, 4);
    screen_.PrintLine(Rule(heading_.size()));
    listRow_ = screen_.CursorRow();
    if (!notice_.empty() && listRow_ < kListBottom) {
      // Below the prompt, out of the part of the row that an invalid choice blanks.
      screen_.Locate(listRow_ + 1, 4);
      screen_.Print(notice_);
    }
    return listed;
  }

  // Asks until a listed number is typed and returns it; "00" ends the program.
  int AskForTable(int listed) {
    static constexpr int kBlankFrom = 5;
    static constexpr int kBlankWidth = 60;
    for (;;) {
      screen_.Locate(listRow_, 4);
      Normal();
      screen_.Print("Enter ");
      Highlight();
      screen_.Print("<1>");
      if (listed > 1) {
        Normal();
        screen_.Print(" thru ");
        Highlight();
        screen_.Print("<" + std::to_string(listed) + ">");
      }
      Normal();
      screen_.Print(" to read table (\"00\" exits): ");
      // What is typed stays inside the part of the row that an invalid choice blanks.
      std::string choice = screen_.LineInput(kBlankFrom + kBlankWidth - screen_.CursorColumn());
      if (choice.size() == 1) choice = "0" + choice;
      if (choice == "00") utilities::EndUtility(screen_);
      if (int position = ListPosition(choice, listed)) return position;
      screen_.Locate(listRow_, kBlankFrom);
      screen_.Print(std::string(kBlankWidth, ' '));
    }
  }

  // The list position a choice names, or 0 when it names none.
  static int ListPosition(const std::string& choice, int listed) {
    if (choice.size() != 2 || choice < "01" || choice > "99") return 0;
    if (choice[0] < '0' || choice[0] > '9' || choice[1] < '0' || choice[1] > '9') return 0;
    const int value = (choice[0] - '0') * 10 + (choice[1] - '0');
    return value <= listed ? value : 0;
  }

  void ShowReadingNotice(const std::string& name) {
    screen_.Locate(listRow_, 1);
    screen_.Print(std::string(79, ' '));
    screen_.Locate(listRow_, 26);
    Inverse();
    screen_.PrintLine(" \xaf\xaf Reading " + name + " \xae\xae ");
    Normal();
    // Indexing a long table takes a moment; the notice says why.
    machine_.Present();
  }

  void View(const std::string& name, const std::string& choice) {
    auto fail = [&](int code) {
      utilities::EndWithReport(screen_,
                               {"Cannot read " + name + ": " + utilities::FileErrorText(code)});
    };
    if (int code = BuildLineIndex(machine_.dos, name, index_); code != platform::kDosOk) fail(code);
    TableFile table(machine_.dos, index_, fail);
    if (int code = table.Open(name); code != platform::kDosOk) fail(code);

    screen_.WholeScreenTextWindow();
    screen_.Cls();
    Inverse();
    screen_.Locate(25, 2);
    screen_.Print(" [#" + choice + "] ");
    screen_.Locate(25, 21);
    screen_.Print(" PgUp PgDn Home End or \x18\x19  -  [ESC] exits ");
    Normal();
    screen_.Locate(1, 1);
    for (const std::string& line : table.Header(kHeaderLines))
      if (!line.empty()) screen_.PrintLine(line);
    screen_.SetTextWindow(kPageTop, kPageBottom);
    PageThroughTable(screen_, scheme_, table);
    screen_.WholeScreenTextWindow();
    table.Close();
  }

  bool ReadAnother() {
    Normal();
    screen_.Locate(25, 21);
    screen_.Print(std::string(42, ' '));
    screen_.Locate(25, 27);
    return utilities::AskYesNo(screen_, "Read Another Table?", scheme_.normal, scheme_.background,
                               scheme_.highlight, true) != utilities::kNo;
  }

  platform::Machine& machine_;
  utilities::BasicScreen screen_;
  utilities::ColourScheme scheme_ = kBuiltInColours;
  utilities::FrameStyle frameStyle_;
  LineIndex index_;
  std::string heading_;
  bool renumbered_ = true;  // false: the names could not be changed
  std::string notice_;      // a line below the prompt: not renumbered, or not all shown
  int listRow_ = kListTop;
};

}  // namespace

void RunDopeview(platform::Machine& machine) {
  Dopeview(machine).Run();
}

}  // namespace dopeview
