#pragma once
// One file-spec: its search, directory part and wildcard flag.

#include <string>

namespace qn {

struct EraseRun;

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

// Processes one file-spec of the word list, enumeration included.
void beginFileSpec(EraseRun& run, const std::string& spec);

}  // namespace qn
