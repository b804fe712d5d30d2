#pragma once
// Hints to the kernel while a file is overwritten in place: they change how
// soon its bytes move, never what the file holds or when it counts as
// written. Only the flush makes the bytes durable.

#include <cstdint>

namespace qn {

// Per open file: how far the hints have gone.
struct WriteAhead {
    std::int64_t writebackFrom = 0;  // bytes before this were handed to writeback
    std::int64_t askedUpTo = -1;     // start of the next write whose end page was not asked for yet
    int deferredErrno = 0;           // a real error a hint met; the flush reports it
};

// Bytes written between two starts of writeback: the copy into memory and
// the device's work then overlap instead of following one another.
inline constexpr std::int64_t WritebackStep = std::int64_t{16} << 20;
// How far ahead the pages that writes end in are read in.
inline constexpr std::int64_t ReadAheadWindow = std::int64_t{16} << 20;

// Before a write of length bytes at offset into a file of fileSize bytes:
// asks for the pages that the following writes of the same length will end
// inside, one window ahead. A write that covers a page only in part makes the
// kernel read that page first; asked for early, the reads run ahead in
// parallel instead of one by one inside each write.
void askForPartialPages(WriteAhead& ahead, int fd, std::int64_t offset, std::int64_t length, std::int64_t fileSize);

// After a write that ended at end: starts writeback of what was written
// since the last start once a step has gathered.
void writebackBehind(WriteAhead& ahead, int fd, std::int64_t end);

// Starts writeback of everything written up to end, without waiting.
void startWriteback(WriteAhead& ahead, int fd, std::int64_t end);

}  // namespace qn
