/*
 * Erases one file at a time: decides whether an overwrite can reach its contents, writes over
 * them, flushes, deletes and reports. The reach value travels through these steps; a bad answer on
 * the way replaces it, and reportFile turns the final one into a status. A file whose reach fails
 * at the start is reported without being opened. The size read from the file is kept in the run,
 * where reportFile finds it for the totals.
 */
#include "erase/FileEraser.h"

#include <algorithm>

#include "console/Console.h"
#include "erase/EraseRun.h"
#include "erase/NotSecured.h"
#include "platform/FileSystem.h"

namespace qn {

namespace {

constexpr int EraseFileNumber = 1;

// An empty file gives 0, a 500-byte file 500 and a 70000-byte file 32000.
std::size_t chunkLengthFor(std::int64_t fileSize) {
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(fileSize, 0, static_cast<std::int64_t>(OverwriteChunkLength)));
}

}  // namespace

std::string overwriteChunk(std::int64_t fileSize) { return std::string(chunkLengthFor(fileSize), OverwriteByte); }

PiecesWritten writePieces(FileSystem& fs, Console& console, int number, std::int64_t fileSize,
                          std::string_view overwriteBytes) {
    const std::size_t chunkLength = chunkLengthFor(fileSize);
    const std::string_view chunk = overwriteBytes.substr(0, chunkLength);
    // Positions are 1-based: 70000 bytes are written at 1, 32001 and 64001, the last piece being
    // 6000 bytes long. An empty file skips the loop, which could not advance with a chunk length
    // of 0.
    for (std::int64_t position = 1; position <= fileSize; position += static_cast<std::int64_t>(chunkLength)) {
        const auto left = static_cast<std::size_t>(fileSize - position + 1);
        fs.writeAt(number, position, chunk.substr(0, std::min(chunkLength, left)));
        console.showProgress(position - 1 + static_cast<std::int64_t>(std::min(chunkLength, left)), fileSize);
        // The signal is asked about only while bytes remain, so a file whose last piece is written
        // counts as whole.
        const bool more = left > chunkLength;
        if (more && console.endSignalled()) return PiecesWritten::CutShort;
    }
    return PiecesWritten::All;
}

OverwriteReach finishErase(EraseRun& run, const std::string& fullPath, int number, std::int64_t fileSize,
                           OverwriteReach reach) {
    FileSystem& fs = run.fs;
    if (run.options.secure) {
        // A file deleted with its new contents still in memory keeps its old
        // ones on disk.
        if (fileSize > 0) fs.flushToDevice(number);
        // Bytes that went elsewhere leave the old ones in place; the file
        // goes all the same, its contents are overwritten already.
        const OverwriteReach landed = fs.overwriteLanded(number);
        // Only a bad answer replaces the earlier reach; taking over a good one would lose the note
        // that the journal still has to be cleared after the delete.
        if (!reachesEveryCopy(landed)) reach = landed;
    }
    fs.closeFile(number);
    fs.deleteFile(fullPath);
    if (reach == OverwriteReach::EveryCopyOnceJournalCleared) reach = fs.clearJournal(fullPath);
    return reach;
}

void reportFile(EraseRun& run, const std::string& fullPath, OverwriteReach reach) {
    std::string status;
    if (!reachesEveryCopy(reach)) {
        status = notSecuredStatus(reach);
        run.exitStatus = 1;
    } else if (run.options.verify && run.fs.fileExists(fullPath)) {
        status = "\a*File still exists*";
        run.exitStatus = 1;
    }
    // An empty status stands for success: only then is the file counted and the run's status word
    // shown.
    if (status.empty()) {
        status = run.statusWord;
        countFile(run.totals, run.lastFileSize);
    }

    if (run.options.type) {
        run.console.clearLine();
        run.console.writeResultLine(fullPath, status);
    }
}

OverwriteReach decideReach(const EraseRun& run, const std::string& fullPath) {
    if (!run.options.secure) return OverwriteReach::EveryCopy;  // a plain delete promises nothing more
    return run.fs.overwriteReach(fullPath, run.options.erase ? ReachUse::BeforeOverwrite : ReachUse::DecideOnly);
}

void eraseFile(EraseRun& run, const std::string& fullPath) {
    FileSystem& fs = run.fs;

    // A file the overwrite cannot secure is left exactly as it was.
    OverwriteReach reach = decideReach(run, fullPath);
    // With erase off the file is neither opened nor deleted, but it still goes through reportFile.
    if (reachesEveryCopy(reach) && run.options.erase) {
        fs.openBinary(fullPath, EraseFileNumber);
        run.lastFileSize = fs.fileLength(EraseFileNumber);
        if (run.options.secure) {
            const std::string chunk = overwriteChunk(run.lastFileSize);
            if (writePieces(fs, run.console, EraseFileNumber, run.lastFileSize, chunk) == PiecesWritten::CutShort) {
                run.console.endIfSignalled();
            }
        }
        reach = finishErase(run, fullPath, EraseFileNumber, run.lastFileSize, reach);
    }
    reportFile(run, fullPath, reach);
}

}  // namespace qn
