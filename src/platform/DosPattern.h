#pragma once
// DOS 8.3 name patterns applied to long names: a name and a pattern split at
// their last "." into base and extension, matched part by part; "*" takes the
// rest of the part, "?" one character or nothing at the part's end; letters
// a to z match either case. A character is a well-formed UTF-8 sequence, or
// a byte that starts none (see Utf8.h).

#include <string_view>

namespace qn {

bool hasWildcards(std::string_view pattern);

// An empty pattern matches as "*.*".
bool matchesDosPattern(std::string_view pattern, std::string_view name);

// A pattern taken apart once, for a search that tests many names. It views
// the pattern's text, which must outlive it.
struct SplitPattern {
    std::string_view base;
    std::string_view extension;
    bool baseHasWildcards = false;
    bool extensionHasWildcards = false;
};
SplitPattern splitPattern(std::string_view pattern);
bool matchesDosPattern(const SplitPattern& pattern, std::string_view name);

// Whether every name matches, so a search need not test each one.
bool matchesEveryName(std::string_view pattern);

// Equal but for the case of the letters a to z.
bool equalIgnoringCase(std::string_view a, std::string_view b);

}  // namespace qn
