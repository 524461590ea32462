// The host settings: every variable the platform takes its set-up from (DOS_DRIVE_A .. DOS_TIME,
// and HOME and PATH for its defaults), read once at start-up into one record that the drives, the
// devices, the machine and the start-up are given. A value that is not allowed is reported there,
// before anything is drawn.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios/clock.h"
#include "platform/bios/video.h"
#include "platform/dos/environment.h"

namespace platform {

struct DosVersion {
  int major = 6;
  int minor = 22;
};

// The printer and serial ports a setting may connect, in this order.
inline constexpr std::array<const char*, 5> kPortSettings = {"DOS_LPT1", "DOS_LPT2", "DOS_LPT3",
                                                             "DOS_COM1", "DOS_COM2"};

struct HostSettings {
  std::string workingDir;              // the host working directory the program started in
  // DOS_DRIVE_A .. _Z, absolute, existing directories; empty: not mapped (C: then the default)
  std::array<std::string, 26> drives;
  std::string home;                    // HOME: C: defaults to HOME/dos/c
  std::array<std::optional<std::string>, 26> labels;  // DOS_LABEL_A .. _Z, in CP437
  std::array<std::optional<uint32_t>, 26> serials;    // DOS_SERIAL_A .. _Z ("1A2B-3C4D")
  std::optional<DosVersion> version;                  // DOS_VERSION
  std::array<std::string, 5> ports;       // DOS_LPT1 .. DOS_COM2 as given; empty: the default
  std::string hostPath;                   // PATH, where an lp command is looked for
  std::optional<uint8_t> videoMode;       // DOS_VIDEO_MODE: 3 or 7
  std::optional<Adapter> adapter;         // DOS_ADAPTER
  std::optional<std::string> keysPath;    // DOS_KEYS: headless, keys from this file
  std::optional<std::string> screenPath;  // DOS_SCREEN: the headless screen dump
  std::optional<DateTime> startTime;      // DOS_TIME: where headless time starts
};

// Where C: is when no setting names another directory: HOME/dos/c, made when first used.
std::string DefaultDriveC(const std::string& home);

// The settings env holds, relative drive roots taken from workingDir. Each value that is not
// allowed leaves its field unset and adds one line to *errors that names the setting, its value and
// what is allowed ("DOS_VIDEO_MODE=9: must be 3 (colour) or 7 (monochrome)"). An empty value is no
// setting (DOS_KEYS, DOS_SCREEN and DOS_TIME excepted: set, they are taken as given).
HostSettings ParseHostSettings(const Environment& env, const std::string& workingDir,
                               std::vector<std::string>* errors);

// The settings of env for tests and tools that cannot report: a bad value throws
// std::invalid_argument with the first message.
HostSettings HostSettingsOrThrow(const Environment& env, const std::string& workingDir);

// The host working directory now (empty when it cannot be named).
std::string HostWorkingDirectory();

}  // namespace platform
