// The process console on a pseudo-terminal: keys from the controlling
// terminal, raw input for the run, and the terminal put back on every way out.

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

// Milliseconds. waitUntilRaw divides it by its 10 ms pause, which gives 1000 polls.
constexpr int Timeout = 10000;
constexpr int Quiet = 300;  // long enough for an echo to show if there were one

// Starts the console driver on a pseudo-terminal with the steps as its arguments. Members are
// destroyed in reverse order, so the session ends before the folder holding its log is removed;
// keep tree declared ahead of pty.
struct Driver {
    explicit Driver(std::vector<std::string> steps, PtyOptions options = {}) {
        options.program = QN_CONSOLE_DRIVER;
        options.args = std::move(steps);
        // The log goes to a file in this Driver's own tree, so logged answers never mix with the
        // terminal output that the tests compare exactly.
        options.env["QN_DRIVER_LOG"] = (tree / "log").string();
        pty = std::make_unique<PtySession>(options);
    }
    // Gives an empty string while the driver has not yet created its log, so a failed comparison
    // shows that instead of a read error.
    std::string log() const { return tree.exists("log") ? tree.readFile("log") : ""; }

    TestTree tree;
    std::unique_ptr<PtySession> pty;
};

// Needs all four flags off: with ISIG alone left on the result is false, and Ctrl-C would still
// raise a signal instead of arriving as a byte.
bool isRaw(const termios& t) { return (t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0; }

// For tests that must act before any question shows, or whose question does not go to the
// terminal.
bool waitUntilRaw(PtySession& pty) {
    for (int i = 0; i < Timeout / 10; ++i) {
        if (isRaw(pty.settings())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void expectSettingsAsAtStart(PtySession& pty) {
    EXPECT_TRUE(sameSettings(pty.settings(), pty.settingsAtStart()))
        << "now:    " << describeSettings(pty.settings()) << "\nbefore: " << describeSettings(pty.settingsAtStart());
}

TEST(TerminalKeys, YIsEchoedAsYAndTheTerminalIsPutBack) {
    Driver d({"print:Ok to erase files ? ", "answer", "line:", "line:done"});
    ASSERT_TRUE(d.pty->waitForOutput("Ok to erase files ? ", Timeout)) << d.pty->output();
    // The driver is still blocked in its answer step here, so these are the settings in force
    // during the run.
    termios during = d.pty->settings();
    EXPECT_TRUE(isRaw(during)) << describeSettings(during);
    EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(during.c_oflag, d.pty->settingsAtStart().c_oflag);  // output processing untouched
    d.pty->type("y");
    EXPECT_EQ(d.pty->waitExit(Timeout), 0);
    // The console ends a line with \r\n and the terminal's untouched output processing turns the
    // \n into \r\n, hence \r\r\n. The empty line step ends the question's row.
    EXPECT_NE(d.pty->output().find("Ok to erase files ? Y\r\r\ndone\r\r\n"), std::string::npos)
        << testing::PrintToString(d.pty->output());
    EXPECT_NE(d.log().find("answer Y"), std::string::npos) << d.log();
    expectSettingsAsAtStart(*d.pty);
}

TEST(TerminalKeys, OtherKeysAndBreakKeysAreDroppedWithoutEcho) {
    Driver d({"print:? ", "answer"});
    ASSERT_TRUE(d.pty->waitForOutput("? ", Timeout));
    // Each entry is typed on its own, so an echo or an early exit is pinned to its key. The escape
    // sequences must be swallowed whole, with no byte left over as a key.
    for (std::string key : {"x", "\r", "\x1b", "\x1bOP", "\x1b[A", "\x03", "\x1c", "\x1a", "\x7f"}) {
        d.pty->type(key);
        EXPECT_EQ(d.pty->outputDuring(Quiet), "") << testing::PrintToString(key);
    }
    d.pty->type("n");
    EXPECT_EQ(d.pty->waitExit(Timeout), 0);  // not ended by Ctrl-C, Ctrl-\ or Ctrl-Z
    EXPECT_EQ(d.pty->output(), "? N");
    EXPECT_NE(d.log().find("answer N"), std::string::npos);
    expectSettingsAsAtStart(*d.pty);
}

TEST(TerminalKeys, AKeyTypedBeforeTheQuestionAnswersIt) {
    Driver d({"sleep:500", "print:Ok? ", "answer"});
    // A key typed before raw mode is on would be echoed by the terminal itself. The driver's 500
    // ms sleep leaves time to type after the switch and before the question.
    ASSERT_TRUE(waitUntilRaw(*d.pty));
    d.pty->type("Y");
    EXPECT_EQ(d.pty->waitExit(Timeout), 0);
    EXPECT_EQ(d.pty->output(), "Ok? Y");  // no echo when typed, the answer's echo after the question
    EXPECT_NE(d.log().find("answer Y"), std::string::npos);
}

TEST(TerminalKeys, KeysTypedAheadAreKeptForTheNextQuestions) {
    Driver d({"print:1? ", "answer", "sleep:300", "print: 2? ", "answer", "print: 3? ", "answer"});
    ASSERT_TRUE(d.pty->waitForOutput("1? ", Timeout));
    // n answers the first question; x is dropped and q answers the second; the escape sequence is
    // dropped and y answers the third. The sleep step makes the rest wait unread for a while.
    d.pty->type("nxq\x1b[24~y");
    EXPECT_EQ(d.pty->waitExit(Timeout), 0);
    EXPECT_EQ(d.pty->output(), "1? N 2? Q 3? Y");
}

TEST(TerminalKeys, StandardInputFromAFileIsNotTheKeyboard) {
    TestTree input;
    // Were standard input taken for the keyboard, the first y would answer the question and Y
    // would show within the quiet time.
    input.writeFile("keys", "y\ny\n");
    PtyOptions options;
    options.stdinFile = input / "keys";
    Driver d({"print:? ", "answer"}, options);
    ASSERT_TRUE(d.pty->waitForOutput("? ", Timeout));
    EXPECT_EQ(d.pty->outputDuring(Quiet), "");
    d.pty->type("q");
    EXPECT_EQ(d.pty->waitExit(Timeout), 0);
    EXPECT_EQ(d.pty->output(), "? Q");
}

TEST(TerminalKeys, SignalsFromElsewhereDoNotStopTheRun) {
    Driver d({"print:? ", "answer"});
    ASSERT_TRUE(d.pty->waitForOutput("? ", Timeout));
    // Raw mode only keeps keys from raising signals. These are sent to the process directly, so
    // the driver itself has to withstand them.
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGPIPE}) d.pty->sendSignal(sig);
    EXPECT_EQ(d.pty->outputDuring(Quiet), "");
    d.pty->type("y");
    EXPECT_EQ(d.pty->waitExit(Timeout), 0);
    EXPECT_EQ(d.pty->output(), "? Y");
}

TEST(TerminalKeys, SigtermAndSighupPutTheTerminalBackAndEndTheRun) {
    for (int sig : {SIGTERM, SIGHUP}) {
        Driver d({"print:? ", "answer"});
        ASSERT_TRUE(d.pty->waitForOutput("? ", Timeout));
        // Without this check, a driver that never changed the settings would pass the comparison
        // after the signal.
        ASSERT_TRUE(isRaw(d.pty->settings()));
        d.pty->sendSignal(sig);
        // SIGTERM is 15 and gives 143; SIGHUP is 1 and gives 129.
        EXPECT_EQ(d.pty->waitExit(Timeout), 128 + sig) << sig;  // dies of the signal, as before
        expectSettingsAsAtStart(*d.pty);
    }
}

TEST(TerminalKeys, AnIgnoredSighupStaysIgnoredAndAHangUpEndsWithDeviceIoError) {
    PtyOptions options;
    // Output goes to a separate stream because the terminal is hung up before the failure is
    // reported. The question therefore never shows on the terminal, and raw mode is the sign that
    // the driver is running.
    options.stdoutToPty = false;
    options.ignoredSignals = {SIGHUP};
    Driver d({"print:? ", "answer"}, options);
    ASSERT_TRUE(waitUntilRaw(*d.pty));
    d.pty->sendSignal(SIGHUP);  // as under nohup: no effect
    // Gives the signal time to act, so a death by SIGHUP would come before the hang-up and show as
    // 129 instead of 255.
    std::this_thread::sleep_for(std::chrono::milliseconds(Quiet));
    d.pty->hangUp();
    EXPECT_EQ(d.pty->waitExit(Timeout), 255);
    EXPECT_EQ(d.pty->streamOutput(), "? \r\nfailure 57 in readKey: no keyboard: no controlling terminal\r\n");
}

TEST(TerminalKeys, WithoutAControllingTerminalAQuestionFailsAtOnce) {
    QnRun run;
    run.program = QN_CONSOLE_DRIVER;
    run.args = {"print:Ok to erase files ? ", "answer", "line:not reached"};
    run.timeoutSeconds = 20;
    QnResult result = runQn(run);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 255);
    // The failure ends the script, so the line step after the question leaves no output.
    EXPECT_EQ(result.out, "Ok to erase files ? \r\nfailure 57 in readKey: no keyboard: no controlling terminal\r\n");
}

TEST(TerminalKeys, ARunThatAsksNothingNeedsNoTerminal) {
    QnRun run;
    run.program = QN_CONSOLE_DRIVER;
    run.args = {"line:hello", "clearscreen", "beep", "result:C:\\A.TXT|erased."};
    QnResult result = runQn(run);
    EXPECT_EQ(result.status, 0);
    // In the stream clearscreen leaves no bytes, and the bell counts as a column: 1 for it, 10 for
    // the quoted name and 23 blanks put the status after 34 columns.
    EXPECT_EQ(result.out, "hello\r\n\a`C:\\A.TXT'" + std::string(23, ' ') + "erased.\r\n");
}

TEST(OutputMode, ScreenOnATerminalWithItsWidthStreamOtherwise) {
    struct Case {
        bool toPty;
        unsigned short columns;
        std::string logged;
    };
    const Case cases[] = {
        {true, 80, "mode screen width 80"},
        {true, 100, "mode screen width 100"},
        {true, 0, "mode screen width 80"},  // size unknown
        {false, 100, "mode stream width 80"},
    };
    for (const Case& c : cases) {
        PtyOptions options;
        options.stdoutToPty = c.toPty;
        options.columns = c.columns;
        // With no steps the driver logs its mode line and exits, so the whole log can be compared.
        Driver d({}, options);
        EXPECT_EQ(d.pty->waitExit(Timeout), 0);
        EXPECT_EQ(d.log(), c.logged + "\n");
    }
}

TEST(OutputMode, StreamModeWritesTheQuestionToTheStreamBeforeWaitingAndClearsTheDisplay) {
    PtyOptions options;
    options.stdoutToPty = false;
    Driver d({"line:first", "clearscreen", "print:Ok? ", "answer", "pause"}, options);
    // One deadline covers both polling loops below, so the second has only the time the first left
    // over.
    const qn::test::Deadline deadline(Timeout);
    while (d.pty->streamOutput().find("Ok? ") == std::string::npos && !deadline.passed())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The driver is still waiting for its key, so the question must have been flushed to the
    // stream before the read.
    EXPECT_EQ(d.pty->streamOutput(), "first\r\nOk? ");
    d.pty->type("y");
    ASSERT_TRUE(d.pty->waitForOutput("\x1b[2J", Timeout));
    while (d.pty->streamOutput().find("key: ") == std::string::npos && !deadline.passed())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    d.pty->type("\x1bOP");
    EXPECT_EQ(d.pty->waitExit(Timeout), 0);
    // The key that ends the pause is a three-byte sequence, and none of it is echoed to the stream
    // or the terminal.
    EXPECT_EQ(d.pty->streamOutput(), "first\r\nOk? Ycontinued, press a key: ");
    EXPECT_EQ(d.pty->output(), "\x1b[H\x1b[2J");  // the display gets the clearing only
    expectSettingsAsAtStart(*d.pty);
}

}  // namespace
}  // namespace qn::test
