// The two number texts of the totals line. The total is rounded from the
// exact decimal value of the float, never through printf, whose rounding
// of ties differs.

#include <cmath>
#include <cstdint>
#include <string>

#include "console/Console.h"

namespace qn {

namespace {

// Decimal digits, most significant first, of a non-negative whole number.
using Digits = std::string;

void multiplyBy(Digits& digits, int factor) {
    int carry = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int product = (*it - '0') * factor + carry;
        *it = static_cast<char>('0' + product % 10);
        carry = product / 10;
    }
    while (carry > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + carry % 10));
        carry /= 10;
    }
}

// The exact value of a positive finite float as digits × 10^exponent.
struct ExactDecimal {
    Digits digits;
    int exponent = 0;
};

ExactDecimal exactDecimal(float value) {
    int binaryExponent = 0;
    // value = mantissa × 2^(binaryExponent - 24) with a 24-bit whole mantissa.
    float fraction = std::frexp(value, &binaryExponent);
    auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
    int power = binaryExponent - 24;
    ExactDecimal exact{std::to_string(mantissa), 0};
    // m × 2^p for p < 0 is m × 5^-p / 10^-p.
    for (; power > 0; --power) multiplyBy(exact.digits, 2);
    for (; power < 0; ++power) {
        multiplyBy(exact.digits, 5);
        --exact.exponent;
    }
    return exact;
}

// Seven significant digits, the 8th rounding up from 5, trailing zeros off.
ExactDecimal roundToSeven(ExactDecimal exact) {
    Digits& d = exact.digits;
    if (d.size() > 7) {
        bool roundUp = d[7] >= '5';
        exact.exponent += static_cast<int>(d.size()) - 7;
        d.resize(7);
        if (roundUp) {
            int i = 6;
            while (i >= 0 && d[static_cast<std::size_t>(i)] == '9') d[static_cast<std::size_t>(i--)] = '0';
            if (i >= 0) {
                ++d[static_cast<std::size_t>(i)];
            } else {
                d = "1000000";
                ++exact.exponent;
            }
        }
    }
    while (d.size() > 1 && d.back() == '0') {
        d.pop_back();
        ++exact.exponent;
    }
    return exact;
}

std::string plainForm(const Digits& d, int e) {
    int before = static_cast<int>(d.size()) + e;  // digits before the point
    if (e >= 0) return d + std::string(static_cast<std::size_t>(e), '0');
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on
    // chains of string operator+.
    std::string text;
    if (before > 0) {
        auto split = static_cast<std::size_t>(before);
        text.append(d, 0, split).append(1, '.').append(d, split);
    } else {
        text.append(1, '.').append(static_cast<std::size_t>(-before), '0').append(d);
    }
    return text;
}

std::string scientificForm(const Digits& d, int e) {
    std::string text(1, d[0]);
    if (d.size() > 1) text.append(1, '.').append(d, 1);
    int exponent = e + static_cast<int>(d.size()) - 1;
    text.append(exponent < 0 ? "E-" : "E+");
    std::string magnitude = std::to_string(exponent < 0 ? -exponent : exponent);
    if (magnitude.size() < 2) text.append(1, '0');
    return text.append(magnitude);
}

}  // namespace

std::string integerText(std::int64_t n) {
    // The magnitude in unsigned arithmetic, so the most negative value works too.
    std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::string text(1, n < 0 ? '-' : ' ');
    return text.append(std::to_string(magnitude)).append(1, ' ');
}

std::string totalText(float value) {
    std::string text(1, value < 0 ? '-' : ' ');
    if (std::isnan(value)) return " NAN ";
    if (std::isinf(value)) return text.append("INF ");
    if (value == 0) return " 0 ";
    ExactDecimal rounded = roundToSeven(exactDecimal(std::fabs(value)));
    const Digits& d = rounded.digits;
    int e = rounded.exponent;
    bool plain = e >= -7 && e <= 7 && static_cast<int>(d.size()) + e <= 7;
    return text.append(plain ? plainForm(d, e) : scientificForm(d, e)).append(1, ' ');
}

}  // namespace qn
