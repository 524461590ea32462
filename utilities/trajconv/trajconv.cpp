#include "utilities/trajconv/trajconv.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/bios/ascii.h"
#include "platform/dos/out_of_reach.h"
#include "utilities/common/ask_yes_no.h"
#include "utilities/common/basic_screen.h"
#include "utilities/common/ending.h"
#include "utilities/common/file_discovery.h"
#include "utilities/common/frame.h"
#include "utilities/common/listing_notice.h"
#include "utilities/trajconv/detect_adapter.h"
#include "utilities/trajconv/renumber.h"
#include "utilities/trajconv/trajectory_files.h"

namespace trajconv {
namespace {

constexpr int kNoticePauseMs = 8000;
constexpr int kStepPauseMs = 3000;
constexpr char kRule = '\xC4';  // ─
const utilities::KindName kTrajectories{"trajectory file", "trajectory files"};

// The banner's box letters are drawn in stand-ins that read easily here.
std::string Box(std::string_view pattern) {
  std::string out;
  for (char c : pattern) {
    switch (c) {
      case 'F':
        out += '\xC9';
        break;  // ╔
      case '7':
        out += '\xBB';
        break;  // ╗
      case 'L':
        out += '\xC8';
        break;  // ╚
      case 'J':
        out += '\xBC';
        break;  // ╝
      case '=':
        out += '\xCD';
        break;  // ═
      case '|':
        out += '\xBA';
        break;  // ║
      case 'T':
        out += '\xCB';
        break;  // ╦
      case 'W':
        out += '\xCA';
        break;  // ╩
      case '[':
        out += '\xCC';
        break;  // ╠
      case ']':
        out += '\xB9';
        break;  // ╣
      default:
        out += c;
    }
  }
  return out;
}

// The product name, four rows of 20 columns.
constexpr std::array<std::string_view, 4> kNameLetters = {
    "=T= T F==7 F==7 7  F",
    " |  | [=TJ [==] L7FJ",
    " |  | | L7 |  | FJL7",
    " W  W W  W W  W J  L",
};

// A format name in letters three rows high, two columns wide with a blank after each.
std::array<std::string, 3> FormatLettersBox(std::string_view format) {
  auto letter = [](char c) -> std::array<std::string_view, 3> {
    switch (c) {
      case 'C':
        return {"F=", "| ", "L="};
      case 'G':
        return {"F=", "|7", "LJ"};
      case 'A':
        return {"F7", "[]", "WW"};
      default:
        return {"F=", "[=", "L="};  // E
    }
  };
  std::array<std::string, 3> rows;
  for (char c : format)
    for (int r = 0; r < 3; ++r) rows[r] += std::string(letter(c)[r]) + " ";
  return rows;
}

constexpr std::string_view kCreditLine =
    "TRAJCONV v1.0b  \xB3  TIRAX trajectory graphics: CGA and EGA forms, both ways";

std::string Digits(int value) {
  return std::to_string(value);
}

struct Direction {
  TrajectoryForm sourceForm;
  std::string sourceFormat, targetFormat;
  std::string sourceLetters, targetLetters;
};

class Trajconv {
 public:
  explicit Trajconv(platform::Machine& machine) : machine_(machine), screen_(machine) {}

  [[noreturn]] void Run() {
    screen_.HideFunctionKeyLine();
    screen_.SetCursorVisible(false);
    scheme_ = utilities::ReadColourScheme(machine_.dos, kBuiltInColours);
    screen_.Color(7, 0);
    screen_.Cls();
    const std::string adapter = DetectAdapter(machine_.video);
    if (adapter == "MDA") RefuseMonochrome();
    if (adapter == "CGA")
      direction_ = {TrajectoryForm::kEga, "EGA", "CGA", "ET", "CT"};
    else
      direction_ = {TrajectoryForm::kCga, "CGA", "EGA", "CT", "ET"};
    for (;;) {
      ListFiles();
      while (!Translate(Choose())) {
      }
      Complete();
    }
  }

