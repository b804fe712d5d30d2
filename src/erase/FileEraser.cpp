#include "erase/FileEraser.h"

#include <algorithm>

#include "console/Console.h"
#include "erase/EraseRun.h"
#include "erase/NotSecured.h"
#include "platform/FileSystem.h"

namespace qn {

namespace {

constexpr int EraseFileNumber = 1;

// Writes "s" over every byte in pieces of at most 32000 bytes, one write a
// piece, then makes the new bytes reach the device before the delete: a file
// deleted with its new contents still in memory keeps its old ones on disk.
void overwrite(FileSystem& fs, Console& console, std::int64_t fileSize) {
    if (fileSize <= 0) return;
    const auto chunkLength =
        static_cast<std::size_t>(std::min<std::int64_t>(fileSize, static_cast<std::int64_t>(OverwriteChunkLength)));
    const std::string chunk(chunkLength, OverwriteByte);
    const std::string_view chunkView(chunk);
    for (std::int64_t position = 1; position <= fileSize; position += static_cast<std::int64_t>(chunkLength)) {
        const auto left = static_cast<std::size_t>(fileSize - position + 1);
        fs.writeAt(EraseFileNumber, position, chunkView.substr(0, std::min(chunkLength, left)));
        console.endIfSignalled();  // a file cut short is neither deleted nor reported
    }
    fs.flushToDevice(EraseFileNumber);
}

}  // namespace

OverwriteReach decideReach(const EraseRun& run, const std::string& fullPath) {
    if (!run.options.secure) return OverwriteReach::EveryCopy;  // a plain delete promises nothing more
    return run.fs.overwriteReach(fullPath, run.options.erase ? ReachUse::BeforeOverwrite : ReachUse::DecideOnly);
}

void eraseFile(EraseRun& run, const std::string& fullPath) {
    const RunOptions& options = run.options;
    FileSystem& fs = run.fs;

    // A file the overwrite cannot secure is left exactly as it was.
    OverwriteReach reach = decideReach(run, fullPath);
    if (reachesEveryCopy(reach) && options.erase) {
        fs.openBinary(fullPath, EraseFileNumber);
        run.lastFileSize = fs.fileLength(EraseFileNumber);
        if (options.secure) {
            overwrite(fs, run.console, run.lastFileSize);
            // Bytes that went elsewhere leave the old ones in place; the file
            // goes all the same, its contents are overwritten already.
            const OverwriteReach landed = fs.overwriteLanded(EraseFileNumber);
            if (!reachesEveryCopy(landed)) reach = landed;
        }
        fs.closeFile(EraseFileNumber);
        fs.deleteFile(fullPath);
        if (reach == OverwriteReach::EveryCopyOnceJournalCleared) reach = fs.clearJournal(fullPath);
    }

    std::string status;
    if (!reachesEveryCopy(reach)) {
        status = notSecuredStatus(reach);
        run.exitStatus = 1;
    } else if (options.verify && fs.fileExists(fullPath)) {
        status = "\a*File still exists*";
        run.exitStatus = 1;
    }
    if (status.empty()) {
        status = run.statusWord;
        countFile(run.totals, run.lastFileSize);
    }

    if (options.type) {
        run.console.clearLine();
        run.console.writeResultLine(fullPath, status);
    }
}

}  // namespace qn
