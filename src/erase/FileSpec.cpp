#include "erase/FileSpec.h"

#include "app/Run.h"
#include "console/Console.h"
#include "erase/MatchEnumerator.h"
#include "platform/FileSystem.h"
#include "platform/RunFailure.h"

namespace qn {

void analyseFileSpec(FileSpecParts& parts) {
    const std::string& spec = parts.spec;
    parts.wildcard = false;
    parts.lastBackslash = 0;
    parts.lastColon = 0;
    for (std::size_t i = 0; i < spec.size(); ++i) {
        const int position = static_cast<int>(i) + 1;
        if (spec[i] == '\\') {
            parts.lastBackslash = position;
        } else if (spec[i] == ':') {
            parts.lastColon = position;
        } else if (spec[i] == '*' || spec[i] == '?') {
            parts.wildcard = true;
        }
    }

    parts.directoryPart.clear();
    if (parts.lastColon < parts.lastBackslash) {
        parts.directoryPart = spec.substr(0, static_cast<std::size_t>(parts.lastBackslash));
    } else if (parts.lastBackslash < parts.lastColon) {
        parts.directoryPart = spec.substr(0, static_cast<std::size_t>(parts.lastColon));
    }
    parts.directoryPart.erase(0, parts.directoryPart.find_first_not_of(' '));
}

void beginFileSpec(Run& r, int index) {
    FileSpecParts parts;
    parts.spec = r.state.words[static_cast<std::size_t>(index)];
    parts.matches = 0;
    // The search comes first so it sees the spec exactly as typed.
    parts.currentName = r.fs.findFirst(parts.spec);
    analyseFileSpec(parts);

    std::string& directory = parts.directoryPart;
    if (directory.empty()) {
        directory = r.fs.currentDirectory("");
    } else if (directory.size() == 2 && directory[1] == ':') {
        directory = r.fs.currentDirectory(directory.substr(0, 1));
    }
    if (directory.empty() || directory.back() != '\\') directory += '\\';

    if (!directoryExists(r, directory)) {
        r.console.writeResultLine(directory, "directory not found.");
        return;
    }
    enumerate(r, parts);
}

ScratchCreate createScratchTrapped(FileSystem& fs, const std::string& directoryPart) {
    fs.setErrorTrapping(true);
    ScratchCreate result;
    result.fileNumber = fs.freeFileNumber();
    fs.createForOutput(directoryPart + std::string(ScratchFileName), result.fileNumber);
    result.error = fs.lastError();
    return result;
}

bool directoryExists(Run& r, const std::string& directoryPart) {
    FileSystem& fs = r.fs;
    const std::string scratch = directoryPart + std::string(ScratchFileName);

    // A user's own file of the scratch name proves the folder and is left alone.
    if (fs.fileExists(scratch)) {
        fs.setErrorTrapping(false);
        return true;
    }

    const ScratchCreate created = createScratchTrapped(fs, directoryPart);
    fs.setErrorTrapping(false);
    fs.closeFile(created.fileNumber);
    if (created.error == DosError::PathNotFound) return false;
    fs.deleteFile(scratch);
    return true;
}

}  // namespace qn
