#pragma once
// Host errors turned into DOS error numbers, in one table.

#include <string>
#include <string_view>

namespace qn {

// Where a host error was met: a missing entry means "File not found" at the
// last name of a file path, "Path not found" anywhere on the way to it.
enum class ErrnoSite { File, Path };

int dosErrorForErrno(int hostErrno, ErrnoSite site);

// The host's own text for an errno value.
std::string hostErrorText(int hostErrno);

}  // namespace qn
