#pragma once

#include <cstddef>
#include <string>

#include "platform/OverwriteReach.h"

namespace qn {

struct EraseRun;

inline constexpr std::size_t OverwriteChunkLength = 32000;
inline constexpr char OverwriteByte = 's';

// Whether SECure may overwrite the file: the first step for every file,
// taken before anything opens it for writing. Without SECure, EveryCopy.
OverwriteReach decideReach(const EraseRun& run, const std::string& fullPath);

// Overwrites (with secure), deletes, verifies, counts and reports one file.
void eraseFile(EraseRun& run, const std::string& fullPath);

}  // namespace qn
