#include "utilities/trajconv/basic_stream.h"

#include "utilities/trajconv/basic_number.h"

namespace trajconv {

void FieldReader::Advance() {
  // CR LF is one line end, and so is a CR or an LF alone.
  if (bytes_[pos_] == '\n' ||
      (bytes_[pos_] == '\r' && (pos_ + 1 >= bytes_.size() || bytes_[pos_ + 1] != '\n')))
    ++line_;
  ++pos_;
}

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

FieldReader::Status FieldReader::ReadNumber(float& value) {
  while (!AtEnd() && (Peek() == ' ' || Peek() == '\r' || Peek() == '\n')) Advance();
  fieldLine_ = line_;
  fieldText_.clear();
  if (AtEnd()) return Status::kPastEnd;
  while (!AtEnd() && Peek() != ' ' && Peek() != ',' && Peek() != '\r' && Peek() != '\n') {
    fieldText_ += Peek();
    Advance();
  }
  EndField();
  auto number = ParseNumber(fieldText_);
  if (!number) return Status::kNotANumber;
  value = *number;
  return Status::kOk;
}

FieldReader::Status FieldReader::ReadText(std::string& text) {
  while (!AtEnd() && (Peek() == ' ' || Peek() == '\n')) Advance();
  fieldLine_ = line_;
  text.clear();
  if (AtEnd()) {
    fieldText_.clear();
    return Status::kPastEnd;
  }
  if (Peek() == '"') {
    Advance();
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

LineWriter& LineWriter::Put(std::string_view text) {
  bytes_ += text;
  column_ += static_cast<int>(text.size());
  return *this;
}

LineWriter& LineWriter::Number(float value) {
  return Put(FormatNumber(value));
}

LineWriter& LineWriter::NextZone() {
  int next = ((column_ - 1) / kZoneWidth + 1) * kZoneWidth + 1;
  return Put(std::string(next - column_, ' '));
}

LineWriter& LineWriter::Tab(int column) {
  if (column_ > column) EndLine();
  return Put(std::string(column - column_, ' '));
}

LineWriter& LineWriter::EndLine() {
  bytes_ += "\r\n";
  column_ = 1;
  return *this;
}

}  // namespace trajconv
