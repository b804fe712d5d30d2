/*
 * Takes one file-spec from its search to its enumeration: starts the search, splits off the
 * directory part, completes it from the current directory and probes that folder. If the folder
 * exists, enumerate carries on from the first match stored here.
 */
#include "erase/FileSpec.h"

#include "console/Console.h"
#include "erase/DirectoryProbe.h"
#include "erase/EraseRun.h"
#include "erase/MatchEnumerator.h"
#include "platform/DosPath.h"
#include "platform/FileSystem.h"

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
    // The later of the last backslash and the last colon ends the directory part: "C:\OLD\*.TXT"
    // has its colon at 2 and backslash at 7, giving "C:\OLD\". With neither, both are 0 and the
    // part stays empty.
    if (parts.lastColon < parts.lastBackslash) {
        parts.directoryPart = spec.substr(0, static_cast<std::size_t>(parts.lastBackslash));
    } else if (parts.lastBackslash < parts.lastColon) {
        parts.directoryPart = spec.substr(0, static_cast<std::size_t>(parts.lastColon));
    }
    parts.directoryPart.erase(0, parts.directoryPart.find_first_not_of(' '));
}

void beginFileSpec(EraseRun& run, const std::string& spec) {
    FileSpecParts parts;
    parts.spec = spec;
    parts.matches = 0;
    // The search comes first so it sees the spec exactly as typed.
    parts.currentName = run.fs.findFirst(parts.spec);
    analyseFileSpec(parts);

    std::string& directory = parts.directoryPart;
    if (directory.empty()) {
        directory = run.fs.currentDirectory("");
    } else if (directory.size() == 2 && hasDrivePrefix(directory)) {
        directory = run.fs.currentDirectory(directory.substr(0, 1));
    }
    // enumerate puts this part directly in front of each name, so the separator must be there; a
    // root such as "C:\" already ends in one.
    if (directory.empty() || directory.back() != '\\') directory += '\\';

    if (!directoryExists(run.fs, directory)) {
        run.console.writeResultLine(directory, "directory not found.");
        return;
    }
    enumerate(run, parts);
}

}  // namespace qn
