// A terminal window that is narrowed while a question waits: the result
// lines from then on are laid out for the new width, on a real terminal (a
// tmux pane of a private server).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/QnProcess.h"
#include "support/TestTree.h"
#include "support/TmuxSession.h"

namespace {

constexpr int Timeout = 10000;

TEST(TerminalResize, ResultLinesFollowAWindowNarrowedDuringAQuestion) {
    if (!qn::test::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    qn::test::TestTree tree;
    for (const char* name : {"WORK/A.BAK", "WORK/B.BAK", "WORK/C.BAK"}) tree.writeFile(name, "x");

    qn::test::TmuxSession tmux(
        {"/bin/sh", "-c", std::string(QN_BINARY) + " '*.BAK'; echo \"status $?\"; exec sleep 60"},
        qn::test::driveEnv(tree.root()), 80, 25, tree / "WORK");
    ASSERT_TRUE(tmux.waitForText("A.BAK'   ?", Timeout)) << tmux.capture();
    // Cleared with 79 blanks, a 60-column row would wrap and push every
    // result line one row down, leaving a blank row above it.
    ASSERT_TRUE(tmux.resize(60, 25, Timeout));
    tmux.sendText("y");
    ASSERT_TRUE(tmux.waitForText("B.BAK'   ?", Timeout)) << tmux.capture();
    tmux.sendText("y");
    ASSERT_TRUE(tmux.waitForText("C.BAK'   ?", Timeout)) << tmux.capture();
    tmux.sendText("y");
    ASSERT_TRUE(tmux.waitForText("status ", Timeout)) << tmux.capture();

    std::vector<std::string> rows = tmux.screen();
    rows.resize(7);
    const std::string pad(19, ' ');  // status from column 35
    EXPECT_EQ(rows,
              (std::vector<std::string>{"", "`C:\\WORK\\A.BAK'" + pad + "erased.",
                                        "`C:\\WORK\\B.BAK'" + pad + "erased.", "`C:\\WORK\\C.BAK'" + pad + "erased.",
                                        "", " 3  files erased.    3  bytes recovered.", "status 0"}))
        << tmux.capture();
    EXPECT_FALSE(tree.exists("WORK/A.BAK") || tree.exists("WORK/B.BAK") || tree.exists("WORK/C.BAK"));
}

}  // namespace
