#pragma once
// The option words, the two file-spec count checks, the options line and the
// final status word.

#include <string>

#include "cli/CommandLine.h"

namespace qn {

class Console;

void parseOptions(CommandLine& commandLine, const MessageSink& addMessage);
void checkFileSpecCount(const CommandLine& commandLine, const MessageSink& addMessage);
std::string optionsLineText(const RunOptions& options);
void printOptionsLine(const RunOptions& options, Console& console);
void finishStatusWord(CommandLine& commandLine);

}  // namespace qn
