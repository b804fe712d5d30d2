// "qn --help" and "qn --version" as the only argument, and every other use of
// those words going through the normal command line.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/HelpAndVersion.h"
#include "cli/HelpScreen.h"
#include "support/Deadline.h"
#include "support/QnProcess.h"
#include "support/TestTree.h"

namespace {

using qn::test::QnResult;
using qn::test::QnRun;
using qn::test::runQn;
using qn::test::TestTree;

// Built from the page lines here, not from helpPagesText, so the joining is
// checked too.
std::string joinedHelpPages() {
    std::string text;
    for (const std::vector<std::string>& page : qn::helpPageLines()) {
        for (const std::string& line : page) text += line + "\n";
    }
    return text;
}

// Without a tree the run keeps the default environment and directory of QnRun; with one, both
// point into the tree, so file-specs resolve there. The time limit turns a program waiting for a
// key into a reported timeout instead of a hanging test.
QnResult runWith(const std::vector<std::string>& args, const TestTree* tree = nullptr) {
    QnRun run;
    run.args = args;
    if (tree != nullptr) {
        run.env = qn::test::driveEnv(tree->root());
        run.cwd = tree->root();
    }
    run.timeoutSeconds = 20;
    return runQn(run);
}

// The help pages as the DOS screen has them, then the block for this system.
std::string expectedHelp() { return *qn::conventionText("--help"); }

// Spelled out here rather than taken from conventionText, so that comparing the two checks the
// wording.
std::string expectedVersion() { return "Quarn  v" + std::string(qn::VersionText) + "\n"; }

// What a terminal shows for text written with "\n": the line discipline's
// default output mapping turns each into "\r\n".
std::string asTerminalBytes(const std::string& text) {
    std::string bytes;
    for (char c : text) {
        // "a\nb" becomes "a\r\nb"; the '\r' has to go in ahead of the '\n' it belongs to.
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

struct TerminalRun {
    // Stays -1 when no pseudo-terminal could be set up; otherwise the exit status, or 128 plus the
    // signal number, so 137 after the SIGKILL of a timeout.
    int status = -1;
    bool timedOut = false;
    std::string bytes;  // everything the program wrote to the terminal
};

// Runs the program with a pseudo-terminal of 80 by 25 as its controlling
// terminal and standard streams; a program that waits for a key is killed
// after the time limit.
TerminalRun runOnTerminal(const std::vector<std::string>& args, int timeoutSeconds) {
    TerminalRun result;
    // O_NOCTTY keeps this terminal from becoming the test's own controlling terminal, and
    // O_CLOEXEC drops the child's copy of the master at execve.
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return result;
    }
    // ptsname may answer from a static buffer that a later call overwrites, hence the copy.
    std::string slaveName = ptsname(master);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;

    // argStore owns the characters and argv only points at them, so the store must be complete
    // before the pointers are taken: growing it later could move the strings. All this is built
    // before the fork, which leaves the child nothing to allocate before execve.
    std::vector<std::string> argStore{QN_BINARY};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    char term[] = "TERM=xterm";
    char path[] = "PATH=/usr/bin:/bin";
    char* envp[] = {term, path, nullptr};

    pid_t pid = fork();
    if (pid == 0) {
        // Only a session leader without a controlling terminal can acquire one, so this has to
        // come before the TIOCSCTTY request below.
        setsid();
        int slave = open(slaveName.c_str(), O_RDWR);
        // The child reports its own failures by status: 120 when the terminal could not be set up,
        // 122 when execve returned. _exit is used because exit would also flush the stream buffers
        // inherited from the test process.
        if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) _exit(120);
        // Set before execve, so the program finds the 25 by 80 size already in place when it
        // starts.
        ioctl(slave, TIOCSWINSZ, &size);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        // If open returned 0, 1 or 2, the descriptor is itself a standard stream and must stay
        // open.
        if (slave > 2) close(slave);
        execve(argv[0], argv.data(), envp);
        _exit(122);
    }
    // One limit for the whole run: output that keeps coming does not extend it.
    const qn::test::Deadline deadline(timeoutSeconds * 1000LL);
    char buffer[4096];
    // Drains the terminal while the program runs, since a full terminal buffer would block its
    // writes. The parent does not open the slave itself; holding it would keep the read from ever
    // reporting that the program's side has closed.
    for (;;) {
        const int left = deadline.msLeft();
        if (left == 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fd{master, POLLIN, 0};
        const int ready = poll(&fd, 1, left);
        if (ready < 0 && errno == EINTR) continue;
        // A poll that ran out of time goes round again, and the deadline check at the top of the
        // loop then decides.
        if (ready <= 0) continue;
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the last holder of the slave is gone
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    // Reaps the child on both ways out of the loop, after a kill as well; a signal that interrupts
    // the wait only makes it start over.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Closed only after the child has ended, because closing the master hangs up the terminal and
    // could end a running program with SIGHUP, changing the status reported below.
    close(master);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

TEST(ConventionText, AnswersExactlyTheTwoWords) {
    ASSERT_TRUE(qn::conventionText("--help").has_value());
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with the pages.
    EXPECT_EQ(expectedHelp().rfind(joinedHelpPages(), 0), 0u) << "the pages come first, unchanged";
    EXPECT_EQ(qn::conventionText("--version"), expectedVersion());
    // Near misses in case, length, surrounding blanks and an attached value: the word has to match
    // byte for byte.
    for (const char* word : {"--HELP", "--Help", "-h", "help", "--help ", " --help", "--version=1", "-v", "--", ""}) {
        EXPECT_FALSE(qn::conventionText(word).has_value()) << "'" << word << "'";
    }
}

TEST(ConventionText, HelpHasTheThreePagesWithoutPausesOrScreenControls) {
    const std::string help = *qn::conventionText("--help");
    EXPECT_EQ(help.find('\r'), std::string::npos);
    EXPECT_EQ(help.find('\x1b'), std::string::npos);
    EXPECT_EQ(help.find("continued, press a key"), std::string::npos);
    EXPECT_EQ(help.find("Quarn  v"), std::string::npos) << "no banner between the pages";
    EXPECT_EQ(help.rfind("Command syntax:", 0), 0u);
    ASSERT_EQ(qn::helpPageLines().size(), 3u);
}

// After the pages: what a user of this system needs and the pages cannot
// say, on lines that fit the 80-column screen.
TEST(ConventionText, HelpEndsWithWhatIsParticularToThisSystem) {
    const std::string help = expectedHelp();
    // Cutting by length is meaningful only because the help begins with exactly these pages, which
    // AnswersExactlyTheTwoWords checks.
    const std::string notes = help.substr(joinedHelpPages().size());
    ASSERT_FALSE(notes.empty());
    for (const char* topic :
         {"QN_DRIVE_X", "quote", "'*.BAK'", "terminal", "standard input", "NOQuery", "Ctrl-C", "Exit:", "qn(1)"}) {
        EXPECT_NE(notes.find(topic), std::string::npos) << topic;
    }
    EXPECT_EQ(notes.back(), '\n');
    std::size_t start = 0;
    // Visits the lines that end in '\n'; the check on the last character above makes sure that no
    // unfinished last line escapes. For "a\nbc\n" start goes from 0 to 2 to 5, where the search
    // finds nothing more.
    for (std::size_t end; (end = notes.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = notes.substr(start, end - start);
        EXPECT_LE(line.size(), 80u) << line;
        EXPECT_TRUE(line.empty() || line.back() != ' ') << "trailing blank: " << line;
    }
    EXPECT_GT(notes.rfind("qn(1)"), notes.rfind("Exit:")) << "the manual is named last";
}

TEST(AnswerConvention, WritesNothingUnlessTheWordStandsAlone) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // Writable arrays, because argv takes char* and a string literal does not convert to that.
    char program[] = "qn";
    char help[] = "--help";
    char version[] = "--version";
    char other[] = "X";
    struct Case {
        std::vector<char*> argv;
        bool answered;
    };
    // These vectors carry no null pointer at their end, so argc is the only bound on the arguments
    // here.
    const std::vector<Case> cases = {
        {{program}, false},
        {{program, other}, false},
        {{program, help, other}, false},
        {{program, other, version}, false},
        {{program, help, version}, false},
        {{program, version}, true},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv = c.argv;
        // All cases write to the same file, so each one is judged by how far it moves the
        // position, not by the position itself.
        const long before = std::ftell(out);
        const std::optional<int> status = qn::answerConvention(static_cast<int>(argv.size()), argv.data(), out);
        EXPECT_EQ(status.has_value(), c.answered) << "argc " << argv.size();
        if (c.answered) {
            EXPECT_EQ(*status, 0);
            EXPECT_EQ(std::ftell(out) - before, static_cast<long>(expectedVersion().size()));
        } else {
            EXPECT_EQ(std::ftell(out), before);
        }
    }
    std::fclose(out);
}

TEST(AnswerConvention, AFailedWriteIsNotStatusZero) {
    // Opening and buffering succeed on this device, but data written through to it fails with
    // ENOSPC. An error may therefore show only at a flush, and the status has to take that into
    // account.
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    char program[] = "qn";
    char help[] = "--help";
    char* argv[] = {program, help};
    testing::internal::CaptureStderr();
    const std::optional<int> status = qn::answerConvention(2, argv, full);
    const std::string err = testing::internal::GetCapturedStderr();
    std::fclose(full);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_NE(err.find("qn: write error"), std::string::npos) << err;
}

TEST(ConventionRun, HelpAloneWritesThePagesAndEndsWithZero) {
    const QnResult r = runWith({"--help"});
    ASSERT_FALSE(r.timedOut) << "a pause waited for a key";
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expectedHelp());
    EXPECT_EQ(r.err, "");
}

TEST(ConventionRun, VersionAloneWritesTheBannerLine) {
    const QnResult r = runWith({"--version"});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expectedVersion());
    EXPECT_EQ(r.err, "");
}

// On a terminal the same text arrives as written: no clearing, no cursor
// movement, no pause, and the terminal's own modes left alone.
TEST(ConventionRun, OnATerminalNothingIsClearedAndNothingWaits) {
    struct Case {
        const char* word;
        std::string text;
    };
    for (const Case& c : {Case{"--help", expectedHelp()}, Case{"--version", expectedVersion()}}) {
        const TerminalRun r = runOnTerminal({c.word}, 20);
        ASSERT_FALSE(r.timedOut) << c.word << ": waited for a key";
        EXPECT_EQ(r.status, 0) << c.word;
        // Equality over all bytes also excludes anything extra, such as an escape sequence or a
        // prompt.
        EXPECT_EQ(r.bytes, asTerminalBytes(c.text)) << c.word;
    }
}

// These words anywhere but alone are file-specs or options like any other.
TEST(ConventionRun, OtherUsesGoThroughTheNormalCommandLine) {
    // outHas lists pieces that must occur somewhere in the output, in no particular order;
    // fileXErased tells whether "x" must be gone afterwards.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> outHas;
        bool fileXErased;
    };
    // Beside "x" the word is a file-spec without a match, shown in capitals, and "x" is still
    // erased. Two such words together, or one with an option, do not count as standing alone
    // either. After a slash the word is an invalid option: status 1, and "x" survives although it
    // was named.
    const std::vector<Case> cases = {
        {{"--help", "x"}, 0, {"--HELP", "no matches found.", " 1  files erased."}, true},
        {{"x", "--version"}, 0, {"--VERSION", "no matches found.", " 1  files erased."}, true},
        {{"--help", "--version"}, 0, {"--HELP", "--VERSION", " 0  files erased."}, false},
        {{"--HELP"}, 0, {"--HELP", "no matches found.", " 0  files erased."}, false},
        {{"--help", "/noq"}, 0, {"--HELP", "no matches found.", " 0  files erased."}, false},
        {{"x", "/--help"}, 1, {"Invalid Option: --HELP"}, false},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case, since some of them erase "x".
        TestTree tree;
        tree.writeFile("x", "12345");
        tree.writeFile("keep.txt", "kept");
        const QnResult r = runWith(c.args, &tree);
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        ASSERT_FALSE(r.timedOut) << label;
        EXPECT_EQ(r.status, c.status) << label << "\n" << r.out << r.err;
        EXPECT_NE(r.out, expectedHelp()) << label;
        EXPECT_EQ(r.out.find("Command syntax:"), std::string::npos) << label;
        for (const std::string& text : c.outHas)
            EXPECT_NE(r.out.find(text), std::string::npos) << label << ": " << text << "\n" << r.out;
        EXPECT_EQ(tree.exists("x"), !c.fileXErased) << label;
        // No case names this file, so it must survive them all.
        EXPECT_EQ(tree.readFile("keep.txt"), "kept") << label;
    }
}

}  // namespace
