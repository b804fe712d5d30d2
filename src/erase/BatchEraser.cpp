#include "erase/BatchEraser.h"

#include "console/Console.h"
#include "erase/EraseRun.h"
#include "erase/FileEraser.h"
#include "platform/FileSystem.h"
#include "platform/RunFailure.h"

namespace qn {

namespace {

// The file numbers of a batch: its place in the batch plus one.
int numberFor(const EraseBatch& batch) { return static_cast<int>(batch.files.size()) + 1; }

bool isFull(const EraseBatch& batch) { return batch.files.size() >= BatchFileLimit || batch.bytes >= BatchByteLimit; }

void eraseOpenFileAlone(EraseRun& run, const std::string& fullPath, int number, std::int64_t size,
                        OverwriteReach reach) {
    const std::string chunk = overwriteChunk(size);
    if (writePieces(run.fs, run.console, number, size, chunk) == PiecesWritten::CutShort) {
        run.console.endIfSignalled();
    }
    reach = finishErase(run, fullPath, number, size, reach);
    reportFile(run, fullPath, reach);
}

}  // namespace

EraseOrder eraseOrderFor(const RunOptions& options, bool asksPerFile, bool wildcard) {
    // Without a wildcard a spec names one file: nothing to batch it with.
    if (asksPerFile || !wildcard || !options.erase || !options.secure) return EraseOrder::OneByOne;
    return EraseOrder::Batched;
}

void eraseInBatch(EraseRun& run, EraseBatch& batch, const std::string& fullPath) {
    FileSystem& fs = run.fs;
    const int number = numberFor(batch);
    try {
        // A file the overwrite cannot secure is left as it was; its report
        // waits for its turn.
        const OverwriteReach reach = decideReach(run, fullPath);
        if (!reachesEveryCopy(reach)) {
            batch.files.push_back({fullPath, reach, 0, 0});
        } else {
            fs.openBinary(fullPath, number);
            const std::int64_t size = fs.fileLength(number);
            if (size >= SmallFileLimit) {
                completeBatch(run, batch);
                run.lastFileSize = size;
                eraseOpenFileAlone(run, fullPath, number, size, reach);
                return;
            }
            if (batch.overwriteBytes.empty()) batch.overwriteBytes.assign(OverwriteChunkLength, OverwriteByte);
            if (writePieces(fs, run.console, number, size, batch.overwriteBytes) == PiecesWritten::CutShort) {
                completeBatch(run, batch);
                run.console.endIfSignalled();
            }
            if (size > 0) fs.startWriteback(number);
            batch.files.push_back({fullPath, reach, number, size});
            batch.bytes += size;
        }
    } catch (const RunFailure& failure) {
        // Out of descriptors while the batch holds some: the batch ends
        // there and this file starts the next one, as it would have been
        // opened after them one by one.
        const bool startsNextBatch = failure.error == DosError::TooManyFiles && !batch.files.empty();
        // The files before this one are erased and reported before the
        // failure report; the ones after it are never opened.
        completeBatch(run, batch);
        if (!startsNextBatch) throw;
        eraseInBatch(run, batch, fullPath);
        return;
    }
    if (isFull(batch)) completeBatch(run, batch);
}

void completeBatch(EraseRun& run, EraseBatch& batch) {
    // Taken out first: a failure here ends the run, and the files after the
    // failing one must not be completed on the way out.
    std::vector<BatchedFile> files = std::move(batch.files);
    batch.files.clear();
    batch.bytes = 0;
    for (const BatchedFile& file : files) {
        OverwriteReach reach = file.reach;
        if (file.number != 0) {
            run.lastFileSize = file.size;
            reach = finishErase(run, file.fullPath, file.number, file.size, reach);
        }
        reportFile(run, file.fullPath, reach);
    }
}

void endIfSignalled(EraseRun& run, EraseBatch& batch) {
    if (!run.console.endSignalled()) return;
    completeBatch(run, batch);
    run.console.endIfSignalled();
}

}  // namespace qn
