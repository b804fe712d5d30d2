// Signals sent to the program while it waits at a question and while it
// overwrites a big file: SIGTERM and SIGHUP end it with the terminal as it
// was and without a result line for the file at hand; SIGINT, SIGQUIT and
// SIGTSTP change nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ReliabilitySupport.h"
#include "ReliabilityTerminal.h"
#include "support/QnProcess.h"
#include "support/TestTree.h"

namespace fs = std::filesystem;
using qn::test::fingerprintWithout;
using qn::test::TerminalJob;
using qn::test::TestTree;
using qn::test::treeFingerprint;

namespace {

constexpr off_t BigFileSize = off_t{2} << 30;  // sparse: no block until written

void makeSparseFile(const fs::path& path, off_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
}

blkcnt_t blocksOf(const fs::path& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_blocks : -1;
}

// Waits until the overwrite has begun writing into the file's holes.
bool overwriteStarted(const fs::path& path, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; ++waited) {
        if (blocksOf(path) > 0) return true;
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

void pauseMs(long ms) {
    timespec pause{ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&pause, nullptr);
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    case SIGQUIT:
        return "SIGQUIT";
    case SIGTSTP:
        return "SIGTSTP";
    case SIGWINCH:
        return "SIGWINCH";
    }
    return "?";
}

// A stopped program is let go on, so a failing test does not wait it out.
bool stoppedAndResumed(const TerminalJob& job) {
    if (!job.processState('T')) return false;
    kill(job.pid(), SIGCONT);
    return true;
}

class ReliabilitySignals : public ::testing::Test {
protected:
    TestTree tree;

    void SetUp() override {
        tree.writeFile("WORK/A.BAK", "first");
        tree.writeFile("WORK/B.BAK", "second");
        tree.writeFile("WORK/KEEP.TXT", "keep");
    }

    std::unique_ptr<TerminalJob> start(std::vector<std::string> args) {
        auto job = std::make_unique<TerminalJob>(QN_BINARY, args, qn::test::driveEnv(tree.root()), tree / "WORK");
        EXPECT_TRUE(job->started());
        return job;
    }
};

TEST_F(ReliabilitySignals, EndingSignalAtAQuestionRestoresTheTerminalAndErasesNothing) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalName(signal));
        const std::string before = treeFingerprint(tree.root());
        auto job = start({"*.BAK"});
        ASSERT_TRUE(job->waitForOutput("Ok to erase file 'C:\\WORK\\A.BAK'   ? ")) << job->output();
        // The question really is asked in raw mode, so there is something to restore.
        ASSERT_EQ(job->settings().c_lflag & ICANON, 0u);

        ASSERT_EQ(kill(job->pid(), signal), 0);

        EXPECT_EQ(job->wait(), 128 + signal) << job->output();
        EXPECT_TRUE(qn::test::sameSettings(job->settings(), job->initialSettings()));
        EXPECT_EQ(job->outputSinceMark().find("erased."), std::string::npos) << job->output();
        EXPECT_EQ(treeFingerprint(tree.root()), before);
    }
}

TEST_F(ReliabilitySignals, EndingSignalDuringAnOverwriteLeavesTheFileUnreported) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalName(signal));
        const std::string before = treeFingerprint(tree.root());
        makeSparseFile(tree / "WORK/BIG.DAT", BigFileSize);
        auto job = start({"*.DAT", "/SEC"});
        ASSERT_TRUE(job->waitForOutput("Ok to erase file 'C:\\WORK\\BIG.DAT'   ? ")) << job->output();
        job->send("y");
        ASSERT_TRUE(overwriteStarted(tree / "WORK/BIG.DAT"));

        ASSERT_EQ(kill(job->pid(), signal), 0);

        EXPECT_EQ(job->wait(), 128 + signal) << job->output();
        EXPECT_TRUE(qn::test::sameSettings(job->settings(), job->initialSettings()));
        EXPECT_EQ(job->output().find("`C:\\WORK\\BIG.DAT'"), std::string::npos) << job->output();
        EXPECT_EQ(job->output().find("erased."), std::string::npos) << job->output();
        // Cut short, the file is still there: partly overwritten, never deleted.
        struct stat st {};
        ASSERT_EQ(lstat((tree / "WORK/BIG.DAT").c_str(), &st), 0);
        EXPECT_EQ(st.st_size, BigFileSize);
        fs::remove(tree / "WORK/BIG.DAT");
        EXPECT_EQ(treeFingerprint(tree.root()), before);
    }
}

// A run whose output goes to a file (a log, a pipe) and that an ending
// signal cuts short: what it said about the files it did erase must be in
// the file, or no one can tell they are gone.
TEST_F(ReliabilitySignals, EndingSignalKeepsTheResultLinesOfErasedFilesInAStream) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalName(signal));
        TestTree logs;
        const fs::path log = logs / "out.txt";
        const std::string before = treeFingerprint(tree.root());
        makeSparseFile(tree / "WORK/BIG.DAT", BigFileSize);
        tree.writeFile("WORK/A.DAT", "small, erased first");
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(out, 0);
        const pid_t pid =
            qn::test::spawnQn({"*.DAT", "/NOQ", "SEC"}, qn::test::driveEnv(tree.root()), tree / "WORK", out);
        close(out);
        ASSERT_GT(pid, 0);
        const bool started = overwriteStarted(tree / "WORK/BIG.DAT");
        kill(pid, signal);
        const int status = qn::test::waitForStatus(pid);
        ASSERT_TRUE(started);

        EXPECT_EQ(status, 128 + signal);
        EXPECT_FALSE(fs::exists(tree / "WORK/A.DAT"));
        const std::string output = qn::test::readWholeFile(log);
        EXPECT_NE(output.find("C:\\WORK\\A.DAT'                    secured/erased.\r\n"), std::string::npos)
            << "the erased file's line is lost: \"" << output << "\"";
        EXPECT_EQ(output.find("BIG.DAT'"), std::string::npos) << output;
        fs::remove(tree / "WORK/BIG.DAT");
        EXPECT_EQ(treeFingerprint(tree.root()), before);
    }
}

