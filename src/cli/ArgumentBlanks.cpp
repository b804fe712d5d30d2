#include "cli/ArgumentBlanks.h"

#include <algorithm>
#include <cstddef>

#include "platform/FileSystem.h"

namespace qn {

namespace {

// What the word scanner skips between words. A tab is no word break: inside
// an argument it stays part of the one file-spec.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Where the words of `part` start and end, and whether a space stands
// between two of them.
struct SplitSpan {
    std::size_t first = 0;
    std::size_t last = 0;
    bool split = false;
};

SplitSpan splitSpan(std::string_view part) {
    SplitSpan span;
    std::size_t first = 0;
    while (first < part.size() && isBlank(part[first])) ++first;
    std::size_t end = part.size();
    while (end > first && isBlank(part[end - 1])) --end;
    if (first >= end) return span;
    const std::string_view words = part.substr(first, end - first);
    span = SplitSpan{first, end - 1, words.find(' ') != std::string_view::npos};
    return span;
}

std::string messageFor(const std::string& argument, std::size_t partLength, const SplitSpan& span) {
    const std::string_view part = std::string_view(argument).substr(0, partLength);
    const std::size_t folderEnd = part.find_last_of("\\:");
    const std::size_t firstSpace = part.find(' ', span.first);
    std::string message = "Blank in file-spec: " + argument;
    // A folder name takes no "?", so only a blank in the file name can be matched.
    if (folderEnd != std::string_view::npos && firstSpace < folderEnd) {
        return message + " (a folder with a blank: run QN inside it)";
    }
    std::string written = argument;
    for (std::size_t i = span.first; i <= span.last; ++i) {
        if (written[i] == ' ') written[i] = '?';
    }
    return message + " (write " + written + ": ? matches the blank)";
}

}  // namespace

std::vector<std::string> splitArgumentMessages(const std::vector<std::string>& arguments) {
    std::vector<std::string> messages;
    for (const std::string& argument : arguments) {
        // The tail ends at a carriage return; the options start at the separator.
        const std::size_t end = argument.find_first_of("\r(/");
        const SplitSpan span = splitSpan(std::string_view(argument).substr(0, end));
        if (span.split) messages.push_back(messageFor(argument, std::min(end, argument.size()), span));
        if (end != std::string::npos) break;
    }
    return messages;
}

ArgumentBlanks checkArgumentBlanks(FileSystem& fs, const MessageSink& addMessage) {
    const std::vector<std::string> messages = splitArgumentMessages(fs.commandArguments());
    for (const std::string& message : messages) addMessage(message);
    return messages.empty() ? ArgumentBlanks::None : ArgumentBlanks::Refused;
}

}  // namespace qn
