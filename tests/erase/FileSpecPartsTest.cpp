/*
 * Checks two helpers that work on path text, each against a table: one splits a file spec into its
 * directory part, wildcard flag and separator positions, the other turns a path into a full one
 * from a saved directory.
 */
#include <gtest/gtest.h>

#include "erase/DirectoryRemover.h"
#include "erase/FileSpec.h"

namespace {

struct SpecCase {
    const char* spec;
    const char* directoryPart;  // before the current directory fills it in
    bool wildcard;
    // Positions count from 1 in the spec as typed, leading blanks included, and 0 means there is
    // none: in C:\TMP\A?.TXT the last backslash is 7 and the colon 2.
    int lastBackslash;
    int lastColon;
};

TEST(FileSpecParts, DirectoryPartAndWildcardFromTheSpec) {
    const SpecCase cases[] = {
        {"*.BAK", "", true, 0, 0},
        {"C:\\TMP\\A?.TXT", "C:\\TMP\\", true, 7, 2},
        {"C:\\TMP\\", "C:\\TMP\\", false, 7, 2},
        {"D:X.TXT", "D:", false, 0, 2},
        {"SUB\\*.*", "SUB\\", true, 4, 0},
        {"README", "", false, 0, 0},
        {"\\TMP\\X", "\\TMP\\", false, 5, 0},
        {"C:\\A:B", "C:\\A:", false, 3, 5},
        {"  \\X\\Y", "\\X\\", false, 5, 0},
    };
    for (const auto& c : cases) {
        qn::FileSpecParts parts;
        parts.spec = c.spec;
        qn::analyseFileSpec(parts);
        EXPECT_EQ(parts.directoryPart, c.directoryPart) << c.spec;
        EXPECT_EQ(parts.wildcard, c.wildcard) << c.spec;
        EXPECT_EQ(parts.lastBackslash, c.lastBackslash) << c.spec;
        EXPECT_EQ(parts.lastColon, c.lastColon) << c.spec;
    }
}

TEST(DirectoryRemoval, DirectoryNamedRelativeToTheSavedDirectory) {
    // A drive without a backslash is still relative: D:SUB saved under D:\WORK becomes
    // D:\WORK\SUB.
    const struct {
        const char* saved;
        const char* path;
        const char* named;
    } cases[] = {
        {"C:\\W", "SUB\\DEEP", "C:\\W\\SUB\\DEEP"},
        {"C:\\", "SUB", "C:\\SUB"},
        {"C:\\W", "C:\\TMP", "C:\\TMP"},
        {"D:\\WORK", "D:SUB", "D:\\WORK\\SUB"},
        {"C:\\W", "\\TMP\\X", "C:\\TMP\\X"},
        {"C:\\WORK\\OLD", "C:\\WORK\\OLD", "C:\\WORK\\OLD"},
    };
    for (const auto& c : cases) EXPECT_EQ(qn::directoryNamedFrom(c.saved, c.path), c.named) << c.path;
}

}  // namespace
