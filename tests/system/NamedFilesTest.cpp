// Exactly the entries the user named, through the built program: names that
// differ only in case, and the way back after removing a folder typed in
// another case than it is stored.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "erase/ExpectedOutput.h"
#include "support/ProgramFixture.h"
#include "support/QnProcess.h"
#include "support/TestTree.h"

using qn::test::clearedResultLine;
using qn::test::QnResult;
using qn::test::resultLine;
using qn::test::totalsLine;
using qn::test::treeFingerprint;

namespace {

// Runs the program on small temporary trees and compares its exit status, its exact output and
// what is left on disk. The first test walks a table of cases, building fresh trees for each one;
// the second uses the fixture's tree and starts inside the folder to be removed. The names need a
// file system that tells case apart, since A.BAK and A.bak would otherwise be one file.
class NamedFiles : public qn::test::ProgramFixture {};

struct TwinCase {
    const char* what;
    std::vector<std::string> files;  // each holds its own name
    std::vector<std::string> args;
    // Spelled as stored, with forward slashes: these paths are removed from the expected tree, and
    // their lengths give the expected byte total.
    std::vector<std::string> erased;
    std::string output;  // after the run's empty line, before the totals
};

TEST_F(NamedFiles, EachTypedNameErasesTheEntryItNamesAndNoTwin) {
    const std::string gone = "no matches found.";
    const std::vector<TwinCase> cases{
        {"the shell's expansion of *.bak",
         {"A.BAK", "A.bak", "a.bak"},
         {"A.bak", "a.bak", "/NOQ"},
         {"A.bak", "a.bak"},
         clearedResultLine("C:\\A.bak", "erased.") + clearedResultLine("C:\\a.bak", "erased.")},
        {"a quoted name in small letters",
         {"README.txt", "readme.txt"},
         {"readme.txt"},
         {"readme.txt"},
         clearedResultLine("C:\\readme.txt", "erased.")},
        {"the same name twice",
         {"A.BAK", "A.bak", "a.bak"},
         {"A.BAK", "A.BAK"},
         {"A.BAK"},
         clearedResultLine("C:\\A.BAK", "erased.") + resultLine("A.BAK", gone)},
        {"the same name again in another case",
         {"A.bak", "a.bak"},
         {"a.BAK", "A.Bak"},
         {"A.bak"},
         clearedResultLine("C:\\A.bak", "erased.") + resultLine("A.BAK", gone)},
        {"a folder as typed",
         {"tmp/x.bak", "TMP/x.bak"},
         {"tmp\\*.bak", "/NOQ"},
         {"tmp/x.bak"},
         clearedResultLine("TMP\\x.bak", "erased.")},
        {"a folder again in another case",
         {"tmp/x.bak", "TMP/x.bak"},
         {"tmp\\x.bak", "Tmp\\X.BAK"},
         {"tmp/x.bak"},
         clearedResultLine("TMP\\x.bak", "erased.") + resultLine("TMP\\X.BAK", gone)},
    };
    for (const TwinCase& twin : cases) {
        SCOPED_TRACE(twin.what);
        qn::test::TestTree c;
        qn::test::TestTree expected;
        for (const std::string& file : twin.files) {
            c.writeFile(file, file);
            expected.writeFile(file, file);
        }
        for (const std::string& file : twin.erased) std::filesystem::remove(expected / file);

        const QnResult result = qn::test::runQn(qn::test::runOnDriveC(c, "", twin.args));

        EXPECT_EQ(result.status, 0) << result.out << result.err;
        // A file's content is its own path, so the path's length is its size: erasing A.bak and
        // a.bak gives 5 + 5 = 10 bytes.
        std::size_t bytes = 0;
        for (const std::string& file : twin.erased) bytes += file.size();
        EXPECT_EQ(result.out, "\r\n" + twin.output +
                                  totalsLine(static_cast<long>(twin.erased.size()), "erased.", std::to_string(bytes)));
        // The output prints TMP for both tmp and TMP, so only this comparison shows which twin
        // went.
        EXPECT_EQ(treeFingerprint(c.root()), treeFingerprint(expected.root()));
    }
}

TEST_F(NamedFiles, FolderStoredInSmallLettersIsRemovedFromInsideWhenTypedInCapitals) {
    tree.writeFile("home/work/a.bak", "aaa");
    tree.writeFile("home/x.log", "xx");
    // Matches neither spec, so home still holds a file and must survive /RMD.
    tree.writeFile("home/KEEP.TXT", "k");

    // The second spec shows where drive C: stands after the removal: at the
    // parent, as when the removed folder was typed as it is stored.
    QnResult result = runIn("home/work", {"C:\\HOME\\WORK\\*.*", "*.LOG", "/RMD", "NOQ"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // The first path keeps the typed capitals, while *.LOG, which names no folder, is resolved in
    // home and shown as stored. The total is 3 + 2 = 5 bytes.
    EXPECT_EQ(result.out, "\r\n" + clearedResultLine("C:\\HOME\\WORK\\a.bak", "erased.") +
                              resultLine("C:\\HOME\\WORK\\", "directory removed.") +
                              clearedResultLine("C:\\home\\x.log", "erased.") +
                              resultLine("C:\\home\\", "directory not empty.") + totalsLine(2, "erased.", "5"));
    EXPECT_FALSE(tree.exists("home/work"));
    EXPECT_TRUE(tree.exists("home/KEEP.TXT"));
}

}  // namespace