 private:
  void Normal() { screen_.Color(scheme_.normal, scheme_.background); }
  void Highlight() { screen_.Color(scheme_.highlight, scheme_.background); }
  void Inverse() { screen_.Color(scheme_.background, scheme_.normal); }
  void At(int row, int column, std::string_view text) {
    screen_.Locate(row, column);
    screen_.Print(text);
  }
  void Frame(int left, int right, int top, int bottom, int style, bool shadow) {
    utilities::DrawFrame(screen_, frameStyle_, scheme_.background, left, right, top, bottom, style,
                         shadow);
  }

  [[noreturn]] void RefuseMonochrome() {
    screen_.PrintLine();
    screen_.PrintLine();
    At(screen_.CursorRow(), 26, "No graphics adapter detected.");
    At(screen_.CursorRow() + 1, 26, std::string(29, kRule));
    At(screen_.CursorRow() + 1, 15, "This utility requires a graphics-equipped computer.");
    screen_.SleepOrKey(kNoticePauseMs);
    utilities::EndUtility(screen_);
  }

  void Banner() {
    Normal();
    screen_.Cls();
    auto source = FormatLettersBox(direction_.sourceFormat);
    auto target = FormatLettersBox(direction_.targetFormat);
    for (int r = 0; r < 3; ++r) {
      std::string row = Box(kNameLetters[r]) + "   " + Box(source[r]) + (r == 1 ? " TO " : "    ") +
                        Box(target[r]);
      At(2 + r, 18, row);
    }
    At(5, 18, Box(kNameLetters[3]) + "      TRANSLATOR    v1.0b");
    At(6, 18, "\xC8" + std::string(47, kRule));
    Frame(6, 76, 1, 7, 2, true);
    Inverse();
    // Centred in the bar across the whole row.
    std::string credit = std::string((80 - kCreditLine.size()) / 2, ' ') + std::string(kCreditLine);
    credit.resize(80, ' ');
    At(25, 1, credit);
  }

  // One form's files as the listing shows them.
  struct Listed {
    std::vector<std::string> names;
    int leftOut = 0;            // files of the form that are not listed
    std::string notRenumbered;  // why the names could not be changed; empty when they were
    std::vector<utilities::Rename> renamed;  // what renumbering changed
  };

  // Renumbers one form's files and gives the listed ones, sorted by their number. Where the names
  // cannot be changed the files are still worth translating: they come under the names they have,
  // in the order renumbering would give them.
  Listed Collect(TrajectoryForm form, std::vector<std::string> names) {
    if (names.empty()) return {};
    FileFailure failure;
    FormFiles files;
    Listed listed;
    std::vector<std::string> before = names;
    ExchangeSort(before, LastThree);  // the order renumbering takes them in
    const int code =
        RenumberTrajectoryFiles(machine_.dos, form, std::move(names), &files, &failure);
    // All of them are listed when there are numbers enough; then each keeps its place.
    if (files.listed.size() == before.size())
      listed.renamed = utilities::RenamesBetween(before, files.listed);
    if (code != platform::kDosOk)
      listed.notRenumbered =
          utilities::NotRenumberedText(machine_.dos, {failure.file, failure.other, failure.code});
    else
      ExchangeSort(files.listed, LastCharacter);
    listed.names = std::move(files.listed);
    listed.leftOut = files.leftOut;
    return listed;
  }

  // One line says which files keep their names and how many have no number and are not listed.
  // A form with files left out renames nothing, so at most one form is in each part when both
  // are there.
  void ListingNotice(const Listed& sources, const Listed& targets) {
    std::string counts;
    auto add = [&](int n, const std::string& format) {
      if (n == 0) return;
      if (!counts.empty()) counts += ", ";
      counts += Digits(n) + " " + format + (n == 1 ? " file" : " files");
    };
    add(sources.leftOut, direction_.sourceFormat);
    add(targets.leftOut, direction_.targetFormat);
    std::string forms, notRenumbered;
    for (const auto& [listed, format] : {std::pair{&sources, &direction_.sourceFormat},
                                         std::pair{&targets, &direction_.targetFormat}}) {
      if (listed->notRenumbered.empty()) continue;
      if (notRenumbered.empty()) notRenumbered = listed->notRenumbered;
      forms += (forms.empty() ? "" : " and ") + *format;
    }
    utilities::ListingNotice notice = FoundNotice();
    if (!forms.empty() && !counts.empty())
      notice.remarks.push_back(notRenumbered + ": " + forms + " files; " + counts + " not listed");
    else if (!forms.empty())
      notice.remarks.push_back(notRenumbered + ": the " + forms + " files keep their names");
    else if (!counts.empty())
      notice.remarks.push_back("Not listed (15 numbers to a form): " + counts);
    for (const Listed* listed : {&sources, &targets})
      notice.renamed.insert(notice.renamed.end(), listed->renamed.begin(), listed->renamed.end());
    ShowNotice(notice);
  }

