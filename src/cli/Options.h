#pragma once
// The option words, the two file-spec count checks, the options line and the
// final status word.

#include <string>

namespace qn {

struct RunState;
struct RunOptions;
class Console;

void parseOptions(RunState& state);
void checkFileSpecCount(RunState& state);
std::string optionsLineText(const RunOptions& options);
void printOptionsLine(const RunState& state, Console& console);
void finishStatusWord(RunState& state);

}  // namespace qn
