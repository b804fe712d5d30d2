/*
 * Tells whether a folder exists by trying to create a scratch file in it and judging the error
 * number the create leaves behind.
 */
#include "erase/DirectoryProbe.h"

#include "platform/FileSystem.h"

namespace qn {

ScratchCreate createScratchTrapped(FileSystem& fs, const std::string& directoryPart) {
    fs.setErrorTrapping(ErrorTrapping::On);
    ScratchCreate result;
    result.fileNumber = fs.freeFileNumber();
    fs.createForOutput(directoryPart + std::string(ScratchFileName), result.fileNumber);
    // Kept in the result, so a caller can still judge the create after it has changed the trapping
    // or closed the file.
    result.error = fs.lastError();
    return result;
}

bool directoryExists(FileSystem& fs, const std::string& directoryPart) {
    const ScratchCreate created = createScratchTrapped(fs, directoryPart);
    fs.setErrorTrapping(ErrorTrapping::Off);
    // A user's own file of the scratch name proves the folder and is left alone.
    if (created.error == DosError::FileAlreadyExists) return true;
    fs.closeFile(created.fileNumber);
    if (created.error == DosError::PathNotFound) return false;
    fs.deleteFile(directoryPart + std::string(ScratchFileName));
    return true;
}

}  // namespace qn
