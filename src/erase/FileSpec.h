#pragma once
// One file-spec: its search, directory part, wildcard flag and directory probe.

#include <string>
#include <string_view>

namespace qn {

struct Run;
class FileSystem;

struct FileSpecParts {
    std::string spec;           // as stored in the word list
    std::string directoryPart;  // always ends in "\"
    bool wildcard = false;
    int lastBackslash = 0;  // 1-based, 0 if none
    int lastColon = 0;
    int matches = 0;
    std::string currentName;
};

// Splits a spec into its directory part as typed (before the current
// directory fills an empty or drive-only part) and sets the scan fields.
void analyseFileSpec(FileSpecParts& parts);

// Processes the file-spec at `index` of the word list, enumeration included.
void beginFileSpec(Run& r, int index);

// The scratch create of the directory probes, run with error trapping on
// (left on): the file number used and the error number of the create.
struct ScratchCreate {
    int fileNumber = 0;
    int error = 0;
};
ScratchCreate createScratchTrapped(FileSystem& fs, const std::string& directoryPart);

// DirectoryProbe: true when the directory part names an existing directory.
bool directoryExists(Run& r, const std::string& directoryPart);

}  // namespace qn
