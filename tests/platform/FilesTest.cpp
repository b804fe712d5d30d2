// Opening, writing, closing and deleting files on real folders: read-only
// files, links and FIFOs swapped in, file numbers and 64-bit positions.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "PlatformTestSupport.h"
#include "platform/RunFailure.h"

namespace fs = std::filesystem;
using qn::test::failureOf;
using qn::test::openFileSystem;
using qn::test::TestTree;
using qn::test::trappedError;
namespace DosError = qn::DosError;

namespace {

// Runs the operation in a child that SIGALRM ends after five seconds, so a
// hang shows as a failure instead of stopping the suite. Returns the error
// number the child recorded with trapping on, or -1 when it hung or crashed.
int errorInChild(qn::FileSystem& fs, const std::function<void()>& operation) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(5);
        // _exit leaves without destructors or exit handlers, so the child can't clean up what the
        // parent still uses. An exit status carries eight bits, which is enough for the DOS
        // numbers tested here.
        _exit(trappedError(fs, operation) & 0xff);
    }
    int status = 0;
    // The alarm ends a hung child by signal, so WIFEXITED is false and the result is -1, which
    // matches no DOS number.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void makeReadOnly(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

class Files : public ::testing::Test {
protected:
    TestTree c;
};

TEST_F(Files, OpenWriteCloseDeleteOfAnOrdinaryFile) {
    c.writeFile("W/DATA.BIN", "0123456789");
    auto fs = openFileSystem(c, "W");
    fs->openBinary("DATA.BIN", 1);
    EXPECT_EQ(fs->fileLength(1), 10);
    // Positions count from 1. "ss" at 1 gives ss23456789; "sss" at 9 covers bytes 9 to 11 and
    // makes ss234567sss, eleven bytes long. The empty write at 4 changes nothing.
    fs->writeAt(1, 1, "ss");
    fs->writeAt(1, 9, "sss");  // past the end grows the file
    fs->writeAt(1, 4, "");
    EXPECT_EQ(fs->fileLength(1), 11);
    fs->flushToDevice(1);
    fs->closeFile(1);
    fs->closeFile(1);  // a number not open is ignored
    EXPECT_EQ(c.readFile("W/DATA.BIN"), "ss234567sss");
    fs->deleteFile("C:\\W\\DATA.BIN");
    EXPECT_FALSE(c.exists("W/DATA.BIN"));
}

TEST_F(Files, AMissingFileIsCreatedEmptyByTheOpen) {
    c.makeDirectory("W");
    auto fs = openFileSystem(c);
    fs->openBinary("C:\\W\\NEW.DAT", 1);
    EXPECT_EQ(fs->fileLength(1), 0);
    fs->closeFile(1);
    EXPECT_EQ(c.readFile("W/NEW.DAT"), "");
    // The open makes a missing file but not a missing folder.
    EXPECT_EQ(trappedError(*fs, [&] { fs->openBinary("C:\\NOSUCH\\NEW.DAT", 1); }), DosError::PathNotFound);
}

TEST_F(Files, ReadOnlyFileOpensForReadingOnlyAndIsNeitherWrittenNorDeleted) {
    c.writeFile("RO.TXT", "keep me");
    makeReadOnly(c / "RO.TXT");
    auto fs = openFileSystem(c);
    fs->openBinary("C:\\RO.TXT", 1);
    EXPECT_EQ(fs->fileLength(1), 7);
    EXPECT_EQ(trappedError(*fs, [&] { fs->writeAt(1, 1, "s"); }), DosError::PathFileAccessError);
    fs->writeAt(1, 1, "");  // nothing to write, nothing refused
    fs->closeFile(1);
    // Linux lets a file be removed by the rights on its folder, whatever the file's own mode, so
    // the refusal has to come from a check of the file.
    EXPECT_EQ(trappedError(*fs, [&] { fs->deleteFile("C:\\RO.TXT"); }), DosError::PathFileAccessError);
    EXPECT_EQ(trappedError(*fs, [&] { fs->createForOutput("C:\\RO.TXT", 2); }), DosError::FileAlreadyExists);
    EXPECT_EQ(c.readFile("RO.TXT"), "keep me");
}

TEST_F(Files, ALinkSwappedInBeforeTheOpenIsRefusedAndItsTargetKept) {
    c.writeFile("W/V.DAT", "victim");
    c.writeFile("SAFE/PRECIOUS.TXT", "precious bytes");
    const std::string before = qn::test::treeFingerprint(c / "SAFE");
    auto fs = openFileSystem(c);
    // The search first sees an ordinary file; then the link takes its name. What was seen earlier
    // must not be enough for the open.
    ASSERT_EQ(fs->findFirst("C:\\W\\*.DAT"), "V.DAT");
    fs::remove(c / "W/V.DAT");
    fs::create_symlink(c / "SAFE/PRECIOUS.TXT", c / "W/V.DAT");

    EXPECT_EQ(trappedError(*fs, [&] { fs->openBinary("C:\\W\\V.DAT", 1); }), DosError::PathFileAccessError);
    // The refused open left number 1 unused, so the write has nowhere to go and can't reach the
    // target.
    EXPECT_EQ(trappedError(*fs, [&] { fs->writeAt(1, 1, "ssssss"); }), DosError::BadFileNumber);
    EXPECT_EQ(trappedError(*fs, [&] { fs->deleteFile("C:\\W\\V.DAT"); }), DosError::FileNotFound);
    EXPECT_EQ(qn::test::treeFingerprint(c / "SAFE"), before);
    // modeOf uses lstat, so it sees the link itself: the delete left it in place.
    EXPECT_TRUE(S_ISLNK(qn::test::modeOf(c / "W/V.DAT")));
}

