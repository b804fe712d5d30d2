#pragma once
// Erasing small files in batches. The device's work on one file's new bytes
// is what an erase waits for most; started for a batch of files at once, it
// overlaps instead of being waited for file by file. Every observable order
// stays the one-by-one order: each file is flushed, closed, deleted,
// verified, counted and reported in turn, and no file is deleted before its
// own flush has succeeded.
//
// The descriptors of a batch stay open until each file's turn, so each name
// is opened once; no other file is open while a file is erased one by one.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/OverwriteReach.h"

namespace qn {

struct EraseRun;
struct RunOptions;

enum class EraseOrder { OneByOne, Batched };

// Batches only where nothing is asked between files (the answers are known)
// and there is an overwrite whose flush to wait for.
EraseOrder eraseOrderFor(const RunOptions& options, bool asksPerFile, bool wildcard);

// At most this many files a batch, holding at most BatchByteLimit bytes;
// a file of SmallFileLimit bytes or more is erased on its own.
inline constexpr std::size_t BatchFileLimit = 64;
inline constexpr std::int64_t BatchByteLimit = std::int64_t{16} << 20;
inline constexpr std::int64_t SmallFileLimit = std::int64_t{1} << 20;

struct BatchedFile {
    std::string fullPath;
    OverwriteReach reach = OverwriteReach::EveryCopy;
    int number = 0;  // 0: never opened (not secured)
    std::int64_t size = 0;
};

struct EraseBatch {
    std::vector<BatchedFile> files;
    std::int64_t bytes = 0;
    std::string overwriteBytes;  // one full piece, shared by the batch's files
};

// The open phase for one more file: its reach is decided, it is opened, its
// pieces written and its writeback started. A full batch is completed. A
// large file completes the batch first and is then erased on its own. A
// failure here completes the files before it, then ends the run, except
// running out of descriptors, which only ends the batch early; an ending
// signal completes the files written whole, then ends the run.
void eraseInBatch(EraseRun& run, EraseBatch& batch, const std::string& fullPath);

// Each file in order: flush, close, delete, verify, count, result line.
void completeBatch(EraseRun& run, EraseBatch& batch);

// The safe point between files: an ending signal completes the batch first.
void endIfSignalled(EraseRun& run, EraseBatch& batch);

}  // namespace qn