  // What discovery found besides the files it lists: files of both forms' names that hold no
  // trajectory, and files whose names DOS cannot show.
  utilities::ListingNotice FoundNotice() const {
    utilities::ListingNotice notice;
    notice.notOfKind = notOfKind_;
    std::sort(notice.notOfKind.begin(), notice.notOfKind.end());
    for (TrajectoryForm form : {TrajectoryForm::kCga, TrajectoryForm::kEga})
      notice.outOfReach += platform::CountFilesOutOfReach(machine_.dos, TrajectoryPattern(form));
    return notice;
  }

  // The row below the list, centred.
  void ShowNotice(const utilities::ListingNotice& notice) {
    const std::string line = utilities::NoticeText(notice, kTrajectories, 78);
    if (!line.empty()) At(24, 40 - static_cast<int>(line.size()) / 2, line);
  }

  // Position of entry i (from 1) of a list whose columns start at the given ones.
  static std::pair<int, int> ListPosition(int i, const std::array<int, 3>& columns) {
    if (i <= 6) return {i + 11, columns[0]};
    if (i <= 12) return {i + 5, columns[1]};
    return {i - 1, columns[2]};
  }

  void ListFiles() {
    Banner();
    screen_.SetTextWindow(9, 24);
    Normal();
    screen_.Cls();
    const TrajectoryForm targetForm =
        direction_.sourceForm == TrajectoryForm::kCga ? TrajectoryForm::kEga : TrajectoryForm::kCga;
    notOfKind_.clear();
    std::vector<std::string> targetNames =
        FindTrajectoryFiles(machine_.dos, targetForm, &notOfKind_);
    std::vector<std::string> sourceNames =
        FindTrajectoryFiles(machine_.dos, direction_.sourceForm, &notOfKind_);
    if (sourceNames.empty()) NothingToDo();

    At(12, 30, "Processing files...");
    const Listed sources = Collect(direction_.sourceForm, std::move(sourceNames));
    const Listed targets = Collect(targetForm, std::move(targetNames));
    sources_ = sources.names;
    targets_ = targets.names;
    sourcesRenumbered_ = sources.notRenumbered.empty();
    targetCount_ = static_cast<int>(targets_.size());

    screen_.Cls();
    screen_.PrintLine();
    At(10, 8, direction_.sourceFormat + " Graphics Files Present");
    At(10, 47, direction_.targetFormat + " Graphics Files Present");
    At(11, 3, std::string(38, kRule));
    At(11, 42, std::string(38, kRule));
    ListSources();
    ListTargets();
    baseRow_ = std::max(sourceRow_, targetRow_);
    ShowChoicePrompt(static_cast<int>(sources_.size()));
    baseRow_ += 4;
    ListingNotice(sources, targets);
    noticeRowUsed_ = false;
  }

  // The files to convert, each with the key that chooses it.
  void ListSources() {
    keys_.clear();
    for (int i = 1; i <= static_cast<int>(sources_.size()); ++i) {
      const std::string& name = sources_[i - 1];
      auto [row, column] = ListPosition(i, {3, 16, 27});
      screen_.Locate(row, column);
      // Renumbered, a name ends in the key that chooses it; otherwise the key stands before it.
      if (sourcesRenumbered_) {
        keys_ += name.back();
        screen_.Print(name.substr(0, name.size() - 1));
        Highlight();
        screen_.PrintLine(name.substr(name.size() - 1));
      } else {
        keys_ += HexDigit(i);
        Highlight();
        screen_.Print(std::string(1, HexDigit(i)));
        Normal();
        screen_.PrintLine(" " + name);
      }
      Normal();
      if (i <= 6) sourceRow_ = i + 11;
    }
  }

