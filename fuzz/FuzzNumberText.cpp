// The two number texts against a model built from the exact decimal digits
// that the C library prints: the first byte chooses the integer or the total
// text, the next bytes are the value. A total text must also read back
// within the rounding of 7 significant digits.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/Console.h"

namespace {

void fail(const char* what, const std::string& got, const std::string& want) {
    std::fprintf(stderr, "number text: %s: got \"%s\", want \"%s\"\n", what, got.c_str(), want.c_str());
    std::abort();
}

std::string expectedIntegerText(std::int64_t n) {
    // Digits of the magnitude without overflow at the smallest value.
    std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    return (n < 0 ? "-" : " ") + digits + " ";
}

// Keep 7 significant digits of the exact value, the 8th rounding half up,
// drop trailing zeros; then the plain or the scientific form.
std::string expectedTotalText(float value) {
    if (value == 0.0f) return " 0 ";
    char exact[256];
    std::snprintf(exact, sizeof exact, "%.160e", static_cast<double>(std::fabs(value)));
    std::string all(1, exact[0]);
    const char* e = std::strchr(exact, 'e');
    all.append(exact + 2, static_cast<std::size_t>(e - (exact + 2)));
    long power = std::strtol(e + 1, nullptr, 10);  // of the first digit

    std::string kept = all.substr(0, 7);
    kept.resize(7, '0');
    if (all.size() > 7 && all[7] >= '5') {
        int i = 6;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            kept = "1000000";
            ++power;
        } else {
            ++kept[static_cast<std::size_t>(i)];
        }
    }
    long last = power - 6;  // power of ten of the last kept digit
    while (kept.size() > 1 && kept.back() == '0') {
        kept.pop_back();
        ++last;
    }
    const long count = static_cast<long>(kept.size());
    std::string number;
    if (std::labs(last) <= 7 && count + last <= 7) {
        if (last >= 0) {
            number = kept + std::string(static_cast<std::size_t>(last), '0');
        } else if (count + last > 0) {
            const auto point = static_cast<std::size_t>(count + last);
            number = kept.substr(0, point) + "." + kept.substr(point);
        } else {
            number = "." + std::string(static_cast<std::size_t>(-(count + last)), '0') + kept;
        }
    } else {
        number = kept.substr(0, 1);
        if (count > 1) number += "." + kept.substr(1);
        const long exponent = last + count - 1;
        char text[24];  // room for any long, so the text is never cut
        std::snprintf(text, sizeof text, "E%c%02ld", exponent < 0 ? '-' : '+', std::labs(exponent));
        number += text;
    }
    return (value < 0 ? "-" : " ") + number + " ";
}

void checkTotalReadsBack(float value, const std::string& text) {
    const double back = std::strtod(text.c_str() + 1, nullptr) * (text[0] == '-' ? -1.0 : 1.0);
    const double exact = static_cast<double>(value);
    if (std::fabs(back - exact) > 5e-7 * std::fabs(exact) * (1 + 1e-9)) fail("reads back too far off", text, "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    unsigned char bytes[8] = {};
    std::memcpy(bytes, data + 1, size - 1 < sizeof bytes ? size - 1 : sizeof bytes);

    if ((data[0] & 1) == 0) {
        std::int64_t n = 0;
        std::memcpy(&n, bytes, sizeof n);
        const std::string text = qn::integerText(n);
        const std::string want = expectedIntegerText(n);
        if (text != want) fail("integer text", text, want);
        return 0;
    }

    float value = 0;
    std::memcpy(&value, bytes, sizeof value);
    const std::string text = qn::totalText(value);
    // A byte total is never infinite or NaN; those only must not break it.
    if (!std::isfinite(value)) return 0;
    const std::string want = expectedTotalText(value);
    if (text != want) fail("total text", text, want);
    checkTotalReadsBack(value, text);
    return 0;
}
