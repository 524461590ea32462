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

std::optional<std::string> Environment::Get(std::string_view name) const {
  auto it = vars_.find(name);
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

}  // namespace platform
