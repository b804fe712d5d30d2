#pragma once
// What the parts of LinuxFileSystem share: the failing step and its guard,
// the safe open flags and the small tests on modes. Internal to the layer.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/DosErrors.h"
#include "platform/DosPath.h"
#include "platform/LinuxFileSystem.h"
#include "platform/RunFailure.h"

namespace qn {

namespace linuxfs {

// A failing step inside an operation; the operation's guard turns it into a
// RunFailure or a recorded error number.
struct OperationFailed {
    int error;
    std::string reason;
    std::string operation = {};  // when an earlier call is the one to report
    std::string path = {};
};

[[noreturn]] inline void fail(int error, std::string reason) { throw OperationFailed{error, std::move(reason)}; }

[[noreturn]] inline void failHost(int hostErrno, ErrnoSite site) {
    fail(dosErrorForErrno(hostErrno, site), hostErrorText(hostErrno));
}

// Never follow a last link, never wait on a FIFO or device, never take a
// terminal as controlling terminal, never leak into a child.
constexpr int SafeOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr mode_t NewFileMode = 0666;  // the umask takes its part

inline bool isReadOnly(mode_t mode) { return (mode & S_IWUSR) == 0; }

inline bool isReadOnlyFileSystem(int fd) {
    struct statvfs status {};
    return fstatvfs(fd, &status) == 0 && (status.f_flag & ST_RDONLY) != 0;
}

inline std::string kindOf(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFLNK:
        return "a symbolic link";
    case S_IFIFO:
        return "a FIFO";
    case S_IFSOCK:
        return "a socket";
    case S_IFCHR:
    case S_IFBLK:
        return "a device";
    case S_IFDIR:
        return "a directory";
    default:
        return "not a regular file";
    }
}

inline std::string notAFileReason(mode_t mode) {
    const std::string kind = kindOf(mode);
    return kind == "not a regular file" ? kind : kind + ", not a regular file";
}

inline void requireHostNames(const DosPath& path) {
    for (const std::string& piece : path.pieces) {
        if (!isHostName(piece)) fail(DosError::BadFileName, "a name holds \"/\" or NUL");
    }
}

}  // namespace linuxfs

template <typename Result, typename Body>
Result LinuxFileSystem::guarded(std::string_view operation, std::string_view path, Result fallback, Body body) {
    try {
        return body();
    } catch (linuxfs::OperationFailed& failed) {
        if (!trapping_) {
            if (!failed.operation.empty()) {
                throw RunFailure{failed.error, std::move(failed.operation), std::move(failed.path),
                                 std::move(failed.reason)};
            }
            throw RunFailure{failed.error, std::string(operation), std::string(path), std::move(failed.reason)};
        }
        lastError_ = failed.error;
        return fallback;
    }
}

template <typename Body>
void LinuxFileSystem::guardedVoid(std::string_view operation, std::string_view path, Body body) {
    guarded(operation, path, false, [&] {
        body();
        return true;
    });
}

}  // namespace qn
