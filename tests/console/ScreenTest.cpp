// Screen mode on a real terminal: the console driver in a tmux pane of 80 by
// 25, its screen compared row by row with what the console must show.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TmuxSession.h"

namespace qn::test {
namespace {

constexpr int Timeout = 10000;

// The name fills the question up to column 79, so the echo lands in column 80.
const std::string name = "C:\\WORK\\" + std::string(47, 'N');
const std::string question = "Ok to erase file '" + name + "'   ? ";

std::vector<std::string> screenOf(std::vector<std::string> rows) {
    rows.resize(25);
    return rows;
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// Runs the steps, answers the question with y if there is one, and returns
// the screen the driver shows once it printed END and waits for a key.
std::vector<std::string> screenAfter(std::vector<std::string> steps) {
    steps.push_back("print:END");
    steps.push_back("key");
    std::vector<std::string> command{QN_CONSOLE_DRIVER};
    command.insert(command.end(), steps.begin(), steps.end());
    TmuxSession tmux(command);
    for (const std::string& step : steps) {
        if (step != "answer") continue;
        EXPECT_TRUE(tmux.waitForText("   ?", Timeout)) << tmux.capture();
        tmux.sendText("y");
    }
    EXPECT_TRUE(tmux.waitForText("END", Timeout)) << tmux.capture();
    std::vector<std::string> rows = tmux.screen();
    tmux.sendKey("F1");
    EXPECT_EQ(tmux.waitExit(Timeout), 0) << tmux.capture();
    return rows;
}

class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(question.size(), 79u);
    }
};

TEST_F(Screen, ClearLineAfterAQuestionFillingTheLastColumnUsesTheRowBelow) {
    // Eight rows of text, then the question from the top: the row below it
    // already holds text, which clearLine must blank.
    auto rows = screenAfter(
        {"lines:8", "print:\\x0b", "print:" + question, "answer", "clearline", "result:" + name + "|erased."});
    EXPECT_EQ(rows, screenOf({
                        question + "Y",
                        "`" + name + "'",
                        blanks(34) + "erased.",
                        "ENDe 4",
                        "line 5",
                        "line 6",
                        "line 7",
                        "line 8",
                    }));
}

TEST_F(Screen, ClearLineOnTheLastRowBlanksTheQuestionItself) {
    std::vector<std::string> expected;
    for (int i = 3; i <= 24; ++i) expected.push_back("line " + std::to_string(i));
    expected.push_back("`" + name + "'" + blanks(22) + "Y");  // column 80 keeps its character
    expected.push_back(blanks(34) + "erased.");
    expected.push_back("END");
    auto rows = screenAfter({"lines:24", "print:" + question, "answer", "clearline", "result:" + name + "|erased."});
    EXPECT_EQ(rows, expected);
}

TEST_F(Screen, ALineOfExactlyEightyColumnsTakesOneRow) {
    // From column 75 six characters fit; the next item starts a new row.
    auto rows = screenAfter(
        {"line:" + std::string(80, 'x'), "line:next", "print:" + std::string(74, 'a'), "print:bbbbbb", "print:c"});
    EXPECT_EQ(rows, screenOf({std::string(80, 'x'), "next", std::string(74, 'a') + "bbbbbb", "cEND"}));
}

TEST_F(Screen, TheBellTakesNoColumn) {
    auto rows = screenAfter({"print:ab", "beep", "line:cd\\aef", "result:C:\\A.TXT|\\aerased.", "tab:35"});
    EXPECT_EQ(rows, screenOf({"abcdef", "`C:\\A.TXT'" + blanks(24) + "erased.", blanks(34) + "END"}));
}

TEST_F(Screen, ResultLinesOfLongNamesAndTabs) {
    const std::string name32 = "C:\\" + std::string(29, 'X');
    const std::string name33 = name32 + "Y";
    auto rows = screenAfter({"result:" + name32 + "|erased.", "result:" + name33 + "|erased.", "line:a\\tb\\tc"});
    EXPECT_EQ(rows, screenOf({"`" + name32 + "'erased.", "`" + name33 + "'", blanks(34) + "erased.",
                              "a       b       c", "END"}));
}

TEST_F(Screen, ControlBytesInANameShowAsSymbols) {
    auto rows = screenAfter({"line:x\\e[2Jy\\x01z\\xe9 caf\\xc3\\xa9"});
    EXPECT_EQ(rows, screenOf({"x←[2Jy☺zΘ café", "END"}));
}

TEST_F(Screen, WideAndCombiningCharactersTakeTheColumnsTheTerminalGivesThem) {
    const std::string wide = "C:\\\u65e5\u672c.BAK";
    const std::string combining = "C:\\Re\u0301sume\u0301.BAK";  // the driver reads a backslash before r as an escape
    // The wide character after 79 columns goes to the next row, as the terminal puts it.
    auto rows = screenAfter({"result:" + wide + "|erased.", "result:" + combining + "|erased.",
                             "print:" + std::string(79, 'x') + "\u65e5x", "tab:6"});
    EXPECT_EQ(rows, screenOf({"`" + wide + "'" + blanks(21) + "erased.", "`" + combining + "'" + blanks(19) + "erased.",
                              std::string(79, 'x'), "\u65e5x  END"}));
}

}  // namespace
}  // namespace qn::test
