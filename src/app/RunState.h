#pragma once
// The one record of the run: the command line's record, the collected
// messages, and the totals and exit status the erase engine adds to.

#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "erase/RunTotals.h"

namespace qn {

struct RunState {
    CommandLine commandLine;
    std::string lastErrorMessage;
    std::string pendingMessages;  // each message ends with a carriage return
    int exitStatus = 0;
    RunTotals totals;
};

// Sets the last error message and appends it with a carriage return.
void addPendingMessage(RunState& state, std::string_view text);

}  // namespace qn
