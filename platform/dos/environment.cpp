/*
 * Keeps host variables in a map and DOS variables in an ordered list, converting between UTF-8 and
 * CP437 where text passes from one to the other. The DOS list is built once, on first use, either
 * by decoding the text a parent handed over or from single host settings; after that, changes to
 * the host map no longer reach it. ForChild encodes the list back into one variable, in the form
 * Decode reads.
 */
#include "platform/dos/environment.h"

#include <algorithm>

#include "platform/bios/ascii.h"
#include "platform/bios/cp437.h"

extern char** environ;

namespace platform {
namespace {

// The DOS environment as handed to a child: one NAME=value a line, in UTF-8. A DOS value holds no
// line end (a typed line and a batch file's line end there), so none is lost.
std::string Encode(const Environment::DosList& list) {
  std::string text;
  for (const auto& [name, value] : list) text += Cp437TextToUtf8(name + "=" + value) + "\n";
  return text;
}

Environment::DosList Decode(std::string_view text) {
  Environment::DosList list;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string entry = Utf8ToCp437(text.substr(at, end - at));
    at = end + 1;
    const size_t eq = entry.find('=');
    // The first equals sign splits the entry, so A=B=C gives A the value B=C; a line with no name
    // before it is skipped.
    if (eq == std::string::npos || eq == 0) continue;
    list.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return list;
}

void Put(Environment::DosList& list, const std::string& name, std::string value) {
  // The old entry goes first, so a changed variable moves to the end and no name is held twice.
  std::erase_if(list, [&name](const auto& entry) { return entry.first == name; });
  if (!value.empty()) list.emplace_back(name, std::move(value));
}

}  // namespace

bool ParseDosEnvNames(std::string_view text, std::vector<std::string>* names) {
  names->clear();
  for (size_t at = 0; at < text.size();) {
    const size_t start = text.find_first_not_of(" \t,;", at);
    if (start == std::string_view::npos) break;
    size_t end = text.find_first_of(" \t,;", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view name = text.substr(start, end - start);
    at = end;
    // On false, names still holds those read before the bad one, so callers must check the result.
    if (name[0] >= '0' && name[0] <= '9') return false;
    for (char c : name)
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
        return false;
    names->emplace_back(name);
  }
  return true;
}

Environment Environment::FromHost() {
  Environment env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    env.vars_[std::string(entry.substr(0, eq))] = std::string(entry.substr(eq + 1));
  }
  return env;
}

const Environment::DosList& Environment::Dos() const {
  if (dos_) return *dos_;
  dos_.emplace();
  // A handed list is taken whole, even when empty: adding defaults here would bring back a PROMPT
  // the parent had removed.
  if (auto handed = GetHost(kDosEnvironmentSetting)) {
    *dos_ = Decode(*handed);
    return *dos_;
  }
  auto host = [this](const char* name) {
    auto value = GetHost(name);
    return value && !value->empty() ? Utf8ToCp437(*value) : std::string();
  };
  const std::string comspec = host("COMSPEC");
  Put(*dos_, "COMSPEC", comspec.empty() ? std::string("C:\\COMMAND.COM") : comspec);
  Put(*dos_, "PATH", host(kDosPathSetting));
  Put(*dos_, "PROMPT", "$P$G");
  std::vector<std::string> names;
  // One bad name discards the whole DOS_ENV list. A named host variable that is set but empty
  // removes the entry made above.
  if (ParseDosEnvNames(GetHost(kDosEnvSetting).value_or(""), &names))
    for (const std::string& name : names)
      if (auto value = GetHost(name)) Put(*dos_, AsciiUpper(name), Utf8ToCp437(*value));
  return *dos_;
}

std::optional<std::string> Environment::Get(std::string_view name) const {
  for (const auto& [n, value] : Dos())
    if (n == name) return value;
  return std::nullopt;
}

void Environment::SetDos(std::string_view name, std::string_view cp437Value) {
  Dos();
  std::string value(cp437Value);
  // A line end inside a value would split it into two entries when Encode's text is decoded.
  std::erase_if(value, [](char c) { return c == '\r' || c == '\n'; });
  Put(*dos_, std::string(name), std::move(value));
}

std::optional<std::string> Environment::GetHost(std::string_view name) const {
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

void Environment::Set(std::string_view name, std::string_view utf8Value) {
  vars_[std::string(name)] = std::string(utf8Value);
}

std::vector<std::string> Environment::ForChild() const {
  std::vector<std::string> entries;
  for (const auto& [name, value] : vars_)
    if (name != kDosEnvironmentSetting) entries.push_back(name + "=" + value);
  entries.push_back(std::string(kDosEnvironmentSetting) + "=" + Encode(Dos()));
  return entries;
}

}  // namespace platform