// Output into a pipe that nobody reads blocks the program in a write; one
// SIGTERM or SIGHUP must still end it, as it would any other program.
TEST_F(ReliabilitySignals, EndingSignalEndsARunBlockedOnItsOutput) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalName(signal));
        const std::string before = treeFingerprint(tree.root());
        std::vector<std::string> listed;
        for (int i = 0; i < 2000; ++i) {
            listed.push_back("WORK/F" + std::to_string(i) + ".DAT");
            tree.writeFile(listed.back(), "");
        }
        int output[2];
        ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
        const pid_t pid =
            qn::test::spawnQn({"*.DAT", "/NOQ"}, qn::test::driveEnv(tree.root()), tree / "WORK", output[1]);
        close(output[1]);
        ASSERT_GT(pid, 0);
        // The pipe holds some dozens of kilobytes; two result lines a file fill it.
        pauseMs(500);

        ASSERT_EQ(kill(pid, signal), 0);

        int status = -1;
        for (int waited = 0; waited < 5000 && status < 0; waited += 10) {
            int raw = 0;
            if (waitpid(pid, &raw, WNOHANG) == pid) status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            pauseMs(10);
        }
        if (status < 0) {
            kill(pid, SIGKILL);
            qn::test::waitForStatus(pid);
        }
        close(output[0]);
        EXPECT_EQ(status, 128 + signal) << "still running 5 s after the signal";
        for (const std::string& file : listed) fs::remove(tree / file);
        EXPECT_EQ(treeFingerprint(tree.root()), before);
    }
}

// The other two waits for a key: the help page pause and the failure
// report's "Hit any key".
TEST_F(ReliabilitySignals, EndingSignalAtTheOtherKeyWaitsRestoresTheTerminal) {
    ASSERT_EQ(chmod((tree / "WORK/B.BAK").c_str(), 0444), 0);
    struct Case {
        std::vector<std::string> args;
        const char* wait;
    };
    const Case cases[] = {
        {{"/HEL"}, "continued, press a key: "},
        {{"B.BAK", "/NOQ"}, "Hit any key to return to system"},
    };
    for (const Case& c : cases) {
        for (int signal : {SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(c.wait) + " " + signalName(signal));
            const std::string before = treeFingerprint(tree.root());
            auto job = start(c.args);
            ASSERT_TRUE(job->waitForOutput(c.wait)) << job->output();
            ASSERT_EQ(job->settings().c_lflag & ICANON, 0u);

            ASSERT_EQ(kill(job->pid(), signal), 0);

            EXPECT_EQ(job->wait(), 128 + signal) << job->output();
            EXPECT_TRUE(qn::test::sameSettings(job->settings(), job->initialSettings()));
            EXPECT_EQ(treeFingerprint(tree.root()), before);
        }
    }
}

// The program runs as a foreground job whose group is not orphaned, so a
// SIGTSTP it did not ignore would stop it and the answer would never come.
// A size change (SIGWINCH) must not break off the wait either.
TEST_F(ReliabilitySignals, BreakSignalsAtAQuestionChangeNothing) {
    for (int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGWINCH}) {
        SCOPED_TRACE(signalName(signal));
        tree.writeFile("WORK/A.BAK", "first");
        const std::string before = treeFingerprint(tree.root());
        auto job = start({"*.BAK"});
        ASSERT_TRUE(job->waitForOutput("Ok to erase file 'C:\\WORK\\A.BAK'   ? ")) << job->output();

        for (int i = 0; i < 3; ++i) ASSERT_EQ(kill(job->pid(), signal), 0);
        pauseMs(100);
        ASSERT_FALSE(stoppedAndResumed(*job)) << "stopped by the signal";
        job->send("y");
        ASSERT_TRUE(job->waitForOutput("Ok to erase file 'C:\\WORK\\B.BAK'   ? ")) << job->output();
        job->send("n");

        EXPECT_EQ(job->wait(), 0) << job->output();
        EXPECT_NE(job->output().find("erased."), std::string::npos) << job->output();
        EXPECT_TRUE(qn::test::sameSettings(job->settings(), job->initialSettings()));
        EXPECT_EQ(treeFingerprint(tree.root()), fingerprintWithout(before, {"WORK/A.BAK"}));
    }
}

TEST_F(ReliabilitySignals, BreakSignalsDuringAnOverwriteChangeNothing) {
    const std::string before = treeFingerprint(tree.root());
    makeSparseFile(tree / "WORK/BIG.DAT", BigFileSize / 8);
    auto job = start({"BIG.DAT", "/SEC"});
    ASSERT_TRUE(overwriteStarted(tree / "WORK/BIG.DAT"));

    for (int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGWINCH}) ASSERT_EQ(kill(job->pid(), signal), 0);
    pauseMs(50);
    ASSERT_FALSE(stoppedAndResumed(*job)) << "stopped by the signal";

    EXPECT_EQ(job->wait(60000), 0) << job->output();
    EXPECT_NE(job->output().find("secured/erased."), std::string::npos) << job->output();
    EXPECT_TRUE(qn::test::sameSettings(job->settings(), job->initialSettings()));
    EXPECT_EQ(treeFingerprint(tree.root()), fingerprintWithout(before, {"WORK/BIG.DAT"}));
}

}  // namespace
