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
  explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}

  enum class Status { kOk, kPastEnd, kNotANumber };

  // A number ends at a blank, a comma, a line end or the end of the file. A field that is not
  // wholly a number is kNotANumber (BASIC would take 0 or a prefix and go on with damaged data).
  Status ReadNumber(float& value);
  // A text starts after leading blanks and ends at a comma or a line end, trailing blanks
  // dropped; one that begins with a double quote ends at the closing quote.
  Status ReadText(std::string& text);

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

// PRINT # into a growing byte string: a file has no wrap, zones are 14 columns wide.
class LineWriter {
 public:
  static constexpr int kZoneWidth = 14;

  // Text as it stands (a ";" between items adds nothing).
  LineWriter& Put(std::string_view text);
  LineWriter& Number(float value);
  // A "," between items: on to the next zone start after the cursor.
  LineWriter& NextZone();
  // TAB(column): blanks up to the column; past it already, the column on the next line.
  LineWriter& Tab(int column);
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
