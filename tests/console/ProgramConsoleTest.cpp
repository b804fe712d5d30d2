// The console of the real program: keys from the terminal and the terminal
// put back on every way out of a run.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "support/Deadline.h"
#include "support/PtySession.h"
#include "support/QnProcess.h"
#include "support/TestTree.h"

namespace qn::test {
namespace {

constexpr int Timeout = 10000;

// Holds one file that *.BAK matches and one that it does not. It must outlive the session started
// from its options, since their working directory lies in its tree; the tests declare it first so
// that it goes last.
struct Folder {
    Folder() {
        tree.writeFile("WORK/A.BAK", "abc");
        tree.writeFile("WORK/KEEP.TXT", "keep");
    }
    PtyOptions options(std::vector<std::string> args) const {
        PtyOptions o;
        o.args = std::move(args);
        o.env = driveEnv(tree.root());
        o.cwd = tree / "WORK";
        return o;
    }
    TestTree tree;
};

void expectSettingsAsAtStart(PtySession& pty) {
    EXPECT_TRUE(sameSettings(pty.settings(), pty.settingsAtStart()))
        << "now:    " << describeSettings(pty.settings()) << "\nbefore: " << describeSettings(pty.settingsAtStart());
}

TEST(ProgramConsole, AnsweredQuestionErasesAndPutsTheTerminalBack) {
    Folder f;
    PtySession pty(f.options({"*.BAK"}));
    ASSERT_TRUE(pty.waitForOutput("Ok to erase file 'C:\\WORK\\A.BAK'   ? ", Timeout)) << pty.output();
    // x, Ctrl-C and the escape sequence of a function key come before the y. None of them may
    // count as an answer or end the run; the y is echoed as a capital.
    pty.type("x\x03\x1bOPy");
    EXPECT_EQ(pty.waitExit(Timeout), 0) << pty.output();
    EXPECT_NE(pty.output().find("? Y"), std::string::npos) << pty.output();
    EXPECT_FALSE(f.tree.exists("WORK/A.BAK"));
    expectSettingsAsAtStart(pty);
}

TEST(ProgramConsole, RejectedCommandLineEndsWithStatusOneAndTheTerminalBack) {
    Folder f;
    PtySession pty(f.options({}));
    EXPECT_EQ(pty.waitExit(Timeout), 1) << pty.output();
    EXPECT_NE(pty.output().find("\aNo filenames specified to erase."), std::string::npos) << pty.output();
    expectSettingsAsAtStart(pty);
}

TEST(ProgramConsole, SigtermAtAQuestionPutsTheTerminalBack) {
    Folder f;
    PtySession pty(f.options({"*.BAK"}));
    ASSERT_TRUE(pty.waitForOutput("   ? ", Timeout)) << pty.output();
    // The signal must follow the question: sent earlier, it might find the terminal settings not
    // yet changed, and the last check would prove nothing.
    pty.sendSignal(SIGTERM);
    EXPECT_EQ(pty.waitExit(Timeout), 128 + SIGTERM);
    EXPECT_TRUE(f.tree.exists("WORK/A.BAK"));
    expectSettingsAsAtStart(pty);
}

TEST(ProgramConsole, AHangUpAtAQuestionEndsWithTheErrorReportAndStatus255) {
    Folder f;
    PtyOptions options = f.options({"*.BAK"});
    // Standard output goes to a stream of its own so that the report can still be read after the
    // terminal is gone.
    options.stdoutToPty = false;
    // Left at its default action, SIGHUP would end the process before it could report the error.
    options.ignoredSignals = {SIGHUP};
    PtySession pty(options);
    const qn::test::Deadline deadline(Timeout);
    // The hang-up has to come after the question; the deadline keeps a question that is not
    // printed from hanging the test.
    while (pty.streamOutput().find("   ? ") == std::string::npos && !deadline.passed())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pty.hangUp();
    EXPECT_EQ(pty.waitExit(Timeout), 255);
    EXPECT_NE(pty.streamOutput().find("Device I/O error"), std::string::npos) << pty.streamOutput();
    EXPECT_TRUE(f.tree.exists("WORK/A.BAK"));
}

TEST(ProgramConsole, WithoutATerminalAQuestionEndsWithDeviceIoErrorAndErasesNothing) {
    Folder f;
    QnRun run;
    run.args = {"*.BAK"};
    run.env = driveEnv(f.tree.root());
    run.cwd = f.tree / "WORK";
    run.timeoutSeconds = 20;
    QnResult result = runQn(run);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 255);
    // The question is written and its line ended, so the run got as far as the matching file and
    // still kept it.
    EXPECT_NE(result.out.find("Ok to erase file 'C:\\WORK\\A.BAK'   ? \r\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Device I/O error"), std::string::npos) << result.out;
    EXPECT_TRUE(f.tree.exists("WORK/A.BAK"));
    EXPECT_TRUE(f.tree.exists("WORK/KEEP.TXT"));
}

}  // namespace
}  // namespace qn::test
