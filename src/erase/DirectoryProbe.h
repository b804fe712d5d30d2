#pragma once
// The directory probe: whether a directory part names an existing folder,
// found by creating and deleting a scratch file in it.

#include <string>
#include <string_view>

namespace qn {

class FileSystem;

inline constexpr std::string_view ScratchFileName = "!ERASE!.ME!";

// The scratch create of the probes, run with error trapping on (left on):
// the file number used and the error number of the create.
struct ScratchCreate {
    int fileNumber = 0;
    int error = 0;
};
ScratchCreate createScratchTrapped(FileSystem& fs, const std::string& directoryPart);

// True when the directory part names an existing directory.
bool directoryExists(FileSystem& fs, const std::string& directoryPart);

}  // namespace qn
