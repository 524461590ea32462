#include "platform/dos/environment.h"

#include "platform/bios/cp437.h"

extern char** environ;

namespace platform {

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

namespace {

// Where a DOS variable is held.
std::string_view HostName(std::string_view dosName) {
  return dosName == "PATH" ? std::string_view(kDosPathSetting) : dosName;
}

}  // namespace

std::optional<std::string> Environment::Get(std::string_view name) const {
  auto it = vars_.find(HostName(name));
  if (it == vars_.end()) return std::nullopt;
  return Utf8ToCp437(it->second);
}

std::optional<std::string> Environment::GetHost(std::string_view name) const {
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

void Environment::Set(std::string_view name, std::string_view utf8Value) {
  vars_[std::string(name)] = std::string(utf8Value);
}

void Environment::SetDos(std::string_view name, std::string_view cp437Value) {
  if (cp437Value.empty())
    Unset(HostName(name));
  else
    Set(HostName(name), Cp437TextToUtf8(cp437Value));
}

std::map<std::string, std::string, std::less<>> Environment::DosVariables() const {
  std::map<std::string, std::string, std::less<>> dos;
  for (const auto& [name, value] : vars_)
    if (name != "PATH" && name != kDosPathSetting) dos[name] = Utf8ToCp437(value);
  if (std::optional<std::string> path = Get("PATH")) dos["PATH"] = *path;
  return dos;
}

}  // namespace platform
