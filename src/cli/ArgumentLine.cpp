/*
 * Joins the command tail and the QN defaults into one argument line and cuts that into words. The
 * rebuild sets a "(" between blanks where the first separator stood, so file-specs, separator and
 * options fall into separate words. buildArgumentLine has to run before splitWords, whose
 * separator index then gives both the file-spec count and the start of the options.
 */
#include "cli/ArgumentLine.h"

#include <cstddef>

#include "cli/CommandLine.h"
#include "platform/FileSystem.h"

namespace qn {

namespace {

std::string_view trimSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// 0-based index of the first "(" or "/", whichever comes first; npos if none.
std::size_t separatorIndex(std::string_view tail) { return tail.find_first_of("(/"); }

}  // namespace

// The tail "*.BAK /SEC" with QN " NOQ " gives "*.BAK  ( NOQ SEC". The defaults stand before the
// typed options, so a typed one is applied later and wins.
std::string rebuildArgumentLine(std::string_view commandTail, std::string_view qnValue) {
    const std::string_view defaults = trimSpaces(qnValue);
    const std::size_t separator = separatorIndex(commandTail);
    // Without a separator one is taken to follow the last character.
    const std::string_view before =
        separator == std::string_view::npos ? commandTail : commandTail.substr(0, separator);
    const std::string_view after =
        separator == std::string_view::npos ? std::string_view() : commandTail.substr(separator + 1);

    std::string line;
    // The 4 covers " ( " and the blank after the defaults.
    line.reserve(before.size() + defaults.size() + after.size() + 4);
    line += before;
    line += " ( ";
    line += defaults;
    line += ' ';
    line += after;
    return line;
}

void buildArgumentLine(CommandLine& commandLine, FileSystem& fs) {
    commandLine.argumentLine = rebuildArgumentLine(fs.commandTail(), fs.environmentValue("QN"));
}

void splitWords(CommandLine& commandLine) {
    commandLine.scanner.resetScan();
    commandLine.wordCount = 0;
    commandLine.firstOptionWordIndex = 0;
    commandLine.words.assign(1, std::string());  // entry 0 stays unused

    for (;;) {
        ++commandLine.wordCount;
        commandLine.words.push_back(commandLine.scanner.nextWord(commandLine.argumentLine));
        const std::string& word = commandLine.words.back();
        // Only the first word with "(" counts; a later one among the options does not move the
        // index.
        if (commandLine.firstOptionWordIndex == 0 && word.find('(') != std::string::npos) {
            commandLine.firstOptionWordIndex = commandLine.wordCount;
        }
        // The empty word is stored and counted before the loop ends, so "a (" gives a wordCount of
        // 3.
        if (word.empty()) break;
    }
}

}  // namespace qn
