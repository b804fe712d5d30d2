#pragma once
// The one record of the run: read by every module, written where the run says.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/RunOptions.h"
#include "cli/TokenScanner.h"
#include "erase/RunTotals.h"

namespace qn {

struct RunState {
    std::string argumentLine;
    std::vector<std::string> words{std::string()};  // index from 1; words[0] unused
    int wordCount = 0;
    int firstOptionWordIndex = 0;
    RunOptions options;
    std::string statusWord = "erased.";
    std::string lastErrorMessage;
    std::string pendingMessages;  // each message ends with a carriage return
    int exitStatus = 0;
    RunTotals totals;
    int fileSpecCount = 0;
    TokenScanner scanner;
    std::int64_t fileSize = 0;  // last size read by the eraser; 0 at start
};

// Sets the last error message and appends it with a carriage return.
void addPendingMessage(RunState& state, std::string_view text);

}  // namespace qn
