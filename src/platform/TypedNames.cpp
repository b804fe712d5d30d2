/*
 * Settles which name a typed one stands for, trying the spelling as typed, an earlier choice,
 * capitals and then any case, and records the choice in the caller's tables.
 */
#include "platform/TypedNames.h"

#include "platform/DosPath.h"

namespace qn {

std::optional<std::string> pickTypedName(const std::string& parentKey, const std::string& typed, NameBindings* exact,
                                         NameBindings& capitals, const NameLookup& lookup) {
    const std::string exactKey = parentKey + '\\' + typed;
    if (exact != nullptr) {
        if (const auto bound = exact->find(exactKey); bound != exact->end()) return bound->second;
    }
    const std::string upper = upperAscii(typed);
    const std::string capitalsKey = parentKey + '\\' + upper;
    std::optional<std::string> chosen;
    if (lookup.exists(typed)) {
        chosen = typed;
    } else if (const auto bound = capitals.find(capitalsKey); bound != capitals.end()) {
        chosen = bound->second;
    } else if (upper != typed && lookup.exists(upper)) {
        chosen = upper;
    } else {
        chosen = lookup.firstInAnyCase();
    }
    if (!chosen) return std::nullopt;
    if (exact != nullptr) exact->emplace(exactKey, *chosen);
    // emplace keeps an earlier entry: once "Foo" is bound, a later hit on "FOO" does not change
    // what "foo" falls back to.
    capitals.emplace(capitalsKey, *chosen);
    return chosen;
}

}  // namespace qn
