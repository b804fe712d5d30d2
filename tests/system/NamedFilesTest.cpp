// Exactly the entries the user named, through the built program: names that
// differ only in case, and the way back after removing a folder typed in
// another case than it is stored.

#include <gtest/gtest.h>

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

class NamedFiles : public qn::test::ProgramFixture {};

TEST_F(NamedFiles, FolderStoredInSmallLettersIsRemovedFromInsideWhenTypedInCapitals) {
    tree.writeFile("home/work/a.bak", "aaa");
    tree.writeFile("home/x.log", "xx");
    tree.writeFile("home/KEEP.TXT", "k");

    // The second spec shows where drive C: stands after the removal: at the
    // parent, as when the removed folder was typed as it is stored.
    QnResult result = runIn("home/work", {"C:\\HOME\\WORK\\*.*", "*.LOG", "/RMD", "NOQ"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "\r\n" + clearedResultLine("C:\\HOME\\WORK\\a.bak", "erased.") +
                              resultLine("C:\\HOME\\WORK\\", "directory removed.") +
                              clearedResultLine("C:\\home\\x.log", "erased.") +
                              resultLine("C:\\home\\", "directory not empty.") + totalsLine(2, "erased.", "5"));
    EXPECT_FALSE(tree.exists("home/work"));
    EXPECT_TRUE(tree.exists("home/KEEP.TXT"));
}

}  // namespace
