// The command line from tail to options line: the bytes before the first NUL
// are the typed tail, the bytes after it the value of QN. Besides the
// sanitizers, checks what must hold for any line: the words are those of the
// three parts split at blanks, the separator word is the freestanding "(",
// every invalid word gives one message, and the texts keep their shape.
// Then writes what a run shows of the line (header, messages, a result line
// per file-spec) through the output engine in both modes, at a width taken
// from the input's length, so arbitrary bytes meet the cursor rules too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/RunState.h"
#include "cli/ArgumentLine.h"
#include "cli/HelpScreen.h"
#include "cli/Options.h"
#include "console/ConsoleSetup.h"

namespace {

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "command line invariant broken: %s\n", what);
    std::abort();
}

// The tail as the platform hands it over: leading spaces gone, cut at the
// first carriage return, a to z upper-cased.
std::string tailAsRead(std::string_view typed) {
    const std::size_t first = typed.find_first_not_of(' ');
    typed = first == std::string_view::npos ? std::string_view() : typed.substr(first);
    typed = typed.substr(0, typed.find('\r'));
    std::string tail(typed);
    for (char& c : tail)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return tail;
}

// Words as a user sees them: runs between spaces, leading tabs not counted.
void appendWords(std::vector<std::string>& words, std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        const std::size_t letter = piece.find_first_not_of('\t');
        if (letter != std::string_view::npos) words.emplace_back(piece.substr(letter));
        start = end + 1;
    }
}

std::size_t countOf(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A stream carries every byte as it is, but CR and LF become CR LF.
std::string asStreamed(std::string_view text) {
    std::string bytes;
    for (char c : text) bytes += c == '\r' || c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
    return bytes;
}

void writeAsTheRunWould(const qn::RunState& state, qn::OutputMode mode, int width) {
    std::string out;
    const std::unique_ptr<qn::Console> console = qn::makeStringConsole(mode, out, {}, width);
    if (!state.lastErrorMessage.empty() || state.commandLine.options.help)
        qn::showHeader(state.commandLine.options, *console);
    if (!state.pendingMessages.empty()) {
        console->beep();
        console->printLine(state.pendingMessages);
    }
    for (int index = 1; index < state.commandLine.firstOptionWordIndex; ++index) {
        console->writeResultLine(state.commandLine.words[static_cast<std::size_t>(index)], "no matches found.");
    }
    console->flush();
    if (mode != qn::OutputMode::Stream) return;
    check(out.find(asStreamed(state.pendingMessages)) != std::string::npos, "messages reach the stream whole");
    for (int index = 1; index < state.commandLine.firstOptionWordIndex; ++index) {
        const std::string name = asStreamed(state.commandLine.words[static_cast<std::size_t>(index)]);
        check(out.find(name) != std::string::npos, "each file-spec reaches the stream whole");
    }
}

bool isOptionKey(std::string_view key) {
    static constexpr std::string_view Keys[] = {"HEL", "?",   "NOQ", "QUE", "NOT", "TYP", "NOE",
                                                "ERA", "VER", "NOV", "NOS", "SEC", "RMD"};
    for (std::string_view k : Keys)
        if (k == key) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string tail = tailAsRead(input.substr(0, nul));
    std::string_view qnValue = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
    qnValue = qnValue.substr(0, qnValue.find('\0'));  // an environment value ends at a NUL

    qn::RunState state;
    const qn::MessageSink addMessage = [&state](std::string_view message) { qn::addPendingMessage(state, message); };
    state.commandLine.scanner.setDelimiter(' ');
    state.commandLine.argumentLine = qn::rebuildArgumentLine(tail, qnValue);
    qn::splitWords(state.commandLine);

    const std::size_t separator = tail.find_first_of("(/");
    std::vector<std::string> expected;
    appendWords(expected, std::string_view(tail).substr(0, separator));
    const std::size_t fileSpecs = expected.size();
    expected.emplace_back("(");
    appendWords(expected, qnValue);
    if (separator != std::string::npos) appendWords(expected, std::string_view(tail).substr(separator + 1));

    check(state.commandLine.wordCount >= 1 &&
              static_cast<std::size_t>(state.commandLine.wordCount) == expected.size() + 1,
          "word count is one past the words");
    check(state.commandLine.words.size() > static_cast<std::size_t>(state.commandLine.wordCount), "end mark stored");
    check(state.commandLine.words[static_cast<std::size_t>(state.commandLine.wordCount)].empty(), "end mark is empty");
    for (std::size_t i = 0; i < expected.size(); ++i)
        check(state.commandLine.words[i + 1] == expected[i], "words as split");
    check(static_cast<std::size_t>(state.commandLine.firstOptionWordIndex) == fileSpecs + 1, "separator word index");

    const std::vector<std::string> beforeParse = state.commandLine.words;
    qn::parseOptions(state.commandLine, addMessage);

    std::size_t invalid = 0;
    for (int index = state.commandLine.firstOptionWordIndex; index < state.commandLine.wordCount; ++index) {
        std::string_view word = beforeParse[static_cast<std::size_t>(index)];
        if (!word.empty() && word.front() == '(') word.remove_prefix(1);
        if (!word.empty() && word.front() == '/') word.remove_prefix(1);
        check(state.commandLine.words[static_cast<std::size_t>(index)] == word, "option word loses one ( and one /");
        const std::string_view key = word.substr(0, 3);
        const bool passedOver = key.empty() || key == "(" || key == ")" || key == "/";
        if (!passedOver && !isOptionKey(key)) ++invalid;
    }
    for (int index = 1; index < state.commandLine.firstOptionWordIndex; ++index) {
        check(state.commandLine.words[static_cast<std::size_t>(index)] == beforeParse[static_cast<std::size_t>(index)],
              "file-specs stay as split");
    }
    check(countOf(state.pendingMessages, "\r") >= invalid, "one message per invalid word");
    check(state.pendingMessages.empty() || state.pendingMessages.back() == '\r', "messages end with CR");

    const std::size_t beforeChecks = countOf(state.pendingMessages, "\r");
    if (!state.commandLine.options.help) qn::checkFileSpecCount(state.commandLine, addMessage);
    const std::size_t added = countOf(state.pendingMessages, "\r") - beforeChecks;
    const bool none = fileSpecs == 0;
    const bool tooMany = fileSpecs > 20;
    check(state.commandLine.options.help ? added == 0 : added == (none ? 1u : 0u) + (tooMany ? 1u : 0u),
          "count checks");

    const std::string line = qn::optionsLineText(state.commandLine.options);
    check(line.rfind("Options being used are:  ", 0) == 0, "options line start");
    check(line.size() <= 78 && line.size() >= 2 && line.substr(line.size() - 2) == "  ", "options line shape");
    check((line.find("  QUEry  ") != std::string::npos) == state.commandLine.options.query, "query shown as set");

    const int width = 1 + static_cast<int>(size % 160);
    writeAsTheRunWould(state, qn::OutputMode::Stream, width);
    writeAsTheRunWould(state, qn::OutputMode::Screen, width);

    qn::finishStatusWord(state.commandLine);
    const std::string& status = state.commandLine.statusWord;
    check(status == "erased." || status == "secured/erased." || status == "erased.(NOERASE)" ||
              status == "secured/erased.(NOERASE)",
          "status word");
    check((status.find("secured") != std::string::npos) == state.commandLine.options.secure,
          "status word follows secure");
    return 0;
}
