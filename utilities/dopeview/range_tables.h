// Range tables as TIRAX writes them: text files named BASE.Rnn, their order and numbering, and
// which of their lines are worth paging through.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dopeview {

// The search that finds candidates; only names that IsRangeTableName accepts are tables.
constexpr std::string_view kRangeTablePattern = "*.R*";
// Numbers a table can have: two digits in its extension.
constexpr int kMaxTableNumber = 99;

// True for a name whose extension is R followed by one or two digits (R5, R07, R42). Other files
// the search finds, REPORT.RTF or ANALYSIS.R, belong to the user and are left alone.
bool IsRangeTableName(std::string_view name);

// Sorts by the last three characters of each name (the extension of a two-digit table), in
// character-code order: X.R5 (".R5") comes before A.R01 ("R01").
void SortRangeTables(std::vector<std::string>& names);

// The number a name carries now: its last two characters read as a number, 0 when they are not
// one ("R5" gives 0, so a one-digit table always gets a two-digit extension).
int CurrentTableNumber(std::string_view name);

// The name of the table at list position number: base before the first dot, ".R", two digits.
std::string NumberedTableName(std::string_view name, int number);

// The two digits a list position is shown and chosen with: "01" .. "99".
std::string TwoDigits(int number);

// Layout lines are not paged: empty lines, lines with a form feed, and lines holding "Range",
// "Flght", "-----", ">>>", "=" or "End" anywhere. Every other line is a data line.
bool IsLayoutLine(std::string_view line);
// A marked data line holds "[" and is shown emphasised.
bool IsMarkedLine(std::string_view line);

// Splits text arriving in pieces into lines, remembering where each line starts and ends. CR LF, a
// lone CR and a lone LF end a line; Ctrl-Z ends the text, as DOS text files may. A last line
// without a line end counts when it holds anything. Lines longer than kMaxLine keep their first
// kMaxLine characters.
class LineSplitter {
 public:
  static constexpr size_t kMaxLine = 32767;

  // Calls onLine(start, end, line) for every line completed by the piece; end is the position of
  // its line end (or of the end of the text).
  template <class OnLine>
  void Feed(std::string_view piece, OnLine&& onLine);
  template <class OnLine>
  void Finish(OnLine&& onLine);
  bool Ended() const { return ended_; }

 private:
  int64_t position_ = 0;
  int64_t lineStart_ = 0;
  std::string line_;
  bool started_ = false;  // the current line has a character
  bool afterCr_ = false;
  bool ended_ = false;
  int64_t end_ = 0;  // where the text ends, as far as it has come
};

template <class OnLine>
void LineSplitter::Feed(std::string_view piece, OnLine&& onLine) {
  for (size_t i = 0; i < piece.size() && !ended_;) {
    const char c = piece[i];
    const int64_t at = position_ + static_cast<int64_t>(i);
    if (afterCr_) {
      afterCr_ = false;
      if (c == '\n') {
        lineStart_ = at + 1;
        ++i;
        continue;
      }
    }
    if (c == '\r' || c == '\n') {
      onLine(lineStart_, at, std::string_view(line_));
      line_.clear();
      started_ = false;
      lineStart_ = at + 1;
      afterCr_ = c == '\r';
      ++i;
    } else if (c == '\x1a') {
      ended_ = true;
      end_ = at;
    } else {
      // The line's characters up to the next line end or Ctrl-Z, in one step.
      const size_t stop = std::min(piece.find_first_of("\r\n\x1a", i), piece.size());
      if (line_.size() < kMaxLine) line_.append(piece.substr(i, std::min(stop - i, kMaxLine - line_.size())));
      started_ = true;
      i = stop;
    }
  }
  position_ += static_cast<int64_t>(piece.size());
  if (!ended_) end_ = position_;
}

template <class OnLine>
void LineSplitter::Finish(OnLine&& onLine) {
  if (started_) onLine(lineStart_, end_, std::string_view(line_));
  line_.clear();
  started_ = false;
}

}  // namespace dopeview
