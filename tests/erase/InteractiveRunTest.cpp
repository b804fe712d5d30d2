// Runs that ask: the program under a pseudo-terminal as its keyboard, its
// output in a file (stream mode, compared byte for byte) or on the terminal
// itself in a tmux pane (screen mode, compared as the screen shows it).

#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "erase/ExpectedOutput.h"
#include "support/PtySession.h"
#include "support/QnProcess.h"
#include "support/TestTree.h"
#include "support/TmuxSession.h"

namespace {

using qn::test::clearedResultLine;
using qn::test::PtyOptions;
using qn::test::PtySession;
using qn::test::resultLine;
using qn::test::TestTree;
using qn::test::totalsLine;

// In milliseconds, used for the exit of the program and for each wait on the screen.
constexpr int Timeout = 10000;

// The program echoes the answer as a capital even when a small letter was typed, so callers pass
// 'Y' for the key y. No line end is included, because what follows the answer differs from case to
// case.
std::string question(const std::string& path, char answer) { return "Ok to erase file '" + path + "'   ? " + answer; }

class InteractiveRun : public ::testing::Test {
protected:
    TestTree tree;

    void SetUp() override { tree.makeDirectory("WORK"); }

    // Starts the run in stream mode and types the answers once the terminal
    // is raw, so they wait in the keyboard buffer for the questions.
    std::string answered(std::vector<std::string> args, const std::string& keys, int expectedStatus = 0) {
        // Only the output is taken off the terminal; the keyboard stays on it, so the program can
        // ask while its output is still compared as a stream.
        PtyOptions options;
        options.args = std::move(args);
        options.env = qn::test::driveEnv(tree.root());
        options.cwd = tree / "WORK";
        options.stdoutToPty = false;
        PtySession pty(options);
        // A cleared ICANON is the sign that the program has put the terminal in raw mode. The loop
        // makes at most 10000 / 10 = 1000 polls of 10 ms, about 10 seconds, and then goes on
        // either way.
        for (int i = 0; i < Timeout / 10 && (pty.settings().c_lflag & ICANON) != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pty.type(keys);
        // This is an EXPECT because ASSERT macros return without a value and cannot be used in a
        // function that returns a string.
        EXPECT_EQ(pty.waitExit(Timeout), expectedStatus) << pty.streamOutput();
        return pty.streamOutput();
    }
};

TEST_F(InteractiveRun, TypicalRunAnsweredYesInStreamMode) {
    tree.writeFile("WORK/A.BAK", 100, 'a');
    tree.writeFile("WORK/B.BAK", 40000, 'b');

    std::string out = answered({"*.BAK", "/SEC"}, "yy");

    EXPECT_EQ(out, "\r\n" + question("C:\\WORK\\A.BAK", 'Y') + "\r\n" +
                       clearedResultLine("C:\\WORK\\A.BAK", "secured/erased.") + question("C:\\WORK\\B.BAK", 'Y') +
                       "\r\n" + clearedResultLine("C:\\WORK\\B.BAK", "secured/erased.") +
                       totalsLine(2, "secured/erased.", "40100"));
    EXPECT_FALSE(tree.exists("WORK/A.BAK"));
    EXPECT_FALSE(tree.exists("WORK/B.BAK"));
}

// A refused file leaves just its question line, with no result line after it. The totals count the
// two erased files, 1 + 3 = 4 bytes.
TEST_F(InteractiveRun, AnswersYesNoYesKeepTheSecondFile) {
    tree.writeFile("WORK/A.BAK", "1");
    tree.writeFile("WORK/B.BAK", "22");
    tree.writeFile("WORK/C.BAK", "333");

    std::string out = answered({"*.BAK"}, "yny");

    EXPECT_EQ(out, "\r\n" + question("C:\\WORK\\A.BAK", 'Y') + "\r\n" +
                       clearedResultLine("C:\\WORK\\A.BAK", "erased.") + question("C:\\WORK\\B.BAK", 'N') + "\r\n" +
                       question("C:\\WORK\\C.BAK", 'Y') + "\r\n" + clearedResultLine("C:\\WORK\\C.BAK", "erased.") +
                       totalsLine(2, "erased.", "4"));
    EXPECT_FALSE(tree.exists("WORK/A.BAK"));
    EXPECT_EQ(tree.readFile("WORK/B.BAK"), "22");
    EXPECT_FALSE(tree.exists("WORK/C.BAK"));
}

// After the first spec, /RMD finds other files in WORK and reports the folder as not empty. The q
// then ends the whole run and not just the current spec: Y.B and X.C bring no question, no second
// directory line appears, and the totals follow straight after the answer. Quitting still gives
// status 0.
TEST_F(InteractiveRun, QuitInTheSecondSpecLeavesTheRestUntouched) {
    tree.writeFile("WORK/X.A", "a");
    tree.writeFile("WORK/X.B", "b");
    tree.writeFile("WORK/Y.B", "b");
    tree.writeFile("WORK/X.C", "c");

    std::string out = answered({"*.A", "*.B", "*.C", "/RMD"}, "yq");

    EXPECT_EQ(out, "\r\n" + question("C:\\WORK\\X.A", 'Y') + "\r\n" + clearedResultLine("C:\\WORK\\X.A", "erased.") +
                       resultLine("C:\\WORK\\", "directory not empty.") + question("C:\\WORK\\X.B", 'Q') +
                       totalsLine(1, "erased.", "1"));
    EXPECT_TRUE(tree.exists("WORK/X.B"));
    EXPECT_TRUE(tree.exists("WORK/Y.B"));
    EXPECT_TRUE(tree.exists("WORK/X.C"));
}

// With type off, one question covers all files. The answer n leaves both in place, so the second
// run starts from the same two files and totals 2 + 3 = 5 bytes.
TEST_F(InteractiveRun, GlobalQuestionWithTypeOff) {
    tree.writeFile("WORK/A.BAK", "aa");
    tree.writeFile("WORK/B.BAK", "bbb");

    EXPECT_EQ(answered({"*.BAK", "/NOT"}, "n"), "\r\nOk to erase files ? N" + totalsLine(0, "erased.", "0"));
    EXPECT_TRUE(tree.exists("WORK/A.BAK"));

    EXPECT_EQ(answered({"*.BAK", "/NOT"}, "y"), "\r\nOk to erase files ? Y" + totalsLine(2, "erased.", "5"));
    EXPECT_FALSE(tree.exists("WORK/A.BAK"));
    EXPECT_FALSE(tree.exists("WORK/B.BAK"));
}

// The spec names C:\TMP while the run starts in WORK, so the folder to be removed is not the
// current directory.
TEST_F(InteractiveRun, RemovalLinesAfterQuestions) {
    tree.writeFile("TMP/A.TXT", "a");
    tree.writeFile("TMP/B.TXT", "b");

    // One file kept: the folder stays.
    std::string kept = answered({"C:\\TMP\\*.*", "/RMD"}, "yn");
    EXPECT_EQ(kept, "\r\n" + question("C:\\TMP\\A.TXT", 'Y') + "\r\n" + clearedResultLine("C:\\TMP\\A.TXT", "erased.") +
                        question("C:\\TMP\\B.TXT", 'N') + "\r\n" + resultLine("C:\\TMP\\", "directory not empty.") +
                        totalsLine(1, "erased.", "1"));
    EXPECT_TRUE(tree.exists("TMP/B.TXT"));

    // Type off: the directory line continues the global question's line.
    std::string removed = answered({"C:\\TMP\\*.*", "/RMD", "NOT"}, "y");
    // The answer ends at column 21 and the quoted folder name takes 9 more, so 4 blanks bring the
    // status to column 35. resultLine would pad as if the name began at column 1, hence the
    // literal.
    EXPECT_EQ(removed,
              "\r\nOk to erase files ? Y`C:\\TMP\\'    directory removed.\r\n" + totalsLine(1, "erased.", "1"));
    EXPECT_FALSE(tree.exists("TMP"));
}

// The single quotes around *.BAK in the shell command keep the shell from expanding it, so the
// program does its own matching. Unlike the stream runs, a key is sent only after its question has
// appeared.
TEST_F(InteractiveRun, TypicalRunOnARealTerminalScreen) {
    if (!qn::test::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    tree.writeFile("WORK/A.BAK", 100, 'a');
    tree.writeFile("WORK/B.BAK", 40000, 'b');

    // The shell keeps the pane alive after the run, so the screen and the
    // status can be read before tmux marks the pane dead.
    qn::test::TmuxSession tmux(
        {"/bin/sh", "-c", std::string(QN_BINARY) + " '*.BAK' /SEC; echo \"status $?\"; exec sleep 60"},
        qn::test::driveEnv(tree.root()), 80, 25, tree / "WORK");
    ASSERT_TRUE(tmux.waitForText("A.BAK'   ?", Timeout)) << tmux.capture();
    tmux.sendText("y");
    ASSERT_TRUE(tmux.waitForText("B.BAK'   ?", Timeout)) << tmux.capture();
    tmux.sendText("Y");
    // The shell prints this word after the program has ended, so the screen no longer changes when
    // it is read.
    ASSERT_TRUE(tmux.waitForText("status ", Timeout)) << tmux.capture();

    std::vector<std::string> rows = tmux.screen();
    // Stops the test before the fixed row numbers below could index past the end.
    ASSERT_GE(rows.size(), 6u);
    // The quoted name takes 15 columns, and 15 + 19 = 34.
    const std::string pad(19, ' ');  // status from column 35
    EXPECT_EQ(rows[0], "");
    // The two result rows are adjacent: on a screen each result takes the place of its question,
    // while a stream keeps both.
    EXPECT_EQ(rows[1], "`C:\\WORK\\A.BAK'" + pad + "secured/erased.");
    EXPECT_EQ(rows[2], "`C:\\WORK\\B.BAK'" + pad + "secured/erased.");
    EXPECT_EQ(rows[3], "");
    EXPECT_EQ(rows[4], " 2  files secured/erased.    40100  bytes recovered.");
    EXPECT_EQ(rows[5], "status 0");
    EXPECT_FALSE(tree.exists("WORK/A.BAK"));
    EXPECT_FALSE(tree.exists("WORK/B.BAK"));
}

}  // namespace
