#pragma once
// Characters in byte strings that are mostly UTF-8 (Linux names): a
// well-formed UTF-8 sequence is one character, and a byte that starts none
// is a character of its own, so every byte string splits into characters.

#include <cstddef>
#include <string_view>

namespace qn {

// Length (1 to 4) of the well-formed UTF-8 sequence starting at text[at]:
// no overlong form, no UTF-16 surrogate, nothing beyond U+10FFFF; 0 when
// none starts there.
std::size_t wellFormedUtf8Length(std::string_view text, std::size_t at);

// Bytes of the character starting at text[at] (1 to 4).
std::size_t characterLength(std::string_view text, std::size_t at);

// The code point of the well-formed sequence of `length` bytes at text[at].
char32_t decodeUtf8(std::string_view text, std::size_t at, std::size_t length);

}  // namespace qn
