// DOS drives and directories. For now only the current drive and directory; the file services
// arrive with the host file layer.
#pragma once

#include <string>

#include "platform/environment.h"

namespace platform {

class DosFs {
 public:
  DosFs() = default;

  // The current drive and directory as DOS reports them: "C:\" or "C:\TIRAX", upper case.
  std::string CurrentPath() const { return currentPath_; }
  void SetCurrentPath(std::string path) { currentPath_ = std::move(path); }

 private:
  std::string currentPath_ = "C:\\";
};

}  // namespace platform
