// The environment of the program: DOS variables for the programs (in CP437), and the host
// settings (DOS_DRIVE_C and the others) in the host's own encoding. The DOS PATH is kept apart
// from the host's PATH, which finds host programs and the print command: it is held (and handed to
// child programs) as DOS_PATH.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr const char* kDosPathSetting = "DOS_PATH";

class Environment {
 public:
  Environment() = default;
  static Environment FromHost();

  // A variable as a DOS program sees it, in CP437 (PATH is the DOS PATH).
  std::optional<std::string> Get(std::string_view name) const;
  // A variable as the host holds it (UTF-8), for the platform's own settings.
  std::optional<std::string> GetHost(std::string_view name) const;
  // Sets a variable from host text (UTF-8).
  void Set(std::string_view name, std::string_view utf8Value);
  void Unset(std::string_view name) { vars_.erase(std::string(name)); }
  // Sets a variable as a DOS program does (CP437 text; PATH is the DOS PATH); an empty value
  // removes it.
  void SetDos(std::string_view name, std::string_view cp437Value);
  // The variables as a DOS program sees them, in CP437: the DOS PATH in place of the host's.
  std::map<std::string, std::string, std::less<>> DosVariables() const;

  const std::map<std::string, std::string, std::less<>>& HostVariables() const { return vars_; }

 private:
  std::map<std::string, std::string, std::less<>> vars_;
};

}  // namespace platform
