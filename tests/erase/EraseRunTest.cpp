// The erase engine as a user meets it, through the built program in stream
// mode (standard output captured), with drive C: mapped to a test folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "erase/ExpectedOutput.h"
#include "platform/FileDescriptor.h"
#include "support/ProgramFixture.h"
#include "support/QnProcess.h"
#include "support/TestTree.h"

namespace fs = std::filesystem;
using qn::test::clearedResultLine;
using qn::test::QnResult;
using qn::test::resultLine;
using qn::test::TestTree;
using qn::test::totalsLine;

namespace {

// Each test lays out its files under WORK, runs the program through qn() and then compares three
// things: the exit status, the exact output bytes and what is left in the tree.
class EraseRun : public qn::test::ProgramFixture {
protected:
    void SetUp() override { tree.makeDirectory("WORK"); }

    QnResult qn(std::vector<std::string> args, const std::string& cwd = "WORK") { return runIn(cwd, std::move(args)); }
};

// Only the two .BAK files may go; the byte total is 100 + 40000 = 40100, and KEEP.TXT proves that
// the spec limits the run.
TEST_F(EraseRun, TypicalSecureRunWritesTheResultLinesAndTotals) {
    tree.writeFile("WORK/A.BAK", 100, 'a');
    tree.writeFile("WORK/B.BAK", 40000, 'b');
    tree.writeFile("WORK/KEEP.TXT", "keep");

    QnResult result = qn({"*.BAK", "/SEC", "NOQ"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // The run opens with one empty line. C:\WORK\A.BAK and its closing quote take 14 columns, so
    // the helper adds 20 blanks to put the status at column 35.
    EXPECT_EQ(result.out, "\r\n" + clearedResultLine("C:\\WORK\\A.BAK", "secured/erased.") +
                              clearedResultLine("C:\\WORK\\B.BAK", "secured/erased.") +
                              totalsLine(2, "secured/erased.", "40100"));
    EXPECT_FALSE(tree.exists("WORK/A.BAK"));
    EXPECT_FALSE(tree.exists("WORK/B.BAK"));
    EXPECT_EQ(tree.readFile("WORK/KEEP.TXT"), "keep");
}

// The sizes cover an empty file, a single byte, the neighbours 32000 and 32001, and one above 2^24
// = 16777216, where binary32 can no longer hold every whole number.
TEST_F(EraseRun, OverwriteTurnsEveryByteIntoSBeforeTheDelete) {
    // A descriptor opened before the run keeps the deleted file readable; a
    // second name would make the file one that SECure leaves alone.
    const std::vector<std::pair<std::string, std::size_t>> files = {
        {"F0.DAT", 0},         {"F1.DAT", 1},         {"F32000.DAT", 32000},
        {"F32001.DAT", 32001}, {"F70000.DAT", 70000}, {"FBIG.DAT", 17000001},
    };
    // Entries are added in the order of files, so watched[i] belongs to files[i]. The vector must
    // outlive the run, because an unlinked file's data goes away with its last open descriptor.
    std::vector<qn::FileDescriptor> watched;
    for (const auto& [name, size] : files) {
        tree.writeFile("WORK/" + name, size, 'x');
        watched.emplace_back(open((tree / ("WORK/" + name)).c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_GE(watched.back().get(), 0) << name;
    }

    // NOT drops the per-file lines, so the output to compare is just the totals line.
    QnResult result = qn({"*.DAT", "/SEC", "NOQ", "NOT"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& [name, size] = files[i];
        EXPECT_FALSE(tree.exists("WORK/" + name)) << name;
        struct stat status {};
        ASSERT_EQ(fstat(watched[i].get(), &status), 0) << name;
        // A link count of 0 shows that this very inode was deleted, not renamed or moved to
        // another name.
        EXPECT_EQ(status.st_nlink, 0U) << name;
        std::string data(size, '\0');
        // pread takes its own offset, so the descriptor's position plays no part. A file that had
        // been shortened would give fewer bytes than size and fail here.
        ASSERT_EQ(pread(watched[i].get(), data.data(), size, 0), static_cast<ssize_t>(size)) << name;
        // For F0.DAT the string is empty, the search finds nothing, and the check holds without a
        // special case.
        EXPECT_EQ(data.find_first_not_of('s'), std::string::npos) << name;
    }
    // 17000001 becomes 17000000 as binary32; the sum 17134002 is exact there.
    EXPECT_EQ(result.out, "\r\n" + totalsLine(6, "secured/erased.", "1.7134E+07"));
}

TEST_F(EraseRun, PlainEraseDeletesWithoutWriting) {
    tree.makeDirectory("LINKS");
    tree.writeFile("WORK/A.TMP", "original");
    // The second name shares the inode, so it still shows the content once WORK/A.TMP is gone; any
    // byte written before the delete would be visible through it.
    ASSERT_EQ(link((tree / "WORK/A.TMP").c_str(), (tree / "LINKS/A.TMP").c_str()), 0);

    QnResult result = qn({"*.TMP", "/NOQ", "NOT"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_FALSE(tree.exists("WORK/A.TMP"));
    EXPECT_EQ(tree.readFile("LINKS/A.TMP"), "original");
    EXPECT_EQ(result.out, "\r\n" + totalsLine(1, "erased.", "8"));
}

TEST_F(EraseRun, SpecWithoutWildcardIsErasedWithoutAQuestion) {
    // No keyboard here: a question would end the run with status 255.
    tree.writeFile("WORK/old.txt", "12345");

    // The spec is in capitals and the file in small letters: they match regardless of case, and
    // the result line shows the name as it is stored on disk.
    QnResult result = qn({"OLD.TXT"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_FALSE(tree.exists("WORK/old.txt"));
    EXPECT_EQ(result.out, "\r\n" + clearedResultLine("C:\\WORK\\old.txt", "erased.") + totalsLine(1, "erased.", "5"));
}

// NOE leaves the files in place and VER then finds them, so each gets the "still exists" line,
// neither is counted, and the exit status is 1. The switches also work after an opening
// parenthesis instead of a slash.
TEST_F(EraseRun, NoEraseWithVerifyReportsEveryFileStillThere) {
    tree.writeFile("WORK/A.BAK", "aaaa");
    tree.writeFile("WORK/B.BAK", "bb");

    QnResult result = qn({"*.BAK", "(NOQ", "NOE", "VER"});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "\r\n" + clearedResultLine("C:\\WORK\\A.BAK", "\a*File still exists*") +
                              clearedResultLine("C:\\WORK\\B.BAK", "\a*File still exists*") +
                              totalsLine(0, "erased.(NOERASE)", "0"));
    EXPECT_TRUE(tree.exists("WORK/A.BAK"));
    EXPECT_TRUE(tree.exists("WORK/B.BAK"));
}

// Without VER nobody looks whether the files are gone: both are counted, the status stays 0, and
// the byte total is 0 because nothing was freed.
TEST_F(EraseRun, NoEraseCountsFilesButNoBytes) {
    tree.writeFile("WORK/A.BAK", "aaaa");
    tree.writeFile("WORK/B.BAK", "bb");

    QnResult result = qn({"*.BAK", "/NOQ", "NOE", "NOT"});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "\r\n" + totalsLine(2, "erased.(NOERASE)", "0"));
    EXPECT_EQ(tree.readFile("WORK/A.BAK"), "aaaa");
}

// A spec that finds nothing does not stop the ones after it or change the exit status. The
// dot-file ends in .BAK, yet *.BAK reports no matches because hidden names are passed over.
TEST_F(EraseRun, MissingDirectoryAndNoMatchesAreResultLines) {
    tree.writeFile("WORK/.HIDDEN.BAK", "dot-files are hidden");
    tree.writeFile("WORK/X.TXT", "x");

    QnResult result = qn({"C:\\NOSUCH\\*.*", "*.TMP", "*.BAK", "/NOQ"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "\r\n" + resultLine("C:\\NOSUCH\\", "directory not found.") +
                              resultLine("*.TMP", "no matches found.") + resultLine("*.BAK", "no matches found.") +
                              totalsLine(0, "erased.", "0"));
    EXPECT_TRUE(tree.exists("WORK/.HIDDEN.BAK"));
    EXPECT_TRUE(tree.exists("WORK/X.TXT"));
}

TEST_F(EraseRun, ReadOnlyFileEndsTheRunWithTheErrorReport) {
    for (const char* name : {"A.BAK", "B.BAK", "C.BAK"}) tree.writeFile(std::string("WORK/") + name, "data");
    // On Linux, unlinking depends on the folder's permissions and not on the file's mode, so the
    // refusal tested here has to come from the program's own check.
    ASSERT_EQ(chmod((tree / "WORK/B.BAK").c_str(), 0444), 0);

    for (const char* mode : {"SEC", "NOS"}) {
        // The previous round erased A.BAK before it stopped at B.BAK, so it has to be written
        // again for the second mode.
        tree.writeFile("WORK/A.BAK", "data");
        QnResult result = qn({"*.BAK", "/NOQ", mode});

        EXPECT_EQ(result.status, 255) << mode;
        EXPECT_NE(result.out.find("Path/File access error"), std::string::npos) << mode << result.out;
        // The run ends at B.BAK: the totals line is never printed, and C.BAK, next in order, is
        // not reached.
        EXPECT_EQ(result.out.find("bytes recovered."), std::string::npos) << mode;
        EXPECT_FALSE(tree.exists("WORK/A.BAK")) << mode;
        EXPECT_EQ(tree.readFile("WORK/B.BAK"), "data") << mode;
        EXPECT_EQ(tree.readFile("WORK/C.BAK"), "data") << mode;
    }
}

TEST_F(EraseRun, NothingButTheMatchedFilesIsTouched) {
    TestTree outside;
    outside.writeFile("TARGET.BAK", "outside the folder");
    tree.writeFile("WORK/A.BAK", 5000, 'a');
    tree.writeFile("WORK/B.BAK", "b");
    tree.writeFile("WORK/A.BAKX", "not a match");
    tree.writeFile("WORK/A.TXT", "other extension");
    tree.writeFile("WORK/.DOT.BAK", "hidden");
    tree.writeFile("WORK/!ERASE!.ME!", "a user's own file of the scratch name");
    tree.writeFile("WORK/SUB/C.BAK", "in a subfolder");
    // The link's name matches *.BAK, but both the link and the file it points to in the other tree
    // must survive.
    fs::create_symlink(outside / "TARGET.BAK", tree / "WORK/LINK.BAK");

    // Both fingerprints have to be taken after the last file is set up and before the run, or the
    // setup itself would count as a difference.
    std::string before = qn::test::treeFingerprint(tree.root());
    std::string outsideBefore = qn::test::treeFingerprint(outside.root());
    QnResult result = qn({"*.BAK", "/SEC", "NOQ"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    // Take the two erased files out of the "before" picture: the rest must match.
    std::string expected;
    std::size_t start = 0;
    // Every fingerprint line must end in a newline: with none left, find returns npos, adding 1
    // wraps to 0, and start would not move forward.
    while (start < before.size()) {
        std::size_t end = before.find('\n', start) + 1;
        std::string line = before.substr(start, end - start);
        // The blank after the name is part of the comparison; without it the line of WORK/A.BAKX
        // would be dropped too and its survival not checked.
        if (line.rfind("WORK/A.BAK ", 0) != 0 && line.rfind("WORK/B.BAK ", 0) != 0) expected += line;
        start = end;
    }
    EXPECT_EQ(qn::test::treeFingerprint(tree.root()), expected);
    EXPECT_EQ(qn::test::treeFingerprint(outside.root()), outsideBefore);
}

TEST_F(EraseRun, ScratchNameFileIsErasedOnlyWhenTheSpecMatchesIt) {
    tree.writeFile("WORK/!ERASE!.ME!", "mine");

    QnResult result = qn({"*.*", "/NOQ", "NOT"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_FALSE(tree.exists("WORK/!ERASE!.ME!"));
    EXPECT_EQ(result.out, "\r\n" + totalsLine(1, "erased.", "4"));
}

}  // namespace
