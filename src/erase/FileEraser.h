#pragma once

#include <cstddef>
#include <string>

namespace qn {

struct EraseRun;

inline constexpr std::size_t OverwriteChunkLength = 32000;
inline constexpr char OverwriteByte = 's';

// Overwrites (with secure), deletes, verifies, counts and reports one file.
void eraseFile(EraseRun& run, const std::string& fullPath);

}  // namespace qn
