// Reading and writing a BASIC data file as its INPUT # and PRINT # statements do: fields taken
// from one stream of bytes, lines written in print zones.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trajconv {

// INPUT # over a whole file held in memory.
class FieldReader {
 public:
  // The text ends at the first Ctrl-Z, as DOS text files may.
  explicit FieldReader(std::string_view bytes) : bytes_(bytes.substr(0, bytes.find('\x1a'))) {}

  enum class Status { kOk, kPastEnd, kNotANumber };

  // A number ends at a blank, a comma, a line end or the end of the file. A field that is not
  // wholly a number is kNotANumber (BASIC would take 0 or a prefix and go on with damaged data).
  // With overflowMark, a "%" in front (a PRINT USING field too narrow for its value) is skipped.
  Status ReadNumber(float& value, bool overflowMark = false);
  // A text starts after leading blanks and ends at a comma or a line end, trailing blanks
  // dropped; one that begins with a double quote ends at the closing quote. CR LF, LF and CR
  // are all line ends, so an empty line is an empty text whichever ends the file has.
  Status ReadText(std::string& text);
  // True when nothing but blanks and line ends is left. Otherwise FieldLine and FieldText
  // describe what is left.
  bool AtEndOfText();

  // The line (from 1) the last field read began on, for reports.
  int FieldLine() const { return fieldLine_; }
  // The text of the last field read, for reports.
  const std::string& FieldText() const { return fieldText_; }

 private:
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  char Peek() const { return bytes_[pos_]; }
  void Advance();
  // After a field: blanks, then one comma or one line end, are part of it.
  void EndField();

  std::string_view bytes_;
  size_t pos_ = 0;
  int line_ = 1;
  int fieldLine_ = 1;
  std::string fieldText_;
};

// Whether a text written as it stands reads back as itself: not when it holds a comma or a line
// end, starts with a quote, or has blanks at either end (and, after another field on its line,
// not when it is empty: the reader would take the next line for it).
bool ReadsBackBare(std::string_view text, bool afterField);

// PRINT # into a growing byte string: a file has no wrap, zones are 14 columns wide.
class LineWriter {
 public:
  static constexpr int kZoneWidth = 14;

  // Text as it stands (a ";" between items adds nothing).
  LineWriter& Put(std::string_view text);
  // A text field: as it stands, or between double quotes where it would not read back as itself
  // (afterField: another field stands before it on its line).
  LineWriter& Text(std::string_view text, bool afterField = false);
  LineWriter& Number(float value);
  // A "," between items: on to the next zone start after the cursor.
  LineWriter& NextZone();
  // Blanks up to the column, and at least one, so that a field that reached past it is still
  // apart from the next one on the same line.
  LineWriter& PadTo(int column);
  // The end of a PRINT without a trailing separator: CR LF.
  LineWriter& EndLine();

  int Column() const { return column_; }
  const std::string& Bytes() const { return bytes_; }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
  int column_ = 1;
};

}  // namespace trajconv
