// The environment of the program: DOS variables for the programs (in CP437), and the host
// settings (DOS_DRIVE_C and the others) in the host's own encoding.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Environment {
 public:
  Environment() = default;
  static Environment FromHost();

  // A variable as a DOS program sees it, in CP437.
  std::optional<std::string> Get(std::string_view name) const;
  // A variable as the host holds it (UTF-8), for the platform's own settings.
  std::optional<std::string> GetHost(std::string_view name) const;
  // Sets a variable from host text (UTF-8).
  void Set(std::string_view name, std::string_view utf8Value);
  void Unset(std::string_view name) { vars_.erase(std::string(name)); }

  const std::map<std::string, std::string, std::less<>>& HostVariables() const { return vars_; }

 private:
  std::map<std::string, std::string, std::less<>> vars_;
};

}  // namespace platform
