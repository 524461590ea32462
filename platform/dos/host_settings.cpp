#include "platform/dos/host_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/bios/ascii.h"
#include "platform/bios/cp437.h"

namespace platform {
namespace {

// DOS_VERSION: "3.30" is 3 and 30, "5.0" is 5 and 0, "3.3" is 3 and 30 (hundredths, as DOS counts).
std::optional<DosVersion> ParseVersion(const std::string& text) {
  size_t dot = text.find('.');
  std::string a = text.substr(0, dot), b = dot == std::string::npos ? "" : text.substr(dot + 1);
  if (a.empty() || a.size() > 2 || b.size() > 2) return std::nullopt;
  for (char c : a + b)
    if (c < '0' || c > '9') return std::nullopt;
  return DosVersion{std::stoi(a), b.empty() ? 0 : std::stoi(b.size() == 1 ? b + "0" : b)};
}

std::optional<uint8_t> ParseVideoMode(const std::string& text) {
  if (text == "3") return uint8_t{3};
  if (text == "7") return uint8_t{7};
  return std::nullopt;
}

// A set, non-empty value.
std::optional<std::string> Given(const Environment& env, const std::string& name) {
  auto value = env.GetHost(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::optional<uint32_t> ParseSerialNumber(const std::string& text) {
  if (text.size() != 9 || text[4] != '-') return std::nullopt;
  uint32_t n = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    if (k == 4) continue;
    const char c = text[k];
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    n = n << 4 | static_cast<uint32_t>(digit);
  }
  return n;
}

class Checker {
 public:
  explicit Checker(std::vector<std::string>* errors) : errors_(errors) {}
  void Bad(const std::string& name, const std::string& value, const std::string& allowed) {
    // The value as typed, but no control byte of it reaches the terminal the line is shown on.
    if (errors_) errors_->push_back(EscapeControls(name + "=" + value + ": " + allowed));
  }

 private:
  std::vector<std::string>* errors_;
};

// A setting's value parsed into *into when there is one; a value that does not parse is reported
// with the rule it breaks.
template <typename T, typename Parse>
void ParseGiven(Checker& check, const std::string& name, const std::optional<std::string>& value,
                Parse parse, const std::string& rule, std::optional<T>* into) {
  if (!value) return;
  *into = parse(*value);
  if (!*into) check.Bad(name, *value, rule);
}

void ParseDrives(const Environment& env, const std::string& workingDir, HostSettings& s,
                 Checker& check) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const size_t i = static_cast<size_t>(letter - 'A');
    const std::string suffix(1, letter);
    if (auto root = Given(env, "DOS_DRIVE_" + suffix)) {
      std::string r = (*root)[0] == '/' ? *root : workingDir + "/" + *root;
      while (r.size() > 1 && r.back() == '/') r.pop_back();
      struct stat st;
      if (letter == 'C' && !s.home.empty() && r == DefaultDriveC(s.home)) {
        // Named or not, the default C: is made when it is first used.
      } else if (stat(r.c_str(), &st) != 0) {
        // Found missing now rather than as "Drive is not ready" halfway through an installation.
        check.Bad("DOS_DRIVE_" + suffix, *root,
                  "must name an existing directory, and " + r + " does not exist");
      } else if (!S_ISDIR(st.st_mode)) {
        check.Bad("DOS_DRIVE_" + suffix, *root, "must name a directory, and that is not one");
      } else {
        s.drives[i] = std::move(r);
      }
    }
    if (auto label = env.GetHost("DOS_LABEL_" + suffix)) s.labels[i] = Utf8ToCp437(*label);
    ParseGiven(check, "DOS_SERIAL_" + suffix, Given(env, "DOS_SERIAL_" + suffix),
               ParseSerialNumber,
               "must be a volume serial number: two groups of 4 hexadecimal digits, 1A2B-3C4D",
               &s.serials[i]);
  }
}

// What stands in the way of reading the key script at path; empty when nothing does. A pipe or
// FIFO is allowed (keys may come from another program); a directory is no script.
std::string KeyScriptFault(const std::string& path) {
  if (path.empty()) return "must name a key script file";
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return std::string("must name a key script file (") + std::strerror(errno) + ")";
  if (S_ISDIR(st.st_mode)) return "must name a key script file, and that is a directory";
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string("must name a key script file that can be read (") +
                     std::strerror(errno) + ")";
  close(fd);
  return {};
}

// What stands in the way of appending screens to path; empty when nothing does. A file that is
// not there yet is made by the first screen, so its directory must take it; nothing is made here.
std::string ScreenDumpFault(const std::string& path) {
  if (path.empty()) return "must name a file the screens are appended to";
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      return "must name a file the screens are appended to, and that is a directory";
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      return std::string("must name a file that can be written (") + std::strerror(errno) + ")";
    close(fd);
    return {};
  }
  if (errno != ENOENT)
    return std::string("must name a file that can be written (") + std::strerror(errno) + ")";
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return "must name a file in a directory that exists";
  if (access(dir.c_str(), W_OK | X_OK) != 0)
    return std::string("must name a file that can be made (") + std::strerror(errno) + ")";
  return {};
}

}  // namespace

