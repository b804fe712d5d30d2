// The run's waits for the keyboard as a user meets them: the help pauses and
// the global question, with a real terminal as the keyboard.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/HelpScreen.h"
#include "support/Deadline.h"
#include "support/PtySession.h"
#include "support/QnProcess.h"
#include "support/TestTree.h"
#include "support/TmuxSession.h"

using qn::test::PtyOptions;
using qn::test::PtySession;
using qn::test::TestTree;
using qn::test::TmuxSession;

namespace {

const std::string Pause = "continued, press a key: ";

std::string streamPage(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The banner after its clear, and the two empty lines before each page.
const std::string BannerAndGap = "\r\nQuarn  v4.40\r\n\r\n\r\n\r\n";

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Stream mode: waits until the output file holds the text `times` times.
bool waitForStream(const PtySession& pty, const std::string& text, std::size_t times, int timeoutMs) {
    const qn::test::Deadline deadline(timeoutMs);
    while (!deadline.passed()) {
        if (count(pty.streamOutput(), text) >= times) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class KeyboardRun : public ::testing::Test {
protected:
    TestTree tree;

    void SetUp() override {
        tree.makeDirectory("WORK");
        tree.writeFile("WORK/A.TXT", "alpha");
    }

    PtyOptions options(std::vector<std::string> args) const {
        PtyOptions o;
        o.args = std::move(args);
        o.env = qn::test::driveEnv(tree.root());
        o.cwd = tree / "WORK";
        return o;
    }
};

TEST_F(KeyboardRun, StreamModeWritesThePagesButThePausesWaitForTheKeyboard) {
    PtyOptions o = options({"A.TXT", "/NOQ", "HELP", "XYZ"});
    o.stdoutToPty = false;
    PtySession pty(o);

    ASSERT_TRUE(waitForStream(pty, Pause, 1, 10000)) << pty.streamOutput();
    const std::string atFirstPause = pty.streamOutput();
    pty.outputDuring(400);
    EXPECT_EQ(pty.streamOutput(), atFirstPause) << "the pause must wait for a key";

    pty.type("x");
    ASSERT_TRUE(waitForStream(pty, Pause, 2, 10000)) << pty.streamOutput();
    pty.type("\x1bOP");  // F1: a key without a character ends the pause too
    const std::optional<int> status = pty.waitExit(10000);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);

    const std::vector<std::vector<std::string>> pages = qn::helpPageLines();
    const std::string helpScreens = "\r\n" + BannerAndGap + streamPage(pages[0]) + Pause + BannerAndGap +
                                    streamPage(pages[1]) + Pause + BannerAndGap + streamPage(pages[2]);
    const std::string out = pty.streamOutput();
    // No options line and no message for the invalid word when help is on.
    EXPECT_EQ(out.substr(0, helpScreens.size()), helpScreens);
    // The file-spec is still processed, and no totals line follows.
    const std::string rest = out.substr(std::min(helpScreens.size(), out.size()));
    // In a stream the cleared line is 79 blanks, so the grave accent wraps.
    EXPECT_EQ(rest, std::string(79, ' ') + "`\r\nC:\\WORK\\A.TXT'" + std::string(20, ' ') + "erased.\r\n");
    EXPECT_EQ(out.find("Invalid Option"), std::string::npos) << out;
    EXPECT_FALSE(tree.exists("WORK/A.TXT"));
}

// An 80 x 25 screen after the banner: rows 1 to 5, then the page from row 6,
// the pause text (its trailing blank trimmed) after it, blank rows below.
std::vector<std::string> helpScreen(const std::vector<std::string>& page, bool pause) {
    std::vector<std::string> rows = {"", "Quarn  v4.40", "", "", ""};
    rows.insert(rows.end(), page.begin(), page.end());
    if (pause) rows.push_back("continued, press a key:");
    rows.resize(25);
    return rows;
}

TEST_F(KeyboardRun, HelpAloneInARealTerminalShowsOnePagePerScreen) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    // A shell around the program writes its status on the screen and keeps
    // the pane alive, so the last screen is read as the program left it.
    TmuxSession tmux({"/bin/sh", "-c", "\"$0\" \"$@\"; echo \"status $?\"; exec sleep 60", QN_BINARY, "/HELP"},
                     qn::test::driveEnv(tree.root()), 80, 25, tree / "WORK");
    const std::vector<std::vector<std::string>> pages = qn::helpPageLines();

    ASSERT_TRUE(tmux.waitForText("continued, press a key:", 10000)) << tmux.capture();
    EXPECT_EQ(tmux.screen(), helpScreen(pages[0], true));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(tmux.screen(), helpScreen(pages[0], true)) << "the pause must wait for a key";

    tmux.sendText("x");
    ASSERT_TRUE(tmux.waitForText("default options are followed", 10000)) << tmux.capture();
    ASSERT_TRUE(tmux.waitForText("continued, press a key:", 10000)) << tmux.capture();
    EXPECT_EQ(tmux.screen(), helpScreen(pages[1], true));

    tmux.sendKey("F1");
    ASSERT_TRUE(tmux.waitForText("status ", 10000)) << tmux.capture();
    // Right below page 3, where the cursor stood: no totals line, status 0.
    std::vector<std::string> expected = helpScreen(pages[2], false);
    expected[5 + pages[2].size()] = "status 0";
    EXPECT_EQ(tmux.screen(), expected);
}

struct GlobalAnswerCase {
    std::string key;
    std::string stream;  // everything after the start's empty line
    bool fileKept;
};

void PrintTo(const GlobalAnswerCase& c, std::ostream* os) { *os << "key \"" << c.key << '"'; }

class GlobalQuestion : public KeyboardRun, public ::testing::WithParamInterface<GlobalAnswerCase> {};

TEST_P(GlobalQuestion, IsAskedOnceWhenQueryIsOnAndTypeIsOff) {
    const GlobalAnswerCase& c = GetParam();
    PtyOptions o = options({"*.TXT", "/NOT"});
    o.stdoutToPty = false;
    PtySession pty(o);

    ASSERT_TRUE(waitForStream(pty, "Ok to erase files ? ", 1, 10000)) << pty.streamOutput();
    pty.type(c.key);
    const std::optional<int> status = pty.waitExit(10000);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(pty.streamOutput(), "\r\nOk to erase files ? " + c.stream);
    EXPECT_EQ(tree.exists("WORK/A.TXT"), c.fileKept);
}

INSTANTIATE_TEST_SUITE_P(Answers, GlobalQuestion,
                         ::testing::Values(
                             // The echoed answer takes no line end: the totals' own line end follows it.
                             GlobalAnswerCase{"y", "Y\r\n 1  files erased.    5  bytes recovered.\r\n", false},
                             GlobalAnswerCase{"n", "N\r\n 0  files erased.    0  bytes recovered.\r\n", true},
                             GlobalAnswerCase{"Q", "Q\r\n 0  files erased.    0  bytes recovered.\r\n", true}));

}  // namespace
