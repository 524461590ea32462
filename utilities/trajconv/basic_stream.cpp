/*
 * Reads fields one after another from a text in memory and builds lines of output with the current
 * column tracked. The read methods step through Advance, which keeps the line count right, and
 * leave the last field's text and line in fieldText_ and fieldLine_. On the writing side text goes
 * through Put, so column_ stays in step for NextZone and PadTo.
 */
#include "utilities/trajconv/basic_stream.h"

#include "utilities/trajconv/basic_number.h"

namespace trajconv {

// Looks at the current byte unchecked, so callers test AtEnd first.
void FieldReader::Advance() {
  // CR LF is one line end, and so is a CR or an LF alone.
  if (bytes_[pos_] == '\n' ||
      (bytes_[pos_] == '\r' && (pos_ + 1 >= bytes_.size() || bytes_[pos_ + 1] != '\n')))
    ++line_;
  ++pos_;
}

// Takes one separator at most: of "5,,7" the second comma stays and makes the next field empty.
void FieldReader::EndField() {
  while (!AtEnd() && Peek() == ' ') Advance();
  if (AtEnd()) return;
  if (Peek() == ',') {
    Advance();
  } else if (Peek() == '\r') {
    Advance();
    if (!AtEnd() && Peek() == '\n') Advance();
  } else if (Peek() == '\n') {
    Advance();
  }
}

// A bad field is consumed too, so the next read starts after it; value is set only on kOk.
FieldReader::Status FieldReader::ReadNumber(float& value, bool overflowMark) {
  while (!AtEnd() && (Peek() == ' ' || Peek() == '\r' || Peek() == '\n')) Advance();
  fieldLine_ = line_;
  fieldText_.clear();
  if (AtEnd()) return Status::kPastEnd;
  while (!AtEnd() && Peek() != ' ' && Peek() != ',' && Peek() != '\r' && Peek() != '\n') {
    fieldText_ += Peek();
    Advance();
  }
  EndField();
  std::string_view digits = fieldText_;
  // Only the view loses the mark; fieldText_ keeps the field as it was read.
  if (overflowMark && !digits.empty() && digits.front() == '%') digits.remove_prefix(1);
  auto number = ParseNumber(digits);
  if (!number) return Status::kNotANumber;
  value = *number;
  return Status::kOk;
}

// Skips blanks but not line ends, so an empty line reads as an empty text.
FieldReader::Status FieldReader::ReadText(std::string& text) {
  while (!AtEnd() && Peek() == ' ') Advance();
  fieldLine_ = line_;
  text.clear();
  if (AtEnd()) {
    fieldText_.clear();
    return Status::kPastEnd;
  }
  if (Peek() == '"') {
    Advance();
    // Commas and line ends belong to a quoted text.
    while (!AtEnd() && Peek() != '"') {
      text += Peek();
      Advance();
    }
    if (!AtEnd()) Advance();
  } else {
    while (!AtEnd() && Peek() != ',' && Peek() != '\r' && Peek() != '\n') {
      text += Peek();
      Advance();
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
  }
  EndField();
  fieldText_ = text;
  return Status::kOk;
}

bool FieldReader::AtEndOfText() {
  while (!AtEnd() && (Peek() == ' ' || Peek() == '\r' || Peek() == '\n')) Advance();
  if (AtEnd()) return true;
  fieldLine_ = line_;
  const size_t end = bytes_.find_first_of("\r\n", pos_);
  fieldText_ = std::string(bytes_.substr(pos_, end == std::string_view::npos ? end : end - pos_));
  return false;
}

bool ReadsBackBare(std::string_view text, bool afterField) {
  if (text.empty()) return !afterField;
  return text.find_first_of(",\r\n") == std::string_view::npos && text.front() != '"' &&
         text.front() != ' ' && text.back() != ' ';
}

LineWriter& LineWriter::Text(std::string_view text, bool afterField) {
  if (ReadsBackBare(text, afterField)) return Put(text);
  return Put("\"").Put(text).Put("\"");
}

LineWriter& LineWriter::Put(std::string_view text) {
  bytes_ += text;
  column_ += static_cast<int>(text.size());
  return *this;
}

LineWriter& LineWriter::Number(float value) {
  return Put(FormatNumber(value));
}

LineWriter& LineWriter::NextZone() {
  // Columns count from 1; at a zone's first column this moves a whole zone on.
  int next = ((column_ - 1) / kZoneWidth + 1) * kZoneWidth + 1;
  return Put(std::string(next - column_, ' '));
}

LineWriter& LineWriter::PadTo(int column) {
  // At or past the column, one blank still separates the items.
  return Put(std::string(column_ < column ? column - column_ : 1, ' '));
}

LineWriter& LineWriter::EndLine() {
  // Appended directly, since Put would count the line end as columns.
  bytes_ += "\r\n";
  column_ = 1;
  return *this;
}

}  // namespace trajconv
