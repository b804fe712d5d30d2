// Drives, per-drive current directories, "." and "..", directory removal and
// the start from the working directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "PlatformTestSupport.h"
#include "platform/RunFailure.h"

namespace fs = std::filesystem;
using qn::test::failureOf;
using qn::test::openFileSystem;
using qn::test::searchAll;
using qn::test::TestTree;
using qn::test::trappedError;
namespace DosError = qn::DosError;

namespace {

// Two separate trees serve as drives C: and D:, so a test can show that an action on one drive
// leaves the other alone.
class Drives : public ::testing::Test {
protected:
    TestTree c;
    TestTree d;

    // The working directory is given relative to the C: tree, so these tests start on C:, while D:
    // begins at its root.
    std::unique_ptr<qn::LinuxFileSystem> open(const std::string& cwd) {
        return openFileSystem(c, cwd, {{"QN_DRIVE_D", d.root().string()}});
    }
};

TEST_F(Drives, EachDriveKeepsItsOwnCurrentDirectory) {
    c.makeDirectory("W/X");
    c.writeFile("ROOT.TXT", "r");
    d.writeFile("SUB/IN.TXT", "d");
    // Remembers the real working directory of the process, to be compared at the end after all the
    // drive and directory changes.
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    auto fs = open("W/X");

    EXPECT_EQ(fs->currentDirectory(""), "C:\\W\\X");
    // A drive letter is accepted in either case and comes back as a capital.
    EXPECT_EQ(fs->currentDirectory("d"), "D:\\");
    // D:SUB is taken from the current directory of D:, and changing it does not make D: the
    // current drive.
    fs->changeDirectory("D:SUB");
    EXPECT_EQ(fs->currentDirectory("D"), "D:\\SUB");
    EXPECT_EQ(fs->currentDirectory(""), "C:\\W\\X");  // the current drive stays
    fs->changeDirectory("..");
    EXPECT_EQ(fs->currentDirectory(""), "C:\\W");
    // Traced from C:\W: the dot stays, X leads to C:\W\X, two steps up reach C:\, and the last two
    // have no effect.
    fs->changeDirectory(".\\X\\..\\..\\..\\..");  // ".." at the root stays there
    EXPECT_EQ(fs->currentDirectory("C"), "C:\\");
    // An empty path is accepted and leaves the directory as it is.
    fs->changeDirectory("");
    EXPECT_EQ(fs->currentDirectory("C"), "C:\\");

    fs->changeDrive("D");
    EXPECT_EQ(fs->currentDirectory(""), "D:\\SUB");
    EXPECT_EQ(searchAll(*fs, "*.*"), std::vector<std::string>{"IN.TXT"});
    // C: without a backslash searches that drive's own current directory, by now the root. The
    // folder W lies there too but is not listed, since the search returns files.
    EXPECT_EQ(searchAll(*fs, "C:*.*"), std::vector<std::string>{"ROOT.TXT"});
    EXPECT_TRUE(fs->fileExists("IN.TXT"));
    // An empty drive name keeps the current drive instead of raising an error.
    fs->changeDrive("");
    EXPECT_EQ(fs->currentDirectory(""), "D:\\SUB");

    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);  // the process's own directory never moves
}

TEST_F(Drives, BadDrivesAndMissingDirectories) {
    c.writeFile("FILE.TXT", "f");
    auto fs = open("");
    struct Case {
        const char* what;
        std::function<void()> operation;
        int error;
    };
    // Two kinds of bad drive are told apart: 1 and % are not letters and give an illegal function
    // call, while Q is a letter with no folder mapped to it and gives device unavailable.
    const Case cases[] = {
        {"changeDrive 1", [&] { fs->changeDrive("1"); }, DosError::IllegalFunctionCall},
        {"changeDrive Q", [&] { fs->changeDrive("Q"); }, DosError::DeviceUnavailable},
        {"currentDirectory %", [&] { fs->currentDirectory("%"); }, DosError::IllegalFunctionCall},
        {"currentDirectory q", [&] { fs->currentDirectory("q"); }, DosError::DeviceUnavailable},
        {"changeDirectory missing", [&] { fs->changeDirectory("C:\\NOSUCH"); }, DosError::PathNotFound},
        {"changeDirectory to a file", [&] { fs->changeDirectory("C:\\FILE.TXT"); }, DosError::PathNotFound},
        {"changeDirectory on Q:", [&] { fs->changeDirectory("Q:\\"); }, DosError::DeviceUnavailable},
        {"openBinary on Q:", [&] { fs->openBinary("Q:\\A.TXT", 1); }, DosError::DeviceUnavailable},
        {"createForOutput on Q:", [&] { fs->createForOutput("Q:\\!ERASE!.ME!", 1); }, DosError::DeviceUnavailable},
        {"deleteFile on Q:", [&] { fs->deleteFile("Q:\\!ERASE!.ME!"); }, DosError::DeviceUnavailable},
    };
    for (const Case& k : cases) EXPECT_EQ(trappedError(*fs, k.operation), k.error) << k.what;
    // None of the refused calls may have moved the current drive or directory.
    EXPECT_EQ(fs->currentDirectory(""), "C:\\");
}