  // The files of the other form there are already.
  void ListTargets() {
    for (int i = 1; i <= targetCount_; ++i) {
      auto [row, column] = ListPosition(i, {42, 55, 68});
      screen_.Locate(row, column);
      screen_.PrintLine(targets_[i - 1]);
      if (i <= 6) targetRow_ = i + 11;
    }
    if (targetCount_ >= kMaxNumberedFiles) At(15, 69, "\xAF limit \xAE");
    if (targetCount_ == 0) At(12, 42, "\xAF none found \xAE");
  }

  // "Press <1> thru <n> to translate ...", framed, below the lists.
  void ShowChoicePrompt(int sourceCount) {
    const int promptColumn = sourceCount > 1 ? 8 : 13;
    screen_.Locate(baseRow_ + 2, promptColumn);
    Normal();
    screen_.Print("Press ");
    Highlight();
    screen_.Print("<1> ");
    if (sourceCount > 1) {
      Normal();
      screen_.Print("thru ");
      Highlight();
      screen_.Print("<" + Digits(sourceCount) + "> ");
    }
    Normal();
    screen_.PrintLine("to translate " + direction_.sourceFormat + " Graphics file to " +
                      direction_.targetFormat + " format.");
    Frame(promptColumn - 2, 82 - promptColumn, baseRow_ + 1, baseRow_ + 3, 1, false);
  }

  [[noreturn]] void NothingToDo() {
    screen_.PrintLine();
    screen_.PrintLine();
    At(screen_.CursorRow(), 23, "No " + direction_.sourceFormat + "-format Trajectory Files Found");
    At(screen_.CursorRow() + 1, 23, "        (...nothing to do!)");
    At(16, 28, "\xCD\xCD\xCD\xAF Press Any Key \xAE\xCD\xCD\xCD");
    // Why files that are there were not found.
    ShowNotice(FoundNotice());
    screen_.SleepOrKey(kNoticePauseMs);
    utilities::EndUtility(screen_);
  }

  // The number key of the chosen file.
  std::string Choose() {
    for (;;) {
      At(baseRow_, 33, " [ESC] exits ");
      platform::KeyEvent k = screen_.WaitKey();
      if (k.Extended()) {
        Refuse();
        continue;
      }
      const char key = platform::AsciiUpper(static_cast<char>(k.ch));
      if (k.ch == platform::key::kEsc) utilities::EndUtility(screen_);
      if ((key >= '1' && key <= '9') || (key >= 'A' && key <= 'F')) {
        if (keys_.find(key) != std::string::npos) return std::string(1, key);
        screen_.Locate(baseRow_, 27);
        screen_.Beep();
        continue;
      }
      Refuse();
    }
  }

  void Refuse() {
    screen_.Beep();
    At(baseRow_, 7, std::string(60, ' '));
  }

  // The new file's name for base: the lowest number no listed target file has (the next one
  // while the numbers are dense) under which nothing in the directory stands, a file of the
  // user's own included. Empty when there is none; *taken then names what holds the first.
  std::string FreeTargetName(const std::string& base, std::string* taken) {
    taken->clear();
    for (int n = 1; n <= kMaxNumberedFiles; ++n) {
      bool listed = false;
      for (const auto& name : targets_) listed = listed || name.back() == HexDigit(n);
      if (listed) continue;
      const std::string name = base + "." + direction_.targetLetters + HexDigit(n);
      uint8_t attributes = 0;
      if (machine_.dos.GetAttributes(name, &attributes) == platform::kDosFileNotFound) return name;
      if (taken->empty()) *taken = name;
    }
    return {};
  }

