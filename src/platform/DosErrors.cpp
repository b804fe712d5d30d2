#include "platform/DosErrors.h"

#include <cerrno>
#include <cstring>

#include "platform/RunFailure.h"  // the DOS error numbers

namespace qn {

namespace {

struct ErrnoMapping {
    int hostErrno;
    int error;
};

// ENOENT and ENOTDIR depend on the site and are handled before this table.
constexpr ErrnoMapping ErrnoTable[] = {
    {EACCES, DosError::PathFileAccessError},
    {EPERM, DosError::PathFileAccessError},
    {ENOTEMPTY, DosError::PathFileAccessError},
    {EEXIST, DosError::PathFileAccessError},
    {EBUSY, DosError::PathFileAccessError},
    {ETXTBSY, DosError::PathFileAccessError},
    {EISDIR, DosError::PathFileAccessError},
    {ELOOP, DosError::PathFileAccessError},  // a link where a file was expected
    {ENXIO, DosError::PathFileAccessError},  // a FIFO or device, not a file
    {EROFS, DosError::PermissionDenied},
    {ENOSPC, DosError::DiskFull},
    {EDQUOT, DosError::DiskFull},
    {EFBIG, DosError::DiskFull},
    {EMFILE, DosError::TooManyFiles},
    {ENFILE, DosError::TooManyFiles},
    {ENAMETOOLONG, DosError::BadFileName},
    {EINVAL, DosError::BadFileName},
    {EBADF, DosError::BadFileNumber},
    {ENOMEDIUM, DosError::DiskNotReady},
    {EIO, DosError::DeviceIoError},
};

}  // namespace

int dosErrorForErrno(int hostErrno, ErrnoSite site) {
    if (hostErrno == ENOTDIR) return DosError::PathNotFound;
    if (hostErrno == ENOENT) return site == ErrnoSite::File ? DosError::FileNotFound : DosError::PathNotFound;
    for (const ErrnoMapping& entry : ErrnoTable) {
        if (entry.hostErrno == hostErrno) return entry.error;
    }
    return DosError::DeviceIoError;
}

std::string hostErrorText(int hostErrno) { return std::strerror(hostErrno); }

}  // namespace qn
