#pragma once
// What the erase engine works with for the whole run: the options and status
// word it only reads, the totals and exit status it adds to, and the console
// and file system it works through.

#include <cstdint>
#include <string>

#include "cli/RunOptions.h"
#include "erase/RunTotals.h"

namespace qn {

class Console;
class FileSystem;

struct EraseRun {
    const RunOptions& options;
    const std::string& statusWord;
    RunTotals& totals;
    int& exitStatus;
    Console& console;
    FileSystem& fs;
    // The eraser's own: the size it read last, kept from file to file; a run
    // that never reads one (NOErase) counts 0 bytes.
    std::int64_t lastFileSize = 0;
};

}  // namespace qn
