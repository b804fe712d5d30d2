// The drives and current directories a removal leaves behind, read back
// through the file-system layer itself.

#include <gtest/gtest.h>

#include "erase/DirectoryRemover.h"
#include "platform/LinuxFileSystem.h"
#include "platform/RunFailure.h"
#include "support/FakeConsole.h"
#include "support/TestTree.h"

namespace {

using qn::test::TestTree;

// Calls removeDirectory in-process on two mapped drives, so a test can ask the same file system
// afterwards for its current directories and its trapping state. The fake console keeps each
// result as "name|status", added up over the calls of a test.
class RemoverState : public ::testing::Test {
protected:
    TestTree c;
    TestTree d;
    qn::test::FakeConsole console;

    // The new file system starts on drive C: in the folder cwd; an empty cwd means the root of C:.
    qn::LinuxFileSystem fileSystem(const std::string& cwd = "") {
        return qn::LinuxFileSystem({}, {{"QN_DRIVE_C", c.root().string()}, {"QN_DRIVE_D", d.root().string()}},
                                   (c / cwd).string());
    }
};

TEST_F(RemoverState, OtherDriveKeepsItsCurrentDirectoryOrMovesToItsRoot) {
    d.makeDirectory("X");
    d.makeDirectory("Y");
    d.makeDirectory("Z");
    auto fs = fileSystem();

    // Each drive has its own current directory, so this moves D: while C: stays the current drive.
    fs.changeDirectory("D:\\Y");
    qn::removeDirectory(fs, console, "D:\\X\\");
    EXPECT_EQ(fs.currentDirectory(""), "C:\\");
    EXPECT_EQ(fs.currentDirectory("D"), "D:\\Y");

    fs.changeDirectory("D:\\Z");
    qn::removeDirectory(fs, console, "D:\\Z\\");
    EXPECT_EQ(fs.currentDirectory(""), "C:\\");
    // Z was the current directory of D: and is gone, so the drive is left at the root instead of a
    // missing folder.
    EXPECT_EQ(fs.currentDirectory("D"), "D:\\");

    EXPECT_EQ(console.results, (std::vector<std::string>{"D:\\X\\|directory removed.", "D:\\Z\\|directory removed."}));
    EXPECT_FALSE(d.exists("X"));
    EXPECT_TRUE(d.exists("Y"));
    EXPECT_FALSE(d.exists("Z"));
}

TEST_F(RemoverState, RemovedCurrentDirectoryLeavesItsParentAndTrappingOn) {
    c.makeDirectory("WORK/OLD");
    auto fs = fileSystem("WORK/OLD");
    ASSERT_EQ(fs.currentDirectory(""), "C:\\WORK\\OLD");

    qn::removeDirectory(fs, console, "C:\\WORK\\OLD\\");

    EXPECT_EQ(fs.currentDirectory(""), "C:\\WORK");
    EXPECT_EQ(console.results, std::vector<std::string>{"C:\\WORK\\OLD\\|directory removed."});
    // Trapping is still on: a failing search records its number and returns.
    EXPECT_EQ(fs.findFirst("Q:\\*.*"), "");
    // With trapping off the same search throws RunFailure, as the test of the early returns
    // expects.
    EXPECT_EQ(fs.lastError(), qn::DosError::DeviceUnavailable);
}

TEST_F(RemoverState, EarlyReturnsChangeNothingAndLeaveTrappingOff) {
    c.writeFile("FULL/A.TXT", "a");
    auto fs = fileSystem();
    // D: is empty and at its root, so its removal gets past the test for leftover files and is
    // refused for being the root.
    fs.changeDirectory("D:\\");

    qn::removeDirectory(fs, console, "C:\\FULL\\");
    qn::removeDirectory(fs, console, "D:\\");

    EXPECT_EQ(console.results,
              (std::vector<std::string>{"C:\\FULL\\|directory not empty.", "D:\\|can't remove main directory."}));
    EXPECT_EQ(fs.currentDirectory(""), "C:\\");
    // The throw shows that neither call had turned trapping on before it returned.
    EXPECT_THROW(fs.findFirst("Q:\\*.*"), qn::RunFailure);
}

TEST_F(RemoverState, RemovedCurrentDirectoryInAnyCaseLeavesTheParentCurrent) {
    c.makeDirectory("W/old");
    auto fs = fileSystem("W/old");

    // The folder is "old" on disk, so the match with the current directory must ignore case. The
    // report keeps the caller's spelling.
    qn::removeDirectory(fs, console, "C:\\W\\OLD\\");
    EXPECT_FALSE(c.exists("W/old"));
    EXPECT_EQ(console.results, (std::vector<std::string>{"C:\\W\\OLD\\|directory removed."}));
    EXPECT_EQ(fs.currentDirectory(""), "C:\\W");
}

TEST_F(RemoverState, ChangeBackToARemovedDirectoryReachedRelativelyFailsWith76) {
    c.makeDirectory("W/old");
    auto fs = fileSystem("W/old");

    // "..\OLD" leads to the current directory without being its text, so
    // the way back names the removed directory and fails.
    try {
        qn::removeDirectory(fs, console, "..\\OLD\\");
        FAIL() << "expected the change back to fail";
    } catch (const qn::RunFailure& failure) {
        EXPECT_EQ(failure.error, qn::DosError::PathNotFound);
    }
    // The folder is already deleted when the change back fails, and the result line would come
    // only after it, so the removal goes unreported.
    EXPECT_FALSE(c.exists("W/old"));
    EXPECT_TRUE(console.results.empty());
}

}  // namespace
