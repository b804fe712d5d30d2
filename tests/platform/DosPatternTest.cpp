// The 8.3 pattern rules on long names.

#include "platform/DosPattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PatternCase {
    const char* pattern;
    const char* name;
    bool matches;
};

const PatternCase PatternCases[] = {
    // "*.*" takes every name, with or without an extension.
    {"*.*", "README", true},
    {"*.*", "A.TXT", true},
    {"*.*", "archive.tar.gz", true},
    {"*.*", "trailing.", true},
    // A pattern without "." takes only names without an extension.
    {"*", "README", true},
    {"*", "A.TXT", false},
    {"README", "README", true},
    {"README", "README.TXT", false},
    {"*.", "NOEXT", true},
    {"*.", "A.TXT", false},
    // "?" is one character, or nothing at the end of a part.
    {"A?.TXT", "A.TXT", true},
    {"A?.TXT", "AB.TXT", true},
    {"A?.TXT", "ABC.TXT", false},
    {"?A.TXT", "A.TXT", false},
    {"A??.TXT", "A.TXT", true},
    {"A?B.TXT", "AB.TXT", false},
    {"*.T?T", "a.txt", true},
    {"*.T?T", "a.tt", false},
    {"*.TX?", "a.tx", true},
    // "*" takes the rest of its part; what follows it in that part is ignored.
    {"A*B.TXT", "AXYZ.TXT", true},
    {"A*.TXT", "B.TXT", false},
    {"*.B*", "x.bak", true},
    // Several dots: the last one splits.
    {"*.BAK", "x.bak", true},
    {"*.BAK", "x.bak.old", false},
    {"*.OLD", "x.bak.old", true},
    {"X.BAK.*", "x.bak.old", true},
    {"X.*", "x.bak.old", false},
    // Long names have no 8.3 limit.
    {"LONGNAME*.TXT", "longname-with-many-more-letters.txt", true},
    {"VERY-LONG-REPORT-NAME.MARKDOWN", "very-long-report-name.markdown", true},
    // Letters a to z match in either case; nothing else is folded.
    {"REPORT.TXT", "report.txt", true},
    {"REPORT.TXT", "Report.Txt", true},
    {"[.TXT", "{.txt", false},
    {"@.TXT", "`.TXT", false},
    {"\xC4.TXT", "\xE4.TXT", false},
    // A character is a well-formed UTF-8 sequence, or a byte that starts none.
    {"R?SUM?.BAK", "r\u00e9sum\u00e9.BAK", true},
    {"??.BAK", "\u65e5\u672c.BAK", true},
    {"?.BAK", "\u65e5\u672c.BAK", false},
    {"???.BAK", "\u65e5\u672c.BAK", true},
    {"\u65e5?.BAK", "\u65e5\u672c.bak", true},
    {"?\u672c.BAK", "\u65e5\u672c.BAK", true},
    {"A.?", "a.\u65e5\u672c", false},
    {"A.??", "a.\u65e5\u672c", true},
    {"*.\u65e5\u672c", "x.\u65e5\u672c", true},
    {"?.TXT", "\U0001F600.txt", true},
    {"?.TXT", "\xC2\x85.TXT", true},
    {"?.TXT", "\xE4.TXT", true},
    {"?.TXT", "\xE4\xE4.TXT", false},
    {"?.TXT", "\xE6\x97.TXT", false},  // a sequence cut short: two characters
    {"??.TXT", "\xE6\x97.TXT", true},
    {"?.TXT", "\xC0\xAF.TXT", false},      // overlong
    {"?.TXT", "\xED\xA0\x80.TXT", false},  // UTF-16 surrogate
    {"???.TXT", "\xED\xA0\x80.TXT", true},
    {"?.TXT", "\xF4\x90\x80\x80.TXT", false},  // beyond U+10FFFF
    {"\xC3?.TXT", "\u00e9.TXT", false},        // a lone lead byte is not half a character
    {"\u00c9.TXT", "\u00e9.txt", false},       // only a to z fold
    // An empty pattern searches "*.*".
    {"", "ANY.THING", true},
    {"", "plain", true},
};

TEST(DosPattern, MatchTable) {
    for (const PatternCase& c : PatternCases) {
        EXPECT_EQ(qn::matchesDosPattern(c.pattern, c.name), c.matches)
            << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
    }
}

// A search skips the test of each name when the pattern takes them all: it
// must never say so of a pattern that turns a name away.
TEST(DosPattern, PatternsThatTakeEveryName) {
    const struct {
        const char* pattern;
        bool every;
    } cases[] = {{"*.*", true}, {"", true},      {"*.*.*", true}, {"*X.*Y", true}, {"*", false},
                 {"*.", false}, {"*.B*", false}, {"A*.*", false}, {"?.*", false},  {"README", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(qn::matchesEveryName(c.pattern), c.every) << "pattern \"" << c.pattern << "\"";
        if (!c.every) continue;
        for (const PatternCase& named : PatternCases) {
            EXPECT_TRUE(qn::matchesDosPattern(c.pattern, named.name))
                << "pattern \"" << c.pattern << "\" name \"" << named.name << "\"";
        }
    }
}

TEST(DosPattern, WildcardsAndCaseFreeEquality) {
    EXPECT_TRUE(qn::hasWildcards("A?.TXT"));
    EXPECT_TRUE(qn::hasWildcards("*"));
    EXPECT_FALSE(qn::hasWildcards("A.TXT"));
    EXPECT_TRUE(qn::equalIgnoringCase("Work", "WORK"));
    EXPECT_FALSE(qn::equalIgnoringCase("Work", "WORKS"));
    EXPECT_FALSE(qn::equalIgnoringCase("[", "{"));
}

}  // namespace
