#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/OverwriteReach.h"

namespace qn {

struct EraseRun;
class Console;
class FileSystem;

inline constexpr std::size_t OverwriteChunkLength = 32000;
inline constexpr char OverwriteByte = 's';

// Whether SECure may overwrite the file: the first step for every file,
// taken before anything opens it for writing. Without SECure, EveryCopy.
OverwriteReach decideReach(const EraseRun& run, const std::string& fullPath);

// Overwrites (with secure), deletes, verifies, counts and reports one file.
void eraseFile(EraseRun& run, const std::string& fullPath);

// The steps of eraseFile, for erasing several files in turn.

enum class PiecesWritten { All, CutShort };

// The overwrite loop, the one place that writes over a file: "s" over every
// byte of the open file in pieces of min(file size, 32000) bytes, one write a
// piece, taken from the front of overwriteBytes (at least one piece long).
// Stops between two pieces once an ending signal has arrived: a file cut
// short is neither deleted nor reported. Shows its progress on the console.
PiecesWritten writePieces(FileSystem& fs, Console& console, int number, std::int64_t fileSize,
                          std::string_view overwriteBytes);

// The bytes of one file's pieces: chunk length letters "s".
std::string overwriteChunk(std::int64_t fileSize);

// After its pieces (with secure): flushes the file so that the new bytes reach
// the device before the delete, checks where they landed, closes and deletes
// it, and clears the journal where its reach asks for that. Returns the reach
// to report.
OverwriteReach finishErase(EraseRun& run, const std::string& fullPath, int number, std::int64_t fileSize,
                           OverwriteReach reach);

// Verifies, counts and reports one file.
void reportFile(EraseRun& run, const std::string& fullPath, OverwriteReach reach);

}  // namespace qn
