#include "platform/DosErrors.h"

#include <cerrno>
#include <cstring>

#include "platform/RunFailure.h"

namespace qn {

namespace {

struct ErrorText {
    int error;
    std::string_view text;
};

constexpr ErrorText ErrorTexts[] = {
    {DosError::IllegalFunctionCall, "Illegal function call"},
    {DosError::BadFileNumber, "Bad file name or number"},
    {DosError::FileNotFound, "File not found"},
    {DosError::FileAlreadyOpen, "File already open"},
    {DosError::FileAlreadyExists, "File already exists"},
    {DosError::DeviceIoError, "Device I/O error"},
    {DosError::DiskFull, "Disk full"},
    {DosError::BadFileName, "Bad file name"},
    {DosError::TooManyFiles, "Too many files"},
    {DosError::DeviceUnavailable, "Device unavailable"},
    {DosError::PermissionDenied, "Permission denied"},
    {DosError::DiskNotReady, "Disk not ready"},
    {DosError::DiskMediaError, "Disk-media error"},
    {DosError::PathFileAccessError, "Path/File access error"},
    {DosError::PathNotFound, "Path not found"},
};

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

std::string_view dosErrorText(int error) {
    for (const ErrorText& entry : ErrorTexts) {
        if (entry.error == error) return entry.text;
    }
    return "Device I/O error";
}

int dosErrorForErrno(int hostErrno, ErrnoSite site) {
    if (hostErrno == ENOTDIR) return DosError::PathNotFound;
    if (hostErrno == ENOENT) return site == ErrnoSite::File ? DosError::FileNotFound : DosError::PathNotFound;
    for (const ErrnoMapping& entry : ErrnoTable) {
        if (entry.hostErrno == hostErrno) return entry.error;
    }
    return DosError::DeviceIoError;
}

std::string hostErrorText(int hostErrno) { return std::strerror(hostErrno); }

std::string failureReportText(const RunFailure& failure) {
    std::string text(dosErrorText(failure.error));
    text += " in ";
    text += failure.operation;
    if (!failure.path.empty()) text += " " + failure.path;
    if (!failure.reason.empty()) text += " (" + failure.reason + ")";
    return text;
}

}  // namespace qn
