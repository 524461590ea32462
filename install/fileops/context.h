// What the installer's file operations work with, handed down by the installer: the DOS file
// layer, the console (where the status field is shown), the installation log, and the error
// dialog that reports a numbered failure and gets the user's choice.
#pragma once

#include "install/console/error_dialog.h"
#include "install/console/screen.h"
#include "install/fileops/install_log.h"
#include "platform/dos/dosfs.h"

namespace fileops {

struct Context {
  platform::DosFs& dos;
  console::ConsoleState& console;
  InstallLog& log;
  console::ErrorDialog& errors;
};

}  // namespace fileops
