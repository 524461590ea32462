// The environment of a program, in two parts kept apart. The host variables (UTF-8) are the ones
// the program was started with: the host settings (DOS_DRIVE_C and the others), HOME, TERM, the
// host's PATH. The DOS environment (CP437) is what DOS programs see and SET changes: COMSPEC,
// PATH, PROMPT and what the session sets. Nothing a DOS program does reaches the host variables,
// so no DOS line can set a host setting or a command the host runs.
//
// A program started from here gets the host variables as they are and the DOS environment in one
// variable of its own (kDosEnvironmentSetting). A program started from the host has none; its DOS
// environment is then made from the host settings: COMSPEC (default C:\COMMAND.COM), DOS_PATH as
// PATH, PROMPT $P$G, and the host variables DOS_ENV names.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

inline constexpr const char* kDosPathSetting = "DOS_PATH";
inline constexpr const char* kDosEnvSetting = "DOS_ENV";
inline constexpr const char* kDosEnvironmentSetting = "DOS_ENVIRONMENT";

class Environment {
 public:
  using DosList = std::vector<std::pair<std::string, std::string>>;

  Environment() = default;
  static Environment FromHost();

  // A DOS variable, in CP437.
  std::optional<std::string> Get(std::string_view name) const;
  // Sets a DOS variable (CP437; the name as given, SET upper-cases it first); it goes to the end
  // of the list, as DOS puts it. An empty value removes it.
  void SetDos(std::string_view name, std::string_view cp437Value);
  // The DOS environment in the order it was set.
  const DosList& DosVariables() const { return Dos(); }

  // A host variable (UTF-8), for the platform's own settings.
  std::optional<std::string> GetHost(std::string_view name) const;
  void Set(std::string_view name, std::string_view utf8Value);
  void Unset(std::string_view name) { vars_.erase(std::string(name)); }
  const std::map<std::string, std::string, std::less<>>& HostVariables() const { return vars_; }

  // What a program started from here gets: "NAME=value" for each host variable, and the DOS
  // environment in kDosEnvironmentSetting.
  std::vector<std::string> ForChild() const;

 private:
  // The DOS environment, made from the host variables when it is first used.
  const DosList& Dos() const;

  std::map<std::string, std::string, std::less<>> vars_;
  mutable std::optional<DosList> dos_;
};

// The names DOS_ENV lists (blanks, commas or semicolons between them); false when one is not a
// variable name (letters, digits and _, not starting with a digit).
bool ParseDosEnvNames(std::string_view text, std::vector<std::string>* names);

}  // namespace platform
