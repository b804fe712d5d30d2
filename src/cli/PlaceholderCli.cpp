// Placeholder until the command-line module lands; delete this file then.
#include <stdexcept>
#include "app/RunState.h"
#include "cli/ArgumentLine.h"
#include "cli/HelpScreen.h"
#include "cli/Options.h"
#include "cli/TokenScanner.h"
namespace qn {
// Has the same signature as the definition in ArgumentLine.cpp, so a program can link only one of
// the two files. It throws rather than return an empty line that a caller could take for a result.
std::string rebuildArgumentLine(std::string_view, std::string_view) { throw std::logic_error("cli not built"); }
void buildArgumentLine(RunState&, FileSystem&) { throw std::logic_error("cli not built"); }
void splitWords(RunState&) { throw std::logic_error("cli not built"); }
void parseOptions(RunState&) { throw std::logic_error("cli not built"); }
void checkFileSpecCount(RunState&) { throw std::logic_error("cli not built"); }
std::string optionsLineText(const RunOptions&) { throw std::logic_error("cli not built"); }
void printOptionsLine(const RunState&, Console&) { throw std::logic_error("cli not built"); }
void finishStatusWord(RunState&) { throw std::logic_error("cli not built"); }
void showBanner(Console&) { throw std::logic_error("cli not built"); }
void showHeader(const RunState&, Console&) { throw std::logic_error("cli not built"); }
void showHelp(Console&) { throw std::logic_error("cli not built"); }
// Does nothing and does not throw, so scanPosition keeps its value.
void TokenScanner::resetScan() {}
void TokenScanner::setDelimiter(int) {}
// Resetting the scanner and setting its delimiter pass quietly; asking for a word is what throws.
std::string TokenScanner::nextWord(std::string_view) { throw std::logic_error("cli not built"); }
}  // namespace qn
