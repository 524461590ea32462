// The character devices DOS opens by name: PRN (= LPT1), LPT1 to LPT3, COM1, COM2, AUX (= COM1),
// NUL and CON. On the host each printer or serial port is either a command its output is piped to
// ("|lp") or a host file its output is appended to.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "platform/dos/environment.h"
#include "platform/dos/host_settings.h"

namespace platform {

enum class DosDevice { kNul, kCon, kLpt1, kLpt2, kLpt3, kCom1, kCom2 };

// The device a DOS file name stands for: the name part alone decides (PRN, PRN.TXT and
// LPT1.DOC are all the printer), in any case, also with a colon after it (PRN:). nullopt for an
// ordinary name.
std::optional<DosDevice> DeviceFromName(std::string_view dosName);

// The device's DOS name (LPT1, COM1, NUL, CON), as find-first and DIR show it.
const char* DeviceName(DosDevice device);

// One open device. Status codes as in dos_errors.h.
class DeviceStream {
 public:
  virtual ~DeviceStream() = default;
  // Writes all count bytes or fails; *done holds what went out.
  [[nodiscard]] virtual DosCode Write(const char* data, size_t count, size_t* done) = 0;
  // Devices deliver no input here: a read gives 0 bytes (the end of the data).
  [[nodiscard]] virtual DosCode Read(char* buffer, size_t count, size_t* done);
  // For a piped device this waits for the command; a command that failed is a write fault.
  [[nodiscard]] virtual DosCode Close() = 0;
};

class Devices {
 public:
  // No settings: LPT1 to COM2 are not connected (opening one gives 160) until Configure or
  // SetTarget connects them.
  Devices() = default;

  // Targets from the settings DOS_LPT1 .. DOS_LPT3, DOS_COM1, DOS_COM2. Unset ones default to
  // files in besideDir (LPT1.TXT ...); LPT1 defaults to "|lp" when an lp command is on the host
  // PATH. A piped command gets env as its environment. A default file is made readable by the
  // user alone and is only ever appended to when it is a plain file, never through a link.
  void Configure(const HostSettings& settings, const Environment& env,
                 const std::string& besideDir);

  // "|command" or a host file path, for LPT1 to COM2 (empty: not connected); other devices
  // ignore it.
  void SetTarget(DosDevice device, std::string target);
  std::string Target(DosDevice device) const;

  // Where CON's output goes (the screen, or the standard output of doscmd); unset: discarded.
  void SetConsole(std::function<void(std::string_view)> sink) { console_ = std::move(sink); }
  void WriteConsole(std::string_view text) const {
    if (console_) console_(text);
  }

  // Opens the device for writing. A port whose file cannot be opened or whose command cannot be
  // started gives 160, the code the programs report as a printer error.
  [[nodiscard]] DosCode Open(DosDevice device, std::unique_ptr<DeviceStream>* stream) const;

  // Where a port's output went, for the host's user (the screens cannot say it): "LPT1's output
  // went to the command lp" or "... was added to FILE"; empty when nothing was delivered there
  // whole in this run.
  std::string WhereOutputWent(DosDevice device) const;

 private:
  std::string targets_[5];
  // Which ports took output whole (closed without a fault); shared with their open streams.
  std::shared_ptr<std::array<bool, 5>> delivered_ = std::make_shared<std::array<bool, 5>>();
  bool defaultFile_[5] = {};  // the target is the file Configure chose beside the C: directory
  std::vector<std::string> childEnv_;  // "NAME=value" for piped commands; empty: the process's
  std::function<void(std::string_view)> console_;
};

// True when name is an executable file in one of the PATH's directories (a host PATH).
bool OnHostPath(const std::string& name, const std::string& hostPath);

}  // namespace platform
