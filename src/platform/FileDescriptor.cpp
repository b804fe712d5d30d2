#include "platform/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>

namespace qn {

FileDescriptor::~FileDescriptor() {
    // Nothing can be reported from here; files that were written were
    // flushed to the device by their owner already.
    if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int FileDescriptor::close() {
    if (fd_ < 0) return 0;
    const int fd = std::exchange(fd_, -1);
    // On Linux the descriptor is gone even when close reports EINTR.
    if (::close(fd) != 0 && errno != EINTR) return errno;
    return 0;
}

}  // namespace qn
