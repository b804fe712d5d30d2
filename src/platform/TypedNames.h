#pragma once
// Which entry a typed name picks when several differ from it only in case.

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace qn {

// "stored parent key \ name" -> the entry's name as stored.
using NameBindings = std::map<std::string, std::string, std::less<>>;

struct NameLookup {
    std::function<bool(const std::string& name)> exists;         // an entry of exactly that name
    std::function<std::optional<std::string>()> firstInAnyCase;  // byte order, equal but for case
};

// In this order: what this spelling picked before (exact, when kept); the
// entry spelled exactly so; what the same name in capitals picked before,
// typed in any case; the entry spelled in capitals; the first that differs
// only in case. A name picked before is given even when it is gone, so it is
// never taken for its twin. Both bindings keep the first pick.
std::optional<std::string> pickTypedName(const std::string& parentKey, const std::string& typed, NameBindings* exact,
                                         NameBindings& capitals, const NameLookup& lookup);

}  // namespace qn
