#pragma once

#include <string>

namespace qn {

struct Run;

// Removes the file-spec's directory when it holds no files any more.
void removeDirectory(Run& r, const std::string& directoryPart);

}  // namespace qn
