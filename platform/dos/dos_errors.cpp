/*
 * Translates host errno values to DOS codes through one constant table, in which several host
 * failures may share a code: EMFILE and ENFILE both give 4. The lookup and the accessor read the
 * same rows, so a test that walks them checks exactly what callers get.
 */
#include "platform/dos/dos_errors.h"

#include <cerrno>
#include <iterator>

namespace platform {
namespace {

// The host failures the file layer, the devices and program starts can meet.
constexpr ErrnoRow kTable[] = {
    {ENOENT, kDosFileNotFound},
    {ENOTDIR, kDosPathNotFound},
    {ENAMETOOLONG, kDosPathNotFound},
    {ELOOP, kDosPathNotFound},
    {EMFILE, kDosTooManyOpenFiles},
    {ENFILE, kDosTooManyOpenFiles},
    {EACCES, kDosAccessDenied},
    {EPERM, kDosAccessDenied},
    {EISDIR, kDosAccessDenied},
    {EEXIST, kDosAccessDenied},
    {ENOTEMPTY, kDosAccessDenied},
    {EBUSY, kDosAccessDenied},
    {ETXTBSY, kDosAccessDenied},
    {EBADF, kDosInvalidHandle},
    {ENOMEM, kDosNotEnoughMemory},
    {E2BIG, kDosBadEnvironment},
    {ENOEXEC, kDosBadFormat},
    {EINVAL, kDosInvalidAccess},
    {ENODEV, kDosInvalidDrive},
    {EXDEV, kDosNotSameDevice},
    {ENOSPC, kDosDiskWrite},
    {EDQUOT, kDosDiskWrite},
    {EFBIG, kDosDiskWrite},
    {EROFS, kDosWriteProtected},
    {ENXIO, kDosDriveNotReady},
    {ENOMEDIUM, kDosDriveNotReady},
    {ETIMEDOUT, kDosDriveNotReady},
    {EHOSTDOWN, kDosDriveNotReady},
    {ESTALE, kDosDriveNotReady},
    {EIO, kDosCrcError},
    {EBADMSG, kDosCrcError},
    {ESPIPE, kDosSeekError},
    {EOVERFLOW, kDosSeekError},
    {EMEDIUMTYPE, kDosUnknownMedia},
    {EPIPE, kDosWriteFault},
    {ENOSYS, kDosInvalidFunction},
    {EOPNOTSUPP, kDosInvalidFunction},
};

}  // namespace

DosCode DosCodeFromErrno(int err) {
  // The first matching row wins, so a second row for the same errno would have no effect.
  for (const ErrnoRow& row : kTable)
    if (row.err == err) return row.code;
  // Errno 0 has no row either and gives 5, so call this only after a failure.
  return kDosAccessDenied;
}

const ErrnoRow* ErrnoTable(int* count) {
  *count = static_cast<int>(std::size(kTable));
  // The rows are static: the pointer stays valid and must not be freed.
  return kTable;
}

}  // namespace platform
