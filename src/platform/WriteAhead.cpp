#include "platform/WriteAhead.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qn {

namespace {

std::int64_t pageLength() {
    static const std::int64_t length = [] {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? std::int64_t{size} : std::int64_t{4096};
    }();
    return length;
}

// A kernel or file system without the hint only loses speed; anything else
// is an error of the device that the flush must not miss.
bool isRefusedHint(int hostErrno) { return hostErrno == EINVAL || hostErrno == ENOSYS || hostErrno == ESPIPE; }

void noteHintError(WriteAhead& ahead, int hostErrno) {
    if (!isRefusedHint(hostErrno) && ahead.deferredErrno == 0) ahead.deferredErrno = hostErrno;
}

}  // namespace

void askForPartialPages(WriteAhead& ahead, int fd, std::int64_t offset, std::int64_t length, std::int64_t fileSize) {
    if (length <= 0) return;
    const std::int64_t page = pageLength();
    // The end page of this write is read at once anyway; the hints start
    // with the next one, and start over when the writes jump.
    if (ahead.askedUpTo < offset + length) ahead.askedUpTo = offset + length;
    const std::int64_t limit = std::min(fileSize, offset + length + ReadAheadWindow);
    for (; ahead.askedUpTo < limit; ahead.askedUpTo += length) {
        const std::int64_t end = std::min(ahead.askedUpTo + length, fileSize);
        if (end % page == 0) continue;
        const int result =
            posix_fadvise(fd, static_cast<off_t>(end - end % page), static_cast<off_t>(page), POSIX_FADV_WILLNEED);
        if (result != 0) noteHintError(ahead, result);
    }
}

void writebackBehind(WriteAhead& ahead, int fd, std::int64_t end) {
    if (end - ahead.writebackFrom >= WritebackStep) startWriteback(ahead, fd, end);
}

void startWriteback(WriteAhead& ahead, int fd, std::int64_t end) {
    if (end <= ahead.writebackFrom) return;
    if (sync_file_range(fd, static_cast<off_t>(ahead.writebackFrom), static_cast<off_t>(end - ahead.writebackFrom),
                        SYNC_FILE_RANGE_WRITE) != 0) {
        noteHintError(ahead, errno);
    }
    ahead.writebackFrom = end;
}

}  // namespace qn
