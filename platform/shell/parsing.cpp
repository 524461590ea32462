/*
 * Cuts command lines and DOS paths into their parts and formats text for output. The functions
 * share no state: each works on its arguments alone, and those that give back a string_view point
 * into the caller's text, which must outlive it. Redirections have to be taken out of a line
 * before it is split into words, because the word splitter treats "<" and ">" as ordinary
 * characters.
 */
#include "platform/shell/parsing.h"

#include "platform/bios/ascii.h"

namespace platform::shell {

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

bool HasExtension(std::string_view name) {
  // A dot anywhere counts, even one in a directory part such as "..\X".
  return name.find('.') != std::string_view::npos;
}

bool HasWildcards(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string d(dir);
  // Nothing is added after a colon: "C:" and "A.TXT" give "C:A.TXT", while a backslash there would
  // name the root instead of the drive's current directory.
  if (!d.empty() && d.back() != '\\' && d.back() != ':') d += '\\';
  return d + std::string(name);
}

std::string ApplyPattern(const std::string& source, const std::string& pattern) {
  auto fields = [](std::string_view name, bool pat) {
    // Eight cells for the name and three for the extension, padded with spaces, so that source and
    // pattern can be matched cell by cell. Longer parts are cut to fit.
    std::string f(11, ' ');
    size_t dot = name.find('.');
    auto fill = [&](std::string_view part, size_t at, size_t width) {
      for (size_t i = 0; i < part.size() && i < width; ++i) {
        if (pat && part[i] == '*') {
          for (size_t k = i; k < width; ++k) f[at + k] = '?';
          return;
        }
        f[at + i] = part[i];
      }
    };
    fill(name.substr(0, dot), 0, 8);
    if (dot != std::string_view::npos) fill(name.substr(dot + 1), 8, 3);
    return f;
  };
  std::string s = fields(source, false), p = fields(pattern, true);
  for (size_t i = 0; i < 11; ++i)
    if (p[i] == '?') p[i] = s[i];
  auto strip = [](std::string x) {
    while (!x.empty() && x.back() == ' ') x.pop_back();
    return x;
  };
  std::string name = strip(p.substr(0, 8)), ext = strip(p.substr(8));
  return ext.empty() ? name : name + "." + ext;
}

void SplitCommandWord(std::string_view line, std::string* word, std::string_view* rest) {
  // The character that ends the word stays in rest, so "cd\sub" gives "CD" and "\sub".
  size_t end = 0;
  while (end < line.size() &&
         std::string_view(" \t/\\.,;=+").find(line[end]) == std::string_view::npos)
    ++end;
  *word = AsciiUpper(line.substr(0, end));
  *rest = line.substr(end);
}

std::vector<std::string> Words(std::string_view rest, std::vector<std::string>* switches) {
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '='; };
  std::vector<std::string> words;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && separator(rest[i])) ++i;
    if (i >= rest.size()) break;
    size_t start = i;
    // The first character is stepped over unchecked, since a "/" there begins a switch and would
    // otherwise end it at once, leaving i stuck. A later "/" does end the word: "A.TXT/P" gives
    // "A.TXT" and the switch "/P".
    ++i;
    while (i < rest.size() && !separator(rest[i]) && rest[i] != '/') ++i;
    std::string w(rest.substr(start, i - start));
    if (w[0] == '/')
      switches->push_back(AsciiUpper(w));
    else
      words.push_back(w);
  }
  return words;
}

bool TakeRedirection(std::string* line, std::string* target, bool* append) {
  size_t at = line->find('>');
  if (at == std::string::npos) return false;
  *append = at + 1 < line->size() && (*line)[at + 1] == '>';
  size_t start = at + (*append ? 2 : 1);
  while (start < line->size() && ((*line)[start] == ' ' || (*line)[start] == '\t')) ++start;
  size_t end = start;
  while (end < line->size() && (*line)[end] != ' ' && (*line)[end] != '\t' && (*line)[end] != '>' &&
         (*line)[end] != '<' && (*line)[end] != '|')
    ++end;
  *target = line->substr(start, end - start);
  // Only the first ">" and its target are cut out, and text after them stays: "DIR >A /W" leaves
  // "DIR  /W". The target is empty when no name follows.
  line->erase(at, end - at);
  return true;
}

bool TakeInputRedirection(std::string* line, std::string* target) {
  bool found = false;
  // Every "<" is removed and the last target wins. The search resumes at the same index because
  // the erase has moved the remaining text there.
  for (size_t at = line->find('<'); at != std::string::npos; at = line->find('<', at)) {
    size_t start = at + 1;
    while (start < line->size() && ((*line)[start] == ' ' || (*line)[start] == '\t')) ++start;
    size_t end = start;
    while (end < line->size() && std::string_view(" \t<>|").find((*line)[end]) ==
                                     std::string_view::npos)
      ++end;
    *target = line->substr(start, end - start);
    line->erase(at, end - at);
    found = true;
  }
  return found;
}

std::string Pad(std::string s, size_t width, bool right) {
  // Text already at or over the width is returned whole, never cut.
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

std::string Thousands(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three, but not before the first:
    // 1234567 gets them at i = 1 and 4, giving "1,234,567".
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace platform::shell