TEST_F(Drives, DeleteDirectory) {
    c.makeDirectory("W/EMPTY");
    c.makeDirectory("W/HOLDS/CHILD");
    c.writeFile("W/FULL/A.TXT", "a");
    c.makeDirectory("W/CUR");
    c.makeDirectory("REAL");
    // The link leads to an empty folder, so a removal that followed it would succeed and delete
    // REAL.
    fs::create_symlink(c / "REAL", c / "W/LINKED");
    d.makeDirectory("DCUR");
    auto fs = open("W/CUR");
    // Sets the directory of D: while C: stays the current drive. D:\DCUR is then refused below,
    // which shows that each drive's current directory is protected, not just the one in use.
    fs->changeDirectory("D:\\DCUR");

    struct Case {
        const char* path;
        int error;
    };
    // A folder with content, a link and the root give an access error; a missing folder and a
    // drive's current directory both give path not found.
    const Case cases[] = {
        {"C:\\W\\FULL", DosError::PathFileAccessError},   {"C:\\W\\HOLDS", DosError::PathFileAccessError},
        {"C:\\W\\LINKED", DosError::PathFileAccessError}, {"C:\\W\\NOSUCH", DosError::PathNotFound},
        {"C:\\W\\CUR", DosError::PathNotFound},  // the current directory of its drive
        {"C:\\", DosError::PathFileAccessError},          {"D:\\DCUR", DosError::PathNotFound},
    };
    for (const Case& k : cases) EXPECT_EQ(trappedError(*fs, [&] { fs->deleteDirectory(k.path); }), k.error) << k.path;
    EXPECT_TRUE(c.exists("W/FULL/A.TXT") && c.exists("W/HOLDS/CHILD") && c.exists("W/CUR") && c.exists("REAL"));
    EXPECT_TRUE(d.exists("DCUR"));

    // Relative to the current directory; afterwards the folder is gone for
    // every later call, as the removal's result probe expects.
    fs->changeDirectory("..");
    fs->deleteDirectory("EMPTY");
    EXPECT_FALSE(c.exists("W/EMPTY"));
    EXPECT_EQ(trappedError(*fs, [&] { fs->createForOutput("C:\\W\\EMPTY\\!ERASE!.ME!", 1); }), DosError::PathNotFound);
    EXPECT_FALSE(fs->fileExists("C:\\W\\EMPTY\\*.*"));
    // The same call was refused above. It works now because the step up to C:\W has left CUR.
    fs->deleteDirectory("C:\\W\\CUR");
    EXPECT_FALSE(c.exists("W/CUR"));
}

// Linux keeps Old and old as two folders, though on the drive both answer to OLD. The removal
// takes the empty W/Old; after that, a lookup that ignores case would land in W/old and reach the
// user's file there.
TEST_F(Drives, RemovedFolderKeepsItsNameAgainstATwinOfAnotherCase) {
    c.makeDirectory("W/Old");
    c.writeFile("W/old/!ERASE!.ME!", "user file");
    auto fs = open("");
    fs->deleteDirectory("C:\\W\\OLD");
    EXPECT_FALSE(c.exists("W/Old"));
    // The result probe names the removed folder again: it must not find the twin.
    EXPECT_EQ(trappedError(*fs, [&] { fs->createForOutput("C:\\W\\OLD\\!ERASE!.ME!", 1); }), DosError::PathNotFound);
    EXPECT_EQ(c.readFile("W/old/!ERASE!.ME!"), "user file");
}

// The working directory lies inside both mapped folders. E: wins because its root, INNER, is
// nearer, and what is left of the path becomes E:\DEEP; C: then starts at its root.
TEST_F(Drives, StartsOnTheDriveThatHoldsTheWorkingDirectoryMostClosely) {
    c.makeDirectory("INNER/DEEP");
    auto fs = openFileSystem(c, "INNER/DEEP", {{"QN_DRIVE_E", (c / "INNER").string()}});
    EXPECT_EQ(fs->currentDirectory(""), "E:\\DEEP");
    EXPECT_EQ(fs->currentDirectory("C"), "C:\\");

    // A working directory that is itself the root of a drive counts as held by that drive.
    auto atRoot = openFileSystem(c, "");
    EXPECT_EQ(atRoot->currentDirectory(""), "C:\\");
}

TEST_F(Drives, StartFailsClearlyWhenNoDriveHoldsTheWorkingDirectoryOrAMappingIsBad) {
    // A tree of its own, outside the folder mapped as C:, so that no drive can hold it.
    TestTree elsewhere;
    c.writeFile("FILE", "f");
    struct Case {
        qn::Environment environment;
        std::string cwd;
        int error;
    };
    // A relative or empty mapping is a bad file name, whereas an absolute one that is missing or
    // names a plain file is path not found. The bad D: mappings fail the start even though C:
    // holds the working directory.
    const Case cases[] = {
        {{{"QN_DRIVE_C", c.root().string()}}, elsewhere.root().string(), DosError::DeviceUnavailable},
        {{{"QN_DRIVE_C", c.root().string()}, {"QN_DRIVE_D", "relative/path"}},
         c.root().string(),
         DosError::BadFileName},
        {{{"QN_DRIVE_C", c.root().string()}, {"QN_DRIVE_D", ""}}, c.root().string(), DosError::BadFileName},
        {{{"QN_DRIVE_C", (c / "NOSUCH").string()}}, c.root().string(), DosError::PathNotFound},
        {{{"QN_DRIVE_C", (c / "FILE").string()}}, c.root().string(), DosError::PathNotFound},
    };
    for (const Case& k : cases) {
        // The constructor itself has to throw. The failure carries "start" as its operation, and
        // its reason mentions the QN_DRIVE_ setting so that the user knows what to correct.
        const qn::RunFailure failure = failureOf([&] { qn::LinuxFileSystem fs({}, k.environment, k.cwd); });
        EXPECT_EQ(failure.error, k.error) << failure.path;
        EXPECT_EQ(failure.operation, "start");
        EXPECT_NE(failure.reason.find("QN_DRIVE_"), std::string::npos) << failure.reason;
    }
}

}  // namespace