TEST_F(Files, FifosAndSocketsAreNeverOpenedOrDeletedAndNothingWaits) {
    c.writeFile("W/P.DAT", "x");
    auto fs = openFileSystem(c);
    ASSERT_EQ(fs->findFirst("C:\\W\\P.DAT"), "P.DAT");
    fs::remove(c / "W/P.DAT");
    ASSERT_EQ(mkfifo((c / "W/P.DAT").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((c / "W/!ERASE!.ME!").c_str(), 0644), 0);

    // Opening a FIFO can block until a peer opens the other end, so both opens run in a child.
    // What the child's copy of fs records is lost when it ends, which leaves number 1 free here
    // for both.
    EXPECT_EQ(errorInChild(*fs, [&] { fs->openBinary("C:\\W\\P.DAT", 1); }), DosError::PathFileAccessError);
    EXPECT_EQ(errorInChild(*fs, [&] { fs->createForOutput("C:\\W\\!ERASE!.ME!", 1); }), DosError::FileAlreadyExists);
    EXPECT_EQ(trappedError(*fs, [&] { fs->deleteFile("C:\\W\\P.DAT"); }), DosError::FileNotFound);
    EXPECT_TRUE(S_ISFIFO(qn::test::modeOf(c / "W/P.DAT")));
}

TEST_F(Files, CreateForOutputMakesOnlyNewFilesAndNeedsItsFolder) {
    c.writeFile("W/OUT.TXT", "old contents");
    c.writeFile("W/twin.txt", "twin contents");
    auto fs = openFileSystem(c);
    // Unlike openBinary, which opens an existing file, a create refuses the name and leaves the
    // bytes alone.
    EXPECT_EQ(trappedError(*fs, [&] { fs->createForOutput("C:\\W\\OUT.TXT", 4); }), DosError::FileAlreadyExists);
    EXPECT_EQ(c.readFile("W/OUT.TXT"), "old contents");
    // A name that differs only in case is another file: made beside the twin.
    fs->createForOutput("C:\\W\\TWIN.TXT", 4);
    fs->writeAt(4, 1, "new twin");
    fs->closeFile(4);
    EXPECT_EQ(c.readFile("W/TWIN.TXT"), "new twin");
    EXPECT_EQ(c.readFile("W/twin.txt"), "twin contents");
    fs->createForOutput("C:\\W\\NEW.TXT", 4);
    fs->writeAt(4, 1, "new");
    fs->closeFile(4);
    EXPECT_EQ(c.readFile("W/NEW.TXT"), "new");
    EXPECT_EQ(trappedError(*fs, [&] { fs->createForOutput("C:\\W\\NOSUCH\\OUT.TXT", 4); }), DosError::PathNotFound);
    // A wildcard can't name a file to create.
    EXPECT_EQ(trappedError(*fs, [&] { fs->createForOutput("C:\\W\\*.TXT", 4); }), DosError::BadFileName);
}

TEST_F(Files, FileNumbers) {
    c.writeFile("A.TXT", "a");
    c.writeFile("B.TXT", "b");
    auto fs = openFileSystem(c);
    EXPECT_EQ(fs->freeFileNumber(), 1);
    fs->openBinary("C:\\A.TXT", 1);
    fs->openBinary("C:\\B.TXT", 3);
    // The lowest free number is given: with 1 and 3 open that is 2.
    EXPECT_EQ(fs->freeFileNumber(), 2);
    EXPECT_EQ(trappedError(*fs, [&] { fs->openBinary("C:\\B.TXT", 1); }), DosError::FileAlreadyOpen);
    // 0 and 256 lie outside the range of file numbers, so both are refused before any file is
    // opened under them.
    EXPECT_EQ(trappedError(*fs, [&] { fs->openBinary("C:\\B.TXT", 0); }), DosError::BadFileNumber);
    EXPECT_EQ(trappedError(*fs, [&] { fs->openBinary("C:\\B.TXT", 256); }), DosError::BadFileNumber);
    EXPECT_EQ(trappedError(*fs, [&] { fs->fileLength(2); }), DosError::BadFileNumber);
    // A.TXT is still open under number 1, which blocks the delete.
    EXPECT_EQ(trappedError(*fs, [&] { fs->deleteFile("C:\\A.TXT"); }), DosError::FileAlreadyOpen);
    fs->closeFile(1);
    EXPECT_EQ(fs->freeFileNumber(), 1);
    // closeFile ignores even a number that openBinary would refuse; with trapping off an error
    // would throw here.
    fs->closeFile(300);
    EXPECT_TRUE(c.exists("A.TXT"));
}

TEST_F(Files, DeleteRefusesWhatIsNotAnOrdinaryFile) {
    c.makeDirectory("W/DIR.TXT");
    c.writeFile("W/.hidden", "h");
    auto fs = openFileSystem(c);
    EXPECT_EQ(trappedError(*fs, [&] { fs->deleteFile("C:\\W\\NONE.TXT"); }), DosError::FileNotFound);
    EXPECT_EQ(trappedError(*fs, [&] { fs->deleteFile("C:\\W\\DIR.TXT"); }), DosError::FileNotFound);
    // The existence test counts a hidden file, but a delete does not: it answers as for a missing
    // name.
    EXPECT_EQ(trappedError(*fs, [&] { fs->deleteFile("C:\\W\\.HIDDEN"); }), DosError::FileNotFound);
    EXPECT_EQ(trappedError(*fs, [&] { fs->deleteFile("C:\\NOSUCH\\A.TXT"); }), DosError::PathNotFound);
    EXPECT_TRUE(c.exists("W/DIR.TXT"));
    EXPECT_TRUE(c.exists("W/.hidden"));
}

TEST_F(Files, PositionsAndLengthsAre64Bit) {
    // 5 GiB is 5368709120, more than 32 bits hold; cut to 32 bits it would read 1073741824.
    constexpr std::int64_t size = 5LL * 1024 * 1024 * 1024;
    c.writeFile("W/BIG.DAT", "");
    // Growing by resize leaves a hole where the file system supports it, so the test doesn't have
    // to write 5 GiB.
    fs::resize_file(c / "W/BIG.DAT", static_cast<std::uintmax_t>(size));
    auto fs = openFileSystem(c);
    fs->openBinary("C:\\W\\BIG.DAT", 1);
    EXPECT_EQ(fs->fileLength(1), size);
    // Counting from 1, position size is the last byte, so the length stays. seekg counts from 0
    // and needs size - 1 for the same byte.
    fs->writeAt(1, size, "s");
    fs->closeFile(1);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(c / "W/BIG.DAT")), size);
    std::ifstream in(c / "W/BIG.DAT", std::ios::binary);
    in.seekg(size - 1);
    EXPECT_EQ(in.get(), 's');
}

}  // namespace

