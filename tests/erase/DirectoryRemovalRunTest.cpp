// Directory removal through the built program in stream mode, with drives
// mapped to test folders.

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
using qn::test::TestTree;
using qn::test::totalsLine;

namespace {

// Runs the program with drive C: on the fixture's tree and drive A: on a second tree, then
// compares the whole report and what is left on disk. The report lists results in the order of the
// specs, with the totals last.
class DirectoryRemovalRun : public qn::test::ProgramFixture {
protected:
    // Another name for the fixture's tree, so that paths in a test read like the drive they stand
    // for.
    const TestTree& c = tree;
    // Nothing is ever written here, so a search of A: finds no files.
    TestTree a;

    void SetUp() override { env["QN_DRIVE_A"] = a.root().string(); }

    // cwd is a folder below the root of C:, such as "WORK/OLD". Tests that leave it empty name a
    // drive and full path in each spec.
    QnResult qn(std::vector<std::string> args, const std::string& cwd = "") { return runIn(cwd, std::move(args)); }
};

TEST_F(DirectoryRemovalRun, EmptiedFolderIsRemoved) {
    c.writeFile("TMP/A.TXT", "aa");
    c.writeFile("TMP/B.BAK", "b");

    QnResult result = qn({"C:\\TMP\\*.*", "/RMD", "NOQ"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // The folder's line follows those of its files, because it can only go once they are erased.
    // The 3 bytes are 2 from A.TXT and 1 from B.BAK.
    EXPECT_EQ(result.out, "\r\n" + clearedResultLine("C:\\TMP\\A.TXT", "erased.") +
                              clearedResultLine("C:\\TMP\\B.BAK", "erased.") +
                              resultLine("C:\\TMP\\", "directory removed.") + totalsLine(2, "erased.", "3"));
    EXPECT_FALSE(c.exists("TMP"));
}

TEST_F(DirectoryRemovalRun, FolderWithWhatTheSearchDoesNotListIsNotEmpty) {
    c.writeFile("DOT/.profile", "hidden");
    c.writeFile("LNK/A.TXT", "a");
    // The link's target does not exist, but the link is still an entry in the folder and must keep
    // it from being removed.
    std::filesystem::create_symlink("/nonexistent", c / "LNK/dangling");

    QnResult result = qn({"C:\\DOT\\*.*", "C:\\LNK\\*.TXT", "/RMD", "NOQ", "NOT"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // A spec without matches still has its folder tried for removal. NOT leaves out the line for
    // A.TXT, which shows only in the totals.
    EXPECT_EQ(result.out, "\r\n" + resultLine("C:\\DOT\\*.*", "no matches found.") +
                              resultLine("C:\\DOT\\", "directory not empty.") +
                              resultLine("C:\\LNK\\", "directory not empty.") + totalsLine(1, "erased.", "1"));
    EXPECT_TRUE(c.exists("DOT/.profile"));
    EXPECT_TRUE(c.exists("LNK/dangling"));
}

TEST_F(DirectoryRemovalRun, EmptyFolderMatchingNothingIsRemovedEvenWithoutErase) {
    c.makeDirectory("EMPTY");
    c.writeFile("FULL/A.TXT", "a");

    QnResult result = qn({"C:\\EMPTY\\*.BAK", "C:\\FULL\\*.*", "/RMD", "NOQ", "NOE"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // NOE holds back the erasing but not the removal: the empty folder goes, while A.TXT is
    // counted as 1 file with 0 bytes and keeps its folder in place.
    EXPECT_EQ(result.out, "\r\n" + resultLine("C:\\EMPTY\\*.BAK", "no matches found.") +
                              resultLine("C:\\EMPTY\\", "directory removed.") +
                              clearedResultLine("C:\\FULL\\A.TXT", "erased.(NOERASE)") +
                              resultLine("C:\\FULL\\", "directory not empty.") +
                              "\r\n 1  files erased.(NOERASE)    0  bytes recovered.\r\n");
    EXPECT_FALSE(c.exists("EMPTY"));
    EXPECT_TRUE(c.exists("FULL/A.TXT"));
}

TEST_F(DirectoryRemovalRun, RootIsNeverRemoved) {
    c.writeFile("A.TXT", "a");
    QnResult first = qn({"C:\\*.*", "/RMD", "NOQ", "NOT"});
    // The root is empty by now, so the refusal is for being the root.
    EXPECT_EQ(first.out, "\r\n" + resultLine("C:\\", "can't remove main directory.") + totalsLine(1, "erased.", "1"));

    c.writeFile(".hidden", "h");
    QnResult second = qn({"C:\\*.*", "/RMD", "NOQ", "NOT"});
    // With a hidden file left, the same root is reported as not empty, so that test comes before
    // the one for the root.
    EXPECT_EQ(second.out, "\r\n" + resultLine("C:\\*.*", "no matches found.") +
                              resultLine("C:\\", "directory not empty.") + totalsLine(0, "erased.", "0"));
    EXPECT_TRUE(std::filesystem::exists(c.root()));
}

TEST_F(DirectoryRemovalRun, RemovedCurrentDirectoryLeavesTheParentCurrent) {
    c.writeFile("WORK/OLD/A.TXT", "a");
    c.writeFile("WORK/X.LOG", "log");
    // Keeps WORK from being emptied by the second spec, which would otherwise remove it as well.
    c.writeFile("WORK/KEEP.TXT", "keep");

    // The second spec shows where drive C: stands after the removal.
    QnResult result = qn({"*.*", "*.LOG", "/RMD", "NOQ"}, "WORK/OLD");

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // X.LOG is found only if the current directory is now WORK, the parent of the removed folder.
    // The 4 bytes are 1 from A.TXT and 3 from X.LOG.
    EXPECT_EQ(result.out, "\r\n" + clearedResultLine("C:\\WORK\\OLD\\A.TXT", "erased.") +
                              resultLine("C:\\WORK\\OLD\\", "directory removed.") +
                              clearedResultLine("C:\\WORK\\X.LOG", "erased.") +
                              resultLine("C:\\WORK\\", "directory not empty.") + totalsLine(2, "erased.", "4"));
    EXPECT_FALSE(c.exists("WORK/OLD"));
}

TEST_F(DirectoryRemovalRun, RelativeFolderIsRemovedAndTheCurrentDirectoryKept) {
    c.writeFile("W/SUB/DEEP/A.TXT", "a");
    c.writeFile("W/B.LOG", "b");
    c.writeFile("W/SUB/KEEP.TXT", "k");
    // Keeps W in place once B.LOG is erased, so the run ends with its starting directory still
    // there.
    c.writeFile("W/NOTE.TXT", "n");

    QnResult result = qn({"SUB\\DEEP\\*.*", "*.LOG", "/RMD", "NOQ", "NOT"}, "W");

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // A folder is reported as the spec gave it, while a spec without one gets the full path of the
    // current directory. Finding B.LOG shows that this is still W.
    EXPECT_EQ(result.out, "\r\n" + resultLine("SUB\\DEEP\\", "directory removed.") +
                              resultLine("C:\\W\\", "directory not empty.") + totalsLine(2, "erased.", "2"));
    EXPECT_FALSE(c.exists("W/SUB/DEEP"));
    // Only the last folder of the spec is removed; SUB stays because of this file.
    EXPECT_TRUE(c.exists("W/SUB/KEEP.TXT"));
}

TEST_F(DirectoryRemovalRun, SecondDriveRootThenBackToTheStartingDrive) {
    c.writeFile("W/A.TMP", "tmp");

    QnResult result = qn({"A:\\*.*", "*.TMP", "/RMD", "NOQ", "NOT"}, "W");

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // The second spec names no drive and must again mean C:, although the first one worked on A:.
    // W is then removed even though the program was started in it.
    EXPECT_EQ(result.out, "\r\n" + resultLine("A:\\*.*", "no matches found.") +
                              resultLine("A:\\", "can't remove main directory.") +
                              resultLine("C:\\W\\", "directory removed.") + totalsLine(1, "erased.", "3"));
    EXPECT_FALSE(c.exists("W"));
}

TEST_F(DirectoryRemovalRun, SubfolderEndsTheRunWithTheReportFor75) {
    c.writeFile("P/A.TXT", "a");
    c.makeDirectory("P/CHILD");

    QnResult result = qn({"C:\\P\\*.*", "/RMD", "NOQ", "NOT"});

    EXPECT_EQ(result.status, 255);
    // A subfolder is not reported as "directory not empty." like a leftover file; the removal
    // itself fails and ends the run before the totals. A.TXT was erased by then and stays erased.
    EXPECT_NE(result.out.find("Path/File access error"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("bytes recovered."), std::string::npos);
    EXPECT_TRUE(c.exists("P/CHILD"));
    EXPECT_FALSE(c.exists("P/A.TXT"));
}

TEST_F(DirectoryRemovalRun, MissingDriveAfterARemovalFailsAtTheProbe) {
    c.writeFile("T1/A.TXT", "a");

    // Trapping is still on from the removal, so the search of Q: is skipped
    // and the probe's delete then ends the run.
    QnResult result = qn({"C:\\T1\\*.*", "Q:\\*.*", "/RMD", "NOQ", "NOT"});

    EXPECT_EQ(result.status, 255);
    // rfind from position 0 can match only at the very start, so this tests how the output begins
    // and leaves open what follows the error text.
    EXPECT_EQ(result.out.rfind("\r\n" + resultLine("C:\\T1\\", "directory removed.") + "\r\nDevice unavailable", 0), 0u)
        << result.out;
    EXPECT_FALSE(c.exists("T1"));
}

}  // namespace
