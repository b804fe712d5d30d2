/*
 * Sorts a lead byte into a sequence length and narrows the range of the second byte, which alone
 * rules out overlong forms, surrogates and values past U+10FFFF. The decoder checks nothing
 * itself: it relies on a length that the first function has confirmed.
 */
#include "platform/Utf8.h"

namespace qn {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::size_t wellFormedUtf8Length(std::string_view text, std::size_t at) {
    auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong forms
        if (lead == 0xED) high = 0x9F;  // UTF-16 surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong forms
        if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        // Reached by 0x80 to 0xC1 and 0xF5 to 0xFF, none of which can start a sequence.
        return 0;
    }
    // Must precede the reads below, which would otherwise run past a sequence cut off by the end.
    if (text.size() - at < length) return 0;
    if (byteAt(at + 1) < low || byteAt(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!isContinuation(byteAt(at + i))) return 0;
    return length;
}

std::size_t characterLength(std::string_view text, std::size_t at) {
    const std::size_t length = wellFormedUtf8Length(text, at);
    return length == 0 ? 1 : length;
}

char32_t decodeUtf8(std::string_view text, std::size_t at, std::size_t length) {
    // Indexed by length. E2 82 AC with length 3 gives 0x2, then 0x82, then 0x20AC.
    constexpr unsigned char leadBits[] = {0x7F, 0x7F, 0x1F, 0x0F, 0x07};
    auto value = static_cast<char32_t>(static_cast<unsigned char>(text[at]) & leadBits[length]);
    for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
    return value;
}

}  // namespace qn
