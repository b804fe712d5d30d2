/*
 * Checks the text that integerText and totalText give for a number: a sign position, blank or a
 * minus sign, then the digits, then one space. Both tables pair a value with its whole text, so a
 * lost blank fails as surely as a wrong digit. The last test ties the two functions together by
 * giving them the same whole numbers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "console/Console.h"

namespace qn {
namespace {

struct IntegerCase {
    std::int64_t value;
    std::string text;
};

TEST(IntegerText, SignPositionDigitsAndOneSpace) {
    // The smallest 64-bit value has no positive counterpart: its digits, 9223372036854775808, are
    // one above the largest value, so negating it first would overflow.
    const IntegerCase cases[] = {
        {0, " 0 "},
        {7, " 7 "},
        {-5, "-5 "},
        {32767, " 32767 "},
        {-32768, "-32768 "},
        {std::numeric_limits<std::int64_t>::max(), " 9223372036854775807 "},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808 "},
    };
    for (const IntegerCase& c : cases) EXPECT_EQ(integerText(c.value), c.text) << c.value;
}

struct TotalCase {
    float value;
    std::string text;
    const char* why;
};

TEST(TotalText, SevenDigitsFromTheExactValue) {
    // Seven digits are kept and the eighth decides. 12345665 gives 1234566 with a 5 left over,
    // which goes up to 1.234567E+07; rounding to even would stop at 1.234566E+07.
    const TotalCase cases[] = {
        {0.0f, " 0 ", "zero"},
        {-0.0f, " 0 ", "negative zero is zero"},
        {12345.0f, " 12345 ", "whole number"},
        {9999999.0f, " 9999999 ", "largest plain whole number"},
        {10000000.0f, " 1E+07 ", "from 10000000 on scientific"},
        {10000001.0f, " 1E+07 ", "8th digit 1 rounds down, zeros dropped"},
        {12345678.0f, " 1.234568E+07 ", "8th digit 8 rounds up"},
        {16777216.0f, " 1.677722E+07 ", "2^24"},
        {12345675.0f, " 1.234568E+07 ", "tie, exact in binary32, rounds up"},
        {12345665.0f, " 1.234567E+07 ", "tie rounds up, not to even"},
        {10000005.0f, " 1.000001E+07 ", "tie rounds up, not to even"},
        {1234566.5f, " 1234567 ", "tie below 10^7 rounds up"},
        {1999999.5f, " 2000000 ", "carry through the nines, zeros filled in"},
        {0.5f, " .5 ", "below 1: no leading zero"},
        {0.1f, " .1 ", "exact value 0.100000001490116..."},
        {0.001f, " .001 ", "zeros after the point"},
        {123.456f, " 123.456 ", "exact value 123.456001281..."},
        {0.009999999776482582f, " .01 ", "exact .00999999977... carries to .01"},
        {1e-7f, " .0000001 ", "e = -7 is still plain"},
        {1.5e-8f, " 1.5E-08 ", "e below -7: scientific, negative exponent"},
        {99999997952.0f, " 1E+11 ", "carry into a new digit"},
        {3.4028234663852886e38f, " 3.402823E+38 ", "largest float"},
        {1.401298464324817e-45f, " 1.401298E-45 ", "smallest float"},
        {-5.0f, "-5 ", "negative whole"},
        {-0.5f, "-.5 ", "negative below 1"},
        {-12345678.0f, "-1.234568E+07 ", "negative scientific"},
        {-12345665.0f, "-1.234567E+07 ", "negative tie rounds away from zero"},
    };
    for (const TotalCase& c : cases) EXPECT_EQ(totalText(c.value), c.text) << c.why;
}

// Each n is below 2^24, where a float holds whole numbers exactly, so the cast changes nothing and
// both functions see the same value.
TEST(TotalText, EveryWholeTotalUpToTenMillionIsPlainDigits) {
    // The byte total is whole; below 10^7 its text is the integer's.
    for (std::int64_t n : {1, 9, 10, 100, 65535, 65536, 999999, 1000000, 8388607, 8388608, 9999999})
        EXPECT_EQ(totalText(static_cast<float>(n)), integerText(n)) << n;
}

}  // namespace
}  // namespace qn
