#pragma once
// What the command line makes of the command tail and QN: the argument line,
// its words, the options and the status word.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/RunOptions.h"
#include "cli/TokenScanner.h"

namespace qn {

// The most file-specs one command line may name before the separator.
inline constexpr int MaxFileSpecs = 20;

struct CommandLine {
    std::string argumentLine;
    std::vector<std::string> words{std::string()};  // index from 1; words[0] unused
    int wordCount = 0;
    int firstOptionWordIndex = 0;
    TokenScanner scanner;
    RunOptions options;
    std::string statusWord = "erased.";
};

// The words before the separator word are the file-specs.
inline int fileSpecCount(const CommandLine& commandLine) { return commandLine.firstOptionWordIndex - 1; }

// Where the parsing sends each message about a bad command line.
using MessageSink = std::function<void(std::string_view message)>;

}  // namespace qn
