// What a script needs from its installation disk, looked for on a directory that is to be that
// disk: the files it copies, the archives it extracts (decoded whole), the file it shows, the
// label it demands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/scriptasm/check.h"

namespace scriptasm {

// disk: the host directory that is the disk's root (the installer's current directory when it
// starts). label: the disk's volume label, when it is known; DISKLABEL is checked only then.
// Names that hold a variable, or another drive than A: or B:, are not the disk's and are passed
// over. Each missing or damaged piece is an error on the line that needs it; each archive's
// members are listed as notes.
std::vector<Finding> CheckDisk(const Assembly& assembly, const std::string& disk,
                               const std::optional<std::string>& label);

}  // namespace scriptasm
