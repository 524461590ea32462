/*
 * Converts between records and lines of text: a kind character, then a tab before each field, then
 * a newline. Escaping leaves no raw tab or newline inside a field, so ParseRecord can split at
 * tabs first and unescape each piece afterwards. It expects the line without its closing newline.
 */
#include "platform/journal/journal_format.h"

#include <charconv>

namespace platform::journal {
namespace {

void Escape(std::string_view text, std::string* out) {
  for (char c : text) {
    switch (c) {
      case '\\':
        *out += "\\\\";
        break;
      case '\t':
        *out += "\\t";
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      default:
        *out += c;
    }
  }
}

bool Unescape(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *out += text[i];
      continue;
    }
    // A backslash with nothing after it, as in a line cut short, makes the text invalid; out then
    // holds only the part before it.
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
        *out += '\\';
        break;
      case 't':
        *out += '\t';
        break;
      case 'n':
        *out += '\n';
        break;
      case 'r':
        *out += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace

std::string FormatRecord(Kind kind, std::initializer_list<std::string_view> fields) {
  std::string line(1, static_cast<char>(kind));
  for (std::string_view field : fields) {
    line += '\t';
    Escape(field, &line);
  }
  line += '\n';
  return line;
}

bool ParseRecord(std::string_view line, Record* record) {
  if (line.empty()) return false;
  record->kind = line[0];
  record->fields.clear();
  // A kind alone has no fields, whereas a kind and one tab has a single empty field, just as
  // FormatRecord writes them.
  if (line.size() == 1) return true;
  if (line[1] != '\t') return false;
  size_t at = 2;
  for (;;) {
    const size_t tab = line.find('\t', at);
    std::string field;
    if (!Unescape(line.substr(at, tab == std::string_view::npos ? line.npos : tab - at), &field))
      return false;
    record->fields.push_back(std::move(field));
    if (tab == std::string_view::npos) return true;
    at = tab + 1;
  }
}

FileState StateOf(const struct stat& st) {
  // Seconds are widened to 64 bits before the multiplication: 2 s and 5 ns give 2000000005.
  return {true, static_cast<uint32_t>(st.st_mode), static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

int64_t ToInt(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number in range: "12x", an empty text and an overflow all give 0,
  // which callers cannot tell from a real 0.
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace platform::journal
