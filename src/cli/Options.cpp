/*
 * Turns the option words into run flags and a status word, and turns the flags back into a line of
 * text. Tables drive both directions: one pairs a key with a function that sets the option, the
 * other pairs a flag with its wording for on and off. parseOptions needs the words and separator
 * index from splitWords, and finishStatusWord must follow it because it reads the erase flag. Bad
 * input goes to the message sink and does not stop the parsing.
 */
#include "cli/Options.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "cli/RunOptions.h"
#include "console/Console.h"

namespace qn {

namespace {

// The lambdas in the table capture nothing, so they convert to plain function pointers and the
// table can be constexpr.
struct OptionKey {
    std::string_view key;
    void (*apply)(CommandLine&);
};

// The key is what the parser compares: exact case, three letters at most.
constexpr std::array<OptionKey, 13> OptionKeys{{
    {"HEL", [](CommandLine& s) { s.options.help = true; }},
    {"?", [](CommandLine& s) { s.options.help = true; }},
    {"NOQ", [](CommandLine& s) { s.options.query = false; }},
    {"QUE", [](CommandLine& s) { s.options.query = true; }},
    {"NOT", [](CommandLine& s) { s.options.type = false; }},
    {"TYP", [](CommandLine& s) { s.options.type = true; }},
    {"NOE", [](CommandLine& s) { s.options.erase = false; }},
    {"ERA", [](CommandLine& s) { s.options.erase = true; }},
    {"VER", [](CommandLine& s) { s.options.verify = true; }},
    {"NOV", [](CommandLine& s) { s.options.verify = false; }},
    {"NOS",
     [](CommandLine& s) {
         // Flag and status word are set together, so the last of SEC and NOS decides both: "SEC
         // NOS" ends with secure off and "erased.".
         s.options.secure = false;
         s.statusWord = "erased.";
     }},
    {"SEC",
     [](CommandLine& s) {
         s.options.secure = true;
         s.statusWord = "secured/erased.";
     }},
    {"RMD", [](CommandLine& s) { s.options.rmdir = true; }},
}};

// Keys that stand for no option: the separator itself and wrapping marks.
constexpr std::array<std::string_view, 4> PassedOverKeys{{"(", ")", "/", ""}};

// Removes one character at most: "((SEC" becomes "(SEC".
void dropLeading(std::string& word, char c) {
    if (!word.empty() && word.front() == c) word.erase(0, 1);
}

struct OptionText {
    bool RunOptions::*flag;
    std::string_view whenOn;
    std::string_view whenOff;
};

// The order here is the order on the screen. RMDir is named only when on, and help has no entry.
constexpr std::array<OptionText, 6> OptionsLineOrder{{
    {&RunOptions::query, "QUEry  ", "NOQuery  "},
    {&RunOptions::type, "TYPe  ", "NOType  "},
    {&RunOptions::secure, "SECure  ", "NOSecure  "},
    {&RunOptions::verify, "VERify  ", "NOVerify  "},
    {&RunOptions::rmdir, "RMDir  ", ""},
    {&RunOptions::erase, "ERAse  ", "NOErase  "},
}};

}  // namespace

void parseOptions(CommandLine& commandLine, const MessageSink& addMessage) {
    if (commandLine.firstOptionWordIndex < 1) return;  // no separator word, no options
    // Starts at the separator word itself and stops before the empty end mark, which wordCount
    // includes.
    for (int index = commandLine.firstOptionWordIndex; index < commandLine.wordCount; ++index) {
        // The words are changed in place: later readers see them shortened.
        std::string& word = commandLine.words[static_cast<std::size_t>(index)];
        // The order matters: "(/SEC" becomes "SEC", but "/(SEC" keeps its "(" and is reported as
        // invalid.
        dropLeading(word, '(');
        dropLeading(word, '/');
        const std::string_view key = std::string_view(word).substr(0, 3);

        // A lone "(" is empty by now and matches the "" entry.
        if (std::ranges::find(PassedOverKeys, key) != PassedOverKeys.end()) continue;

        // "SECURE" is cut to "SEC" and found; "sec" is not, as case counts.
        const auto option = std::ranges::find(OptionKeys, key, &OptionKey::key);
        if (option != OptionKeys.end()) {
            option->apply(commandLine);
        } else {
            addMessage("Invalid Option: " + word);
        }
    }
}

void checkFileSpecCount(const CommandLine& commandLine, const MessageSink& addMessage) {
    // Without a separator word the index is 0 and the count -1, which the first check also
    // catches.
    const int count = fileSpecCount(commandLine);
    if (count < 1) addMessage("No filenames specified to erase.");
    if (count > MaxFileSpecs) addMessage("More than 20 filenames specified before Parenthesis.");
}

std::string optionsLineText(const RunOptions& options) {
    std::string text = "Options being used are:  ";
    for (const OptionText& option : OptionsLineOrder) text += options.*option.flag ? option.whenOn : option.whenOff;
    return text;
}

void printOptionsLine(const RunOptions& options, Console& console) { console.print(optionsLineText(options)); }

// Appends, giving "erased.(NOERASE)", so it must run only once per run; a second call would add
// the mark again.
void finishStatusWord(CommandLine& commandLine) {
    if (!commandLine.options.erase) commandLine.statusWord += "(NOERASE)";
}

}  // namespace qn
