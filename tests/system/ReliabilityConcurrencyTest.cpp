// Another process creates files in the folder while the program erases a
// great many there: only what the search listed when it started may go.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ReliabilitySupport.h"
#include "support/QnProcess.h"
#include "support/TestTree.h"

namespace fs = std::filesystem;
using qn::test::QnResult;
using qn::test::QnRun;
using qn::test::TestTree;

namespace {

std::string listedName(std::size_t i) {
    char name[32];
    std::snprintf(name, sizeof name, "F%06zu.DAT", i);
    return name;
}

// Names that sort before, between and after the listed ones, all matching.
std::string createdName(std::size_t i) {
    static constexpr const char* Forms[] = {"A%06zu.DAT", "F%06zuX.DAT", "G%06zu.DAT"};
    char name[32];
    std::snprintf(name, sizeof name, Forms[i % 3], i);
    return name;
}

std::string createdContents(std::size_t i) { return "created while erasing " + std::to_string(i); }

bool entryExists(const fs::path& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

void writeNew(const fs::path& path, const std::string& contents) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    close(fd);
}

struct CreatorCounts {
    std::size_t created = 0;
    std::size_t whileListedRemained = 0;  // made while the last listed file was still there
};

// The creator: waits until the first listed file is gone (the search has
// started and the erasing with it), then makes new matching files until
// told to stop; reports its counts through the pipe.
// At most this many, whatever happens to the test.
constexpr std::size_t MaxCreated = 5000;

[[noreturn]] void runCreator(const fs::path& folder, const std::string& lastListed, int stopFd, int countFd) {
    const pid_t test = getppid();
    CreatorCounts counts;
    const fs::path first = folder / listedName(0);
    for (int waited = 0; entryExists(first) && waited < 60000; ++waited) {
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    for (std::size_t i = 0; i < MaxCreated && getppid() == test; ++i) {
        char stop = 0;
        if (read(stopFd, &stop, 1) != -1 || errno != EAGAIN) break;
        const bool listedRemain = entryExists(folder / lastListed);
        const std::string contents = createdContents(i);
        const int fd = open((folder / createdName(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) _exit(2);
        if (write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) _exit(3);
        close(fd);
        ++counts.created;
        if (listedRemain) ++counts.whileListedRemained;
    }
    if (write(countFd, &counts, sizeof counts) != sizeof counts) _exit(4);
    _exit(0);
}

TEST(ReliabilityConcurrency, FilesCreatedDuringTheRunAreNotTouched) {
    const std::size_t listed = qn::test::scaled(100000);
    // A tmpfs of its own (as root) keeps the test quick on a busy disk.
    TestTree tree;
    const qn::test::TmpfsMount disk("size=256m,nr_inodes=200000,mode=0755");
    const fs::path root = qn::test::runningAsRoot() && disk.mounted() ? disk.root() : tree.root();
    fs::create_directories(root / "WORK");
    fs::create_directories(root / "OTHER");
    const fs::path folder = root / "WORK";
    for (std::size_t i = 0; i < listed; ++i) {
        const int fd = open((folder / listedName(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    writeNew(root / "WORK/KEEP.TXT", "not a match");
    writeNew(root / "OTHER/F000001.DAT", "another folder");

    int stopPipe[2];
    int countPipe[2];
    ASSERT_EQ(pipe2(stopPipe, O_NONBLOCK | O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(countPipe, O_CLOEXEC), 0);
    const pid_t creator = fork();
    ASSERT_GE(creator, 0);
    if (creator == 0) {
        // Only the test holds the stop pipe's writing end: its close is the stop.
        close(stopPipe[1]);
        close(countPipe[0]);
        runCreator(folder, listedName(listed - 1), stopPipe[0], countPipe[1]);
    }
    close(stopPipe[0]);
    close(countPipe[1]);

    QnRun run;
    run.args = {"*.DAT", "/NOQ", "NOT"};
    run.env = qn::test::driveEnv(root);
    run.cwd = folder;
    run.timeoutSeconds = 120;
    const QnResult result = qn::test::runQn(run);

    close(stopPipe[1]);
    CreatorCounts counts;
    ASSERT_EQ(read(countPipe[0], &counts, sizeof counts), static_cast<ssize_t>(sizeof counts));
    int creatorStatus = 0;
    waitpid(creator, &creatorStatus, 0);
    close(countPipe[0]);
    ASSERT_TRUE(WIFEXITED(creatorStatus) && WEXITSTATUS(creatorStatus) == 0);

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "\r\n\r\n " + std::to_string(listed) + "  files erased.    0  bytes recovered.\r\n");
    ::testing::Test::RecordProperty("listed", std::to_string(listed));
    ::testing::Test::RecordProperty("created", std::to_string(counts.created));
    ::testing::Test::RecordProperty("createdWhileListedRemained", std::to_string(counts.whileListedRemained));
    // The creator really raced the erasing, or the test proves nothing.
    EXPECT_GT(counts.whileListedRemained, 0u);
    std::size_t survivors = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == "KEEP.TXT") continue;
        ++survivors;
        EXPECT_FALSE(name.rfind("F", 0) == 0 && name.size() == 10) << "listed file left: " << name;
    }
    EXPECT_EQ(survivors, counts.created);
    for (std::size_t i = 0; i < counts.created; ++i) {
        ASSERT_EQ(qn::test::readWholeFile(folder / createdName(i)), createdContents(i)) << createdName(i);
    }
    EXPECT_EQ(qn::test::readWholeFile(folder / "KEEP.TXT"), "not a match");
    EXPECT_EQ(qn::test::readWholeFile(root / "OTHER/F000001.DAT"), "another folder");
}

}  // namespace
