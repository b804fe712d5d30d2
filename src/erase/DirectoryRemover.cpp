#include "erase/DirectoryRemover.h"

#include "console/Console.h"
#include "erase/DirectoryProbe.h"
#include "platform/DosPath.h"
#include "platform/FileSystem.h"

namespace qn {

namespace {

// "C:\A" is the shortest path below a root; anything shorter is taken for a
// main directory. The rule counts characters, so a three-letter path below
// the current directory ("OLD") counts as one too.
constexpr std::size_t ShortestRemovablePath = 4;

bool isMainDirectory(const std::string& directoryPath) { return directoryPath.size() < ShortestRemovablePath; }

}  // namespace

std::string directoryNamedFrom(const std::string& savedDirectory, const std::string& directoryPath) {
    const std::string path = hasDrivePrefix(directoryPath) ? directoryPath.substr(2) : directoryPath;
    const std::string drive = savedDirectory.substr(0, 2);
    if (!path.empty() && path.front() == '\\') return drive + path;
    std::string base = savedDirectory;
    if (base.empty() || base.back() != '\\') base += '\\';
    return base + path;
}

void removeDirectory(FileSystem& fs, Console& console, const std::string& directoryPart) {
    if (fs.fileExists(directoryPart + "*.*")) {
        console.writeResultLine(directoryPart, "directory not empty.");
        return;
    }

    const std::string startingDrive = fs.currentDirectory("").substr(0, 1);
    const std::string targetDrive = hasDrivePrefix(directoryPart) ? directoryPart.substr(0, 1) : startingDrive;
    const std::string savedDirectory = fs.currentDirectory(targetDrive);
    if (targetDrive != startingDrive) fs.changeDrive(targetDrive);

    const std::string directoryPath = directoryPart.substr(0, directoryPart.size() - 1);
    if (isMainDirectory(directoryPath)) {
        fs.changeDrive(startingDrive);
        console.writeResultLine(directoryPart, "can't remove main directory.");
        return;
    }

    // Read while the directory still exists: the saved directory is spelled
    // as stored, the typed path in capitals, and the same folder must compare
    // equal in both spellings.
    const std::string storedPath = fs.storedSpelling(directoryPath);

    // Step out of the directory first: a drive's current directory cannot go.
    fs.changeDirectory(directoryPath);
    fs.changeDirectory("..");
    fs.deleteDirectory(directoryNamedFrom(savedDirectory, directoryPath));
    if (savedDirectory != storedPath) fs.changeDirectory(savedDirectory);
    fs.changeDrive(startingDrive);

    // Trapping stays on after this probe, into the next file-spec.
    const ScratchCreate created = createScratchTrapped(fs, directoryPart);
    fs.closeFile(created.fileNumber);
    if (created.error == 0) fs.deleteFile(directoryPart + std::string(ScratchFileName));

    console.writeResultLine(directoryPart,
                            created.error == DosError::PathNotFound ? "directory removed." : "directory not removed.");
}

}  // namespace qn