// The delete and the existence test after an open reuse what the open found;
// a relative name must still mean the file of the folder current at each call.
TEST_F(Files, ARelativeNameFollowsTheCurrentFolderFromOpenToDeleteAndTest) {
    c.writeFile("X/A.TXT", "x");
    c.writeFile("Y/A.TXT", "y");
    auto fs = openFileSystem(c, "X");
    ASSERT_EQ(fs->findFirst("*.*"), "A.TXT");
    fs->openBinary("A.TXT", 1);
    fs->closeFile(1);
    // The same text now means Y\A.TXT. A result kept under the bare name alone would delete the
    // file in X.
    fs->changeDirectory("\\Y");
    fs->deleteFile("A.TXT");
    EXPECT_TRUE(c.exists("X/A.TXT"));
    EXPECT_FALSE(c.exists("Y/A.TXT"));
    EXPECT_FALSE(fs->fileExists("A.TXT"));
    fs->changeDirectory("\\X");
    EXPECT_TRUE(fs->fileExists("A.TXT"));
    fs->deleteFile("A.TXT");
    EXPECT_FALSE(c.exists("X/A.TXT"));
    EXPECT_FALSE(fs->fileExists("A.TXT"));
}

// A folder part seen before is not looked up again; it must still mean the
// folder it names now, after a change of directory or a removed folder.
TEST_F(Files, AFolderPartMeansTheFolderItNamesAtEachCall) {
    c.writeFile("X/SUB/ONLYX.TXT", "x");
    c.makeDirectory("Y/SUB");
    c.writeFile("Z/SUB/OLD.TXT", "z");
    auto fs = openFileSystem(c, "X");
    EXPECT_TRUE(fs->fileExists("SUB\\ONLYX.TXT"));
    // SUB now means Y\SUB, which is empty; a folder remembered from X would still show ONLYX.TXT.
    fs->changeDirectory("\\Y");
    EXPECT_FALSE(fs->fileExists("SUB\\ONLYX.TXT"));

    EXPECT_TRUE(fs->fileExists("C:\\Z\\SUB\\OLD.TXT"));
    // The file goes first to empty the folder. writeFile then makes a new Z/SUB under the old
    // name, and the existence test has to look in that one, not in what it knew of the removed
    // folder.
    fs->deleteFile("C:\\Z\\SUB\\OLD.TXT");
    fs->deleteDirectory("C:\\Z\\SUB");
    c.writeFile("Z/SUB/NEW.TXT", "n");
    EXPECT_TRUE(fs->fileExists("C:\\Z\\SUB\\NEW.TXT"));
}
