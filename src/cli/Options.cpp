#include "cli/Options.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "app/RunState.h"
#include "cli/RunOptions.h"
#include "console/Console.h"

namespace qn {

namespace {

struct OptionKey {
    std::string_view key;
    void (*apply)(RunState&);
};

// The key is what the parser compares: exact case, three letters at most.
constexpr std::array<OptionKey, 13> OptionKeys{{
    {"HEL", [](RunState& s) { s.options.help = true; }},
    {"?", [](RunState& s) { s.options.help = true; }},
    {"NOQ", [](RunState& s) { s.options.query = false; }},
    {"QUE", [](RunState& s) { s.options.query = true; }},
    {"NOT", [](RunState& s) { s.options.type = false; }},
    {"TYP", [](RunState& s) { s.options.type = true; }},
    {"NOE", [](RunState& s) { s.options.erase = false; }},
    {"ERA", [](RunState& s) { s.options.erase = true; }},
    {"VER", [](RunState& s) { s.options.verify = true; }},
    {"NOV", [](RunState& s) { s.options.verify = false; }},
    {"NOS",
     [](RunState& s) {
         s.options.secure = false;
         s.statusWord = "erased.";
     }},
    {"SEC",
     [](RunState& s) {
         s.options.secure = true;
         s.statusWord = "secured/erased.";
     }},
    {"RMD", [](RunState& s) { s.options.rmdir = true; }},
}};

// Keys that stand for no option: the separator itself and wrapping marks.
constexpr std::array<std::string_view, 4> PassedOverKeys{{"(", ")", "/", ""}};

void dropLeading(std::string& word, char c) {
    if (!word.empty() && word.front() == c) word.erase(0, 1);
}

struct OptionText {
    bool RunOptions::*flag;
    std::string_view whenOn;
    std::string_view whenOff;
};

constexpr std::array<OptionText, 6> OptionsLineOrder{{
    {&RunOptions::query, "QUEry  ", "NOQuery  "},
    {&RunOptions::type, "TYPe  ", "NOType  "},
    {&RunOptions::secure, "SECure  ", "NOSecure  "},
    {&RunOptions::verify, "VERify  ", "NOVerify  "},
    {&RunOptions::rmdir, "RMDir  ", ""},
    {&RunOptions::erase, "ERAse  ", "NOErase  "},
}};

}  // namespace

void parseOptions(RunState& state) {
    if (state.firstOptionWordIndex < 1) return;  // no separator word, no options
    for (int index = state.firstOptionWordIndex; index < state.wordCount; ++index) {
        // The words are changed in place: later readers see them shortened.
        std::string& word = state.words[static_cast<std::size_t>(index)];
        dropLeading(word, '(');
        dropLeading(word, '/');
        const std::string_view key = std::string_view(word).substr(0, 3);

        if (std::ranges::find(PassedOverKeys, key) != PassedOverKeys.end()) continue;

        const auto option = std::ranges::find(OptionKeys, key, &OptionKey::key);
        if (option != OptionKeys.end()) {
            option->apply(state);
        } else {
            addPendingMessage(state, "Invalid Option: " + word);
        }
    }
}

void checkFileSpecCount(RunState& state) {
    if (state.firstOptionWordIndex <= 1) addPendingMessage(state, "No filenames specified to erase.");
    if (state.firstOptionWordIndex > 21) {
        addPendingMessage(state, "More than 20 filenames specified before Parenthesis.");
    }
}

std::string optionsLineText(const RunOptions& options) {
    std::string text = "Options being used are:  ";
    for (const OptionText& option : OptionsLineOrder) text += options.*option.flag ? option.whenOn : option.whenOff;
    return text;
}

void printOptionsLine(const RunState& state, Console& console) { console.print(optionsLineText(state.options)); }

void finishStatusWord(RunState& state) {
    if (!state.options.erase) state.statusWord += "(NOERASE)";
}

}  // namespace qn
