#include "erase/FileEraser.h"

#include <algorithm>

#include "app/Run.h"
#include "console/Console.h"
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

void eraseFile(Run& r, const std::string& fullPath) {
    RunState& s = r.state;
    FileSystem& fs = r.fs;

    if (s.options.erase) {
        fs.openBinary(fullPath, EraseFileNumber);
        s.fileSize = fs.fileLength(EraseFileNumber);
        if (s.options.secure) overwrite(fs, r.console, s.fileSize);
        fs.closeFile(EraseFileNumber);
        fs.deleteFile(fullPath);
    }

    std::string status;
    if (s.options.verify && fs.fileExists(fullPath)) {
        status = "\a*File still exists*";
        s.exitStatus = 1;
    }
    if (status.empty()) {
        status = s.statusWord;
        countFile(s.totals, s.fileSize);
    }

    if (s.options.type) {
        r.console.clearLine();
        r.console.writeResultLine(fullPath, status);
    }
}

}  // namespace qn
