#pragma once

#include <string>

namespace qn {

class Console;
class FileSystem;

// The absolute DOS path of the directory that `directoryPath` names, a
// relative one taken from the target drive's saved current directory.
std::string directoryNamedFrom(const std::string& savedDirectory, const std::string& directoryPath);

// Removes the file-spec's directory when it holds no files any more.
void removeDirectory(FileSystem& fs, Console& console, const std::string& directoryPart);

}  // namespace qn