std::string DefaultDriveC(const std::string& home) {
  std::string h = home;
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  return h + "/dos/c";
}

namespace {

// A file setting, kept when the file will do and otherwise reported with what stands in the way.
// A relative file is one in the working directory.
void FileSetting(Checker& check, const Environment& env, const std::string& name,
                 const std::string& workingDir, std::string (*fault)(const std::string&),
                 std::optional<std::string>* into) {
  const std::optional<std::string> v = env.GetHost(name);
  if (!v) return;
  const std::string path = v->empty() || (*v)[0] == '/' ? *v : workingDir + "/" + *v;
  if (std::string why = fault(path); why.empty())
    *into = v;
  else
    check.Bad(name, *v, why);
}

}  // namespace

HostSettings ParseHostSettings(const Environment& env, const std::string& workingDir,
                               std::vector<std::string>* errors) {
  Checker check(errors);
  HostSettings s;
  s.workingDir = workingDir;
  s.home = env.GetHost("HOME").value_or("");
  s.hostPath = env.GetHost("PATH").value_or("");
  ParseDrives(env, workingDir, s, check);
  ParseGiven(check, "DOS_VERSION", Given(env, "DOS_VERSION"), ParseVersion,
             "must be a DOS version such as 3.30 or 6.22", &s.version);
  for (size_t i = 0; i < kPortSettings.size(); ++i)
    s.ports[i] = env.GetHost(kPortSettings[i]).value_or("");
  ParseGiven(check, "DOS_VIDEO_MODE", Given(env, "DOS_VIDEO_MODE"), ParseVideoMode,
             "must be 3 (colour) or 7 (monochrome)", &s.videoMode);
  ParseGiven(check, "DOS_ADAPTER", Given(env, "DOS_ADAPTER"), ParseAdapter,
             "must be MDA, CGA, EGA, EGA-OLD, VGA, VGA-MONO, MCGA or PGA", &s.adapter);
  if (auto v = Given(env, kDosEnvSetting)) {
    std::vector<std::string> names;
    if (!ParseDosEnvNames(*v, &names))
      check.Bad(kDosEnvSetting, *v,
                "must list host variable names (letters, digits and _), blanks or commas between");
  }
  FileSetting(check, env, "DOS_KEYS", workingDir, KeyScriptFault, &s.keysPath);
  FileSetting(check, env, "DOS_SCREEN", workingDir, ScreenDumpFault, &s.screenPath);
  ParseGiven(check, "DOS_TIME", env.GetHost("DOS_TIME"), ParseDateTime,
             "must be a date and time from 1980-01-01 00:00:00 to 2107-12-31 23:59:59, "
             "such as 2026-12-20 14:30:00",
             &s.startTime);
  return s;
}

HostSettings HostSettingsOrThrow(const Environment& env, const std::string& workingDir) {
  std::vector<std::string> errors;
  HostSettings s = ParseHostSettings(env, workingDir, &errors);
  if (!errors.empty()) throw std::invalid_argument(errors.front());
  return s;
}

std::string HostWorkingDirectory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

}  // namespace platform
