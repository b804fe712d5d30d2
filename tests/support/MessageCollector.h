#pragma once
// A command line with the messages its parsing sent, collected as the run
// collects them: each ends with a carriage return, the last one kept apart.

#include <string>
#include <string_view>

#include "cli/CommandLine.h"

namespace qn::test {

struct ParsedLine : CommandLine {
    std::string pendingMessages;
    std::string lastErrorMessage;

    MessageSink sink() {
        return [this](std::string_view message) {
            lastErrorMessage = message;
            pendingMessages += lastErrorMessage;
            pendingMessages += '\r';
        };
    }
};

}  // namespace qn::test
