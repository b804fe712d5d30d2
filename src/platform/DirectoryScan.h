#pragma once
// One pass over a host directory's entries, "." and ".." left out.

#include <sys/types.h>

#include <functional>
#include <string_view>

namespace qn {

// type: the S_IFMT bits of the entry itself (a link is a link); 0 when the
// entry went away during the scan. visit returns false to stop the scan.
using EntryVisitor = std::function<bool(std::string_view name, mode_t type)>;

// Returns 0, or the host's errno when the directory could not be read.
int scanDirectory(int directoryFd, const EntryVisitor& visit);

// S_IFMT bits of a named entry without following a link; 0 when missing.
mode_t entryTypeOf(int directoryFd, const char* name);

}  // namespace qn
