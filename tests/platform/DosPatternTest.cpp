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

TEST(DosPattern, WildcardsAndCaseFreeEquality) {
    EXPECT_TRUE(qn::hasWildcards("A?.TXT"));
    EXPECT_TRUE(qn::hasWildcards("*"));
    EXPECT_FALSE(qn::hasWildcards("A.TXT"));
    EXPECT_TRUE(qn::equalIgnoringCase("Work", "WORK"));
    EXPECT_FALSE(qn::equalIgnoringCase("Work", "WORKS"));
    EXPECT_FALSE(qn::equalIgnoringCase("[", "{"));
}

}  // namespace