  // Translates the file of the key; false when there is no number for the new file, which the
  // user is told before the next choice.
  bool Translate(const std::string& key) {
    const std::string sourceFile = sources_[keys_.find(key[0])];
    const std::string base = sourceFile.substr(0, sourceFile.find('.'));
    std::string targetFile, verb;
    bool overwrite = targetCount_ >= kMaxNumberedFiles;
    if (!overwrite) {
      std::string taken;
      targetFile = FreeTargetName(base, &taken);
      if (targetFile.empty()) {
        NoFreeName(sourceFile, taken);
        return false;
      }
      verb = " will be written to ";
    } else {
      // Only a file of the source's own name and number is ever replaced.
      const int number = TrajectoryNumber(sourceFile, direction_.sourceLetters);
      targetFile = base + "." + direction_.targetLetters + HexDigit(number);
      if (number == 0 ||
          std::find(targets_.begin(), targets_.end(), targetFile) == targets_.end()) {
        NoFreeNumber(sourceFile);
        return false;
      }
      verb = " WILL OVERWRITE ";
      screen_.Beep();
    }
    if (noticeRowUsed_) At(baseRow_ + 2, 1, std::string(79, ' '));
    const std::string line = " Translated " + sourceFile + verb + targetFile + "...";
    screen_.Locate(baseRow_, 40 - static_cast<int>(line.size()) / 2);
    screen_.PrintLine(line);
    if (overwrite) {
      screen_.Locate(baseRow_ + 2, 28);
      if (utilities::AskYesNo(screen_, " Proceed?", scheme_.normal, scheme_.background,
                              scheme_.highlight, true) != utilities::kYes)
        utilities::EndUtility(screen_);
    } else {
      screen_.SleepOrKey(kStepPauseMs);
    }
    Inverse();
    At(baseRow_ + 2, 28, "    Translating...   ");
    screen_.SleepOrKey(kStepPauseMs);
    Normal();

    FileFailure failure;
    int code = TranslateFile(machine_.dos, sourceFile, targetFile, direction_.sourceForm,
                             machine_.Now(), overwrite, &failure);
    if (code == platform::kDosOk) return true;
    if (failure.code < 0) {
      const std::string article = direction_.sourceFormat == "EGA" ? "an " : "a ";
      utilities::EndWithReport(screen_,
                               {failure.file + " is not " + article + direction_.sourceFormat +
                                    " trajectory file: line " + Digits(failure.fault.line) + ", " +
                                    failure.fault.what + ".",
                                "Nothing was written."});
    }
    const std::string doing = failure.reading ? "Cannot read " : "Cannot write ";
    utilities::EndWithReport(screen_,
                             {doing + failure.file + ": " + utilities::FileErrorText(failure.code),
                              "No file was changed."});
  }

  void NoFreeNumber(const std::string& sourceFile) {
    ChoiceNotice("No free " + direction_.targetFormat + " number for " + sourceFile +
                 ": nothing was written.");
  }

  void NoFreeName(const std::string& sourceFile, const std::string& taken) {
    ChoiceNotice(taken + " is another file: no " + direction_.targetFormat + " name is free for " +
                 sourceFile + ".");
  }

  // A beep and one line below the choice, centred, until the next translation is announced.
  void ChoiceNotice(const std::string& line) {
    screen_.Beep();
    At(baseRow_ + 2, 1, std::string(79, ' '));
    At(baseRow_ + 2, 40 - static_cast<int>(line.size()) / 2, line);
    noticeRowUsed_ = true;
  }

  void Complete() {
    screen_.Cls();
    At(10, 30, "Translation complete");
    if (direction_.targetFormat == "EGA") {
      At(13, 18, "Trajectory files translated from CGA to EGA");
      At(14, 18, "format may display a range at maximum height");
      At(15, 18, "which is 1/100 of maximum range high or low.");
      Frame(16, 64, 12, 16, 1, false);
      screen_.Locate(18, 25);
    } else {
      screen_.Locate(12, 24);
    }
    Normal();
    if (utilities::AskYesNo(screen_, " Translate Another ?", scheme_.normal, scheme_.background,
                            scheme_.highlight, true) != utilities::kYes)
      utilities::EndUtility(screen_);
    screen_.WholeScreenTextWindow();
    screen_.Cls();
  }

  platform::Machine& machine_;
  utilities::BasicScreen screen_;
  utilities::ColourScheme scheme_;
  utilities::FrameStyle frameStyle_;
  Direction direction_;
  std::vector<std::string> sources_, targets_;
  std::string keys_;                    // the key of each listed source file, in list order
  std::vector<std::string> notOfKind_;  // files of the forms' names that hold no trajectory
  bool sourcesRenumbered_ = true;       // false: the source files are listed under their own names
  int targetCount_ = 0;
  int sourceRow_ = 0, targetRow_ = 0;  // kept from one listing to the next
  int baseRow_ = 0;
  bool noticeRowUsed_ = false;  // the row below the choice holds the no-free-number line
};

}  // namespace

void RunTrajconv(platform::Machine& machine) {
  Trajconv program(machine);
  program.Run();
}

}  // namespace trajconv
