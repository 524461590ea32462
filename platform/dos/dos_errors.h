// The DOS and run-time codes the file layer returns, and the one table that turns host failures
// (errno values) into them.
#pragma once

namespace platform {

// Results of the file layer: 0 is success, everything else a DOS error code, a run-time I/O code
// (100 and up) or a critical-error code (150 + the critical-error number).
enum DosCode : int {
  kDosOk = 0,
  kDosInvalidFunction = 1,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosNotEnoughMemory = 8,
  kDosBadEnvironment = 10,
  kDosBadFormat = 11,
  kDosInvalidAccess = 12,
  kDosInvalidDrive = 15,
  kDosCurrentDirectory = 16,
  kDosNotSameDevice = 17,
  kDosNoMoreFiles = 18,
  kDosFileExists = 80,
  kDosDiskRead = 100,
  kDosDiskWrite = 101,  // also: the disk is full
  kDosFileNotOpen = 103,
  kDosWriteProtected = 150,
  kDosUnknownUnit = 151,
  kDosDriveNotReady = 152,
  kDosUnknownCommand = 153,
  kDosCrcError = 154,
  kDosBadRequestLength = 155,
  kDosSeekError = 156,
  kDosUnknownMedia = 157,
  kDosSectorNotFound = 158,
  kDosOutOfPaper = 159,
  kDosWriteFault = 160,  // what the programs report as a printer error
  kDosReadFault = 161,
  kDosHardwareFailure = 162,
};

// The DOS code for a host errno value. Every errno the layer can meet has its row; anything else
// is access denied, the answer DOS gives when it will not say more.
[[nodiscard]] DosCode DosCodeFromErrno(int err);

// The row of the table for one errno, for the test that walks the table.
struct ErrnoRow {
  int err;
  DosCode code;
};
// All rows, and their number.
const ErrnoRow* ErrnoTable(int* count);

}  // namespace platform
