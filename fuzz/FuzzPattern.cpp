// The platform's DOS name patterns and path parts. The bytes before the
// first NUL are a pattern, the rest a name; the last byte also picks a
// position to widen the pattern at. Checks the matcher against a model of
// the 8.3 rules on characters (UTF-8 sequences, stray bytes alone) and
// against what widening must keep, and that a DOS path and a directory key
// come apart and back together unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DosPath.h"
#include "platform/DosPattern.h"

namespace {

void check(bool holds, const char* what, std::string_view pattern, std::string_view name) {
    if (holds) return;
    std::fprintf(stderr, "pattern invariant broken: %s (pattern \"%.*s\", name \"%.*s\")\n", what,
                 static_cast<int>(pattern.size()), pattern.data(), static_cast<int>(name.size()), name.data());
    std::abort();
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperText(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = upper(c);
    return result;
}

std::string lowerText(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// The characters of a text: a well-formed UTF-8 sequence is one, found here
// by the value it encodes (no overlong form, no surrogate, at most
// U+10FFFF); a byte that starts none is one of its own.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> result;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead >= 0xF8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::size_t taken = 1;
        if (length > 1 && at + length <= text.size()) {
            char32_t value = lead & (0x7Fu >> length);
            bool continued = true;
            for (std::size_t i = 1; i < length; ++i) {
                const auto next = static_cast<unsigned char>(text[at + i]);
                continued = continued && (next & 0xC0) == 0x80;
                value = (value << 6) | (next & 0x3Fu);
            }
            constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
            if (continued && value >= smallest[length] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
                taken = length;
        }
        result.push_back(text.substr(at, taken));
        at += taken;
    }
    return result;
}

bool sameCharacter(std::string_view a, std::string_view b) {
    if (a.size() == 1 && b.size() == 1) return upper(a[0]) == upper(b[0]);
    return a == b;
}

// One part against one part, character position by position: "*" ends the
// pattern with a match, "?" takes any character, and past the end of the
// part only "?" may follow (up to a "*").
bool modelPart(std::string_view patternText, std::string_view partText) {
    const std::vector<std::string_view> pattern = characters(patternText);
    const std::vector<std::string_view> part = characters(partText);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == "*") return true;
        if (i >= part.size()) {
            for (std::size_t j = i; j < pattern.size() && pattern[j] != "*"; ++j)
                if (pattern[j] != "?") return false;
            return true;
        }
        if (pattern[i] != "?" && !sameCharacter(pattern[i], part[i])) return false;
    }
    return part.size() <= pattern.size();
}

bool model(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) pattern = "*.*";
    const std::size_t p = pattern.rfind('.');
    const std::size_t n = name.rfind('.');
    const std::string_view pBase = pattern.substr(0, p);
    const std::string_view pExt = p == std::string_view::npos ? std::string_view() : pattern.substr(p + 1);
    const std::string_view nBase = name.substr(0, n);
    const std::string_view nExt = n == std::string_view::npos ? std::string_view() : name.substr(n + 1);
    return modelPart(pBase, nBase) && modelPart(pExt, nExt);
}

void checkPatterns(std::string_view pattern, std::string_view name, std::size_t widenAt) {
    const bool matches = qn::matchesDosPattern(pattern, name);
    check(matches == model(pattern, name), "model of the 8.3 rules", pattern, name);
    check(qn::matchesDosPattern(upperText(pattern), lowerText(name)) == matches, "letters match either case", pattern,
          name);
    check(qn::matchesDosPattern("*.*", name) && qn::matchesDosPattern("", name), "*.* matches every name", pattern,
          name);
    if (!qn::hasWildcards(name)) check(qn::matchesDosPattern(name, name), "a plain name matches itself", pattern, name);
    const std::size_t dot = name.rfind('.');
    if (!pattern.empty() && pattern.find('.') == std::string_view::npos && dot != std::string_view::npos &&
        dot + 1 < name.size()) {
        check(!matches, "no dot in the pattern: no extension in the name", pattern, name);
    }

    // Widening keeps a match: one literal character becomes "?", or a part's
    // tail "*".
    if (!matches || pattern.empty()) return;
    std::string wider(pattern);
    std::size_t at = widenAt % wider.size();
    std::size_t length = 1;
    for (std::size_t start = 0; start < wider.size(); start += length) {
        length = characters(std::string_view(wider).substr(start)).front().size();
        if (at < start + length) {
            at = start;
            break;
        }
    }
    const std::size_t lastDot = wider.rfind('.');
    if (at != lastDot && wider[at] != '*') {
        wider.replace(at, length, "?");
        check(qn::matchesDosPattern(wider, name), "? in place of a literal", wider, name);
        const std::size_t partEnd = lastDot != std::string::npos && at < lastDot ? wider.rfind('.') : wider.size();
        wider.replace(at, partEnd - at, "*");
        check(qn::matchesDosPattern(wider, name), "* in place of a part's tail", wider, name);
    }
}

void checkPath(std::string_view path) {
    const qn::DosPath parsed = qn::parseDosPath(path);
    std::string joined;
    if (parsed.drive) (joined += *parsed.drive) += ':';
    if (parsed.rooted) joined += '\\';
    for (std::size_t i = 0; i < parsed.pieces.size(); ++i) {
        if (i > 0) joined += '\\';
        check(parsed.pieces[i].find('\\') == std::string::npos, "no backslash in a piece", path, parsed.pieces[i]);
        joined += parsed.pieces[i];
    }
    check(joined == path, "a path comes apart and back unchanged", path, joined);

    const std::vector<std::string> walked = qn::walkPieces({}, parsed.pieces);
    for (const std::string& piece : walked) {
        check(!piece.empty() && piece != "." && piece != "..", "a walk leaves names only", path, piece);
    }
    const std::string key = qn::directoryKey(2, walked);
    check(qn::keyNames(key) == walked, "a directory key gives its names back", path, key);
    check(qn::dosFormOfKey(key).rfind("C:\\", 0) == 0, "the DOS form starts at the root", path, key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size - 1);
    const std::size_t widenAt = data[size - 1];
    const std::size_t nul = input.find('\0');
    const std::string_view pattern = input.substr(0, nul);
    const std::string_view name = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    checkPatterns(pattern, name, widenAt);
    checkPath(input);
    return 0;
}
