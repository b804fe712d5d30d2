#include "platform/DosPattern.h"

#include <algorithm>

#include "platform/DosPath.h"
#include "platform/Utf8.h"

namespace qn {

namespace {

struct NameParts {
    std::string_view base;
    std::string_view extension;
};

NameParts splitAtLastDot(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// Character by character (see Utf8.h), so "?" takes a whole UTF-8 sequence.
bool matchesPart(std::string_view pattern, bool wildcards, std::string_view part) {
    // Without wildcards the characters pair off one to one, and folding the
    // letters moves no character boundary: the bytes alone decide.
    if (!wildcards) return equalIgnoringCase(pattern, part);
    std::size_t used = 0;
    for (std::size_t at = 0; at < pattern.size();) {
        const std::size_t length = characterLength(pattern, at);
        const std::string_view p = pattern.substr(at, length);
        at += length;
        if (p == "*") return true;
        if (p == "?") {
            // Past the end of the part "?" stands for nothing.
            if (used < part.size()) used += characterLength(part, used);
            continue;
        }
        if (used >= part.size()) return false;
        const std::size_t nameLength = characterLength(part, used);
        if (!equalIgnoringCase(p, part.substr(used, nameLength))) return false;
        used += nameLength;
    }
    return used == part.size();
}

}  // namespace

// A plain loop: find_first_of searches the set once per character.
bool hasWildcards(std::string_view pattern) {
    return std::any_of(pattern.begin(), pattern.end(), [](char c) { return c == '*' || c == '?'; });
}

SplitPattern splitPattern(std::string_view pattern) {
    if (pattern.empty()) pattern = "*.*";
    const NameParts p = splitAtLastDot(pattern);
    return {p.base, p.extension, hasWildcards(p.base), hasWildcards(p.extension)};
}

bool matchesDosPattern(const SplitPattern& pattern, std::string_view name) {
    const NameParts n = splitAtLastDot(name);
    return matchesPart(pattern.base, pattern.baseHasWildcards, n.base) &&
           matchesPart(pattern.extension, pattern.extensionHasWildcards, n.extension);
}

bool matchesDosPattern(std::string_view pattern, std::string_view name) {
    return matchesDosPattern(splitPattern(pattern), name);
}

bool matchesEveryName(std::string_view pattern) {
    // A part that starts with "*" takes any part.
    const SplitPattern p = splitPattern(pattern);
    return p.base.starts_with('*') && p.extension.starts_with('*');
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    }
    return true;
}

}  // namespace qn
