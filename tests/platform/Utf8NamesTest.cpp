// "?" on UTF-8 names through the search and the existence test, on a real
// folder: one character per well-formed sequence, one per stray byte.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformTestSupport.h"

using qn::test::openFileSystem;
using qn::test::searchAll;
using qn::test::TestTree;
using Names = std::vector<std::string>;

TEST(Utf8Names, QuestionMarkTakesOneCharacterInSearchAndExistenceTest) {
    TestTree c;
    for (const char* name : {"r\u00e9sum\u00e9.BAK", "\u65e5\u672c.BAK", "\u65e5.BAK", "\xE9t\xE9.BAK"})
        c.writeFile(std::string("D/") + name, name);
    auto fs = openFileSystem(c);
    struct Case {
        const char* spec;
        Names names;
    };
    const Case cases[] = {
        {"C:\\D\\R?SUM?.BAK", {"r\u00e9sum\u00e9.BAK"}},
        {"C:\\D\\??.BAK", {"\u65e5.BAK", "\u65e5\u672c.BAK"}},
        {"C:\\D\\?.BAK", {"\u65e5.BAK"}},
        {"C:\\D\\?T?.BAK", {"\xE9t\xE9.BAK"}},  // Latin-1 bytes: one character each
        {"C:\\D\\?\u672c.BAK", {"\u65e5\u672c.BAK"}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(searchAll(*fs, k.spec), k.names) << k.spec;
        EXPECT_EQ(fs->fileExists(k.spec), !k.names.empty()) << k.spec;
    }
    EXPECT_FALSE(fs->fileExists("C:\\D\\R?SUM.BAK"));
    EXPECT_EQ(searchAll(*fs, "C:\\D\\??????.BAK").size(), 4u);
}
