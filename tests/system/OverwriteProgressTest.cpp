// The progress of a long SECure overwrite on a real terminal: it appears on
// the question's row and changes while the file is written, and the screen
// after the run is the one a run without progress leaves. In stream mode the
// output holds no progress at all.
//
// The file is sparse, so it costs no disk space until QN writes it; at the
// size below its overwrite takes a few seconds on a disk.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/QnProcess.h"
#include "support/TestTree.h"
#include "support/TmuxSession.h"

namespace fs = std::filesystem;

namespace {

using qn::test::TestTree;
using qn::test::TmuxSession;
using Clock = std::chrono::steady_clock;

constexpr std::uintmax_t BigSize = std::uintmax_t{3} << 30;
constexpr int TimeoutMs = 180000;
constexpr int QuestionTimeoutMs = 20000;
// Progress shows after about a second; a shorter overwrite proves nothing.
constexpr auto LongEnough = std::chrono::milliseconds(1500);

void makeBigFile(const TestTree& c) {
    c.makeDirectory("W");
    { std::ofstream create(c / "W/BIG.DAT"); }
    fs::resize_file(c / "W/BIG.DAT", BigSize);
}

struct Watched {
    std::vector<std::string> finalRows;  // the pane after the run, with the shell's status line
    std::set<std::string> progressTexts;
    Clock::duration overwrite{};  // from the answer to the end of the run
};

// Runs QN in a tmux pane, answers y at `question`, and collects what the
// question's row shows after the echo until the run ends.
Watched watchRun(const std::vector<std::string>& args, const std::string& question) {
    TestTree c;
    makeBigFile(c);
    std::string command = std::string(QN_BINARY);
    for (const std::string& arg : args) command += " '" + arg + "'";
    TmuxSession tmux({"/bin/sh", "-c", command + "; echo \"status $?\"; exec sleep 120"}, qn::test::driveEnv(c.root()),
                     80, 25, c / "W");
    Watched watched;
    // The pane's rows come without their trailing blanks.
    const std::string shownQuestion = question.substr(0, question.find_last_not_of(' ') + 1);
    if (!tmux.waitForText(shownQuestion, QuestionTimeoutMs)) {
        ADD_FAILURE() << "no question\n" << tmux.capture();
        return {};
    }
    tmux.sendText("y");
    const Clock::time_point answered = Clock::now();
    const std::string answeredRow = question + "Y";
    for (;;) {
        const std::vector<std::string> rows = tmux.screen();
        bool ended = false;
        for (const std::string& row : rows) {
            if (row.rfind("status ", 0) == 0) ended = true;
            if (row.size() > answeredRow.size() && row.rfind(answeredRow, 0) == 0)
                watched.progressTexts.insert(row.substr(answeredRow.size()));
        }
        if (ended) {
            watched.overwrite = Clock::now() - answered;
            watched.finalRows = rows;
            break;
        }
        if (Clock::now() - answered > std::chrono::milliseconds(TimeoutMs)) {
            ADD_FAILURE() << "the run did not end\n" << tmux.capture();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    EXPECT_FALSE(fs::exists(c / "W/BIG.DAT"));
    return watched;
}

std::vector<std::string> withStatusWord(std::vector<std::string> rows, const std::string& from, const std::string& to) {
    for (std::string& row : rows) {
        for (std::size_t at; (at = row.find(from)) != std::string::npos;) row.replace(at, from.size(), to);
    }
    return rows;
}

struct ProgressCase {
    std::string name;
    std::vector<std::string> args;  // SECure; the run to compare with has NOSecure
    std::string question;
};

void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }

std::string caseLabel(const ::testing::TestParamInfo<ProgressCase>& param) {
    return param.index == 0 ? "Type" : "NoType";
}

class OverwriteProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(OverwriteProgress, ShowsOnTheQuestionsRowChangesAndLeavesTheScreenAsWithout) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    const ProgressCase& c = GetParam();
    std::vector<std::string> secure = c.args;
    secure.push_back("SEC");
    std::vector<std::string> plain = c.args;
    plain.push_back("NOS");

    const Watched withProgress = watchRun(secure, c.question);
    ASSERT_GT(withProgress.overwrite, LongEnough) << "the overwrite was too quick to show progress";
    std::cout << c.name << ": overwrite of " << BigSize << " bytes took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(withProgress.overwrite).count() << " ms, "
              << withProgress.progressTexts.size() << " progress texts seen:";
    for (const std::string& text : withProgress.progressTexts) std::cout << " '" << text << "'";
    std::cout << "\n";

    // " 37%  1.2 of 3.2 GB": right after the echo, redrawn in place; the
    // last one stays while the device takes the data.
    const std::regex progress(R"( (\d|[1-9]\d|100)% +\d\.\d of 3\.2 GB)");
    EXPECT_GE(withProgress.progressTexts.size(), 2u) << "the progress never changed";
    EXPECT_EQ(withProgress.progressTexts.count(" 100% 3.2 of 3.2 GB"), 1u);
    for (const std::string& text : withProgress.progressTexts)
        EXPECT_TRUE(std::regex_match(text, progress)) << "'" << text << "'";

    const Watched without = watchRun(plain, c.question);
    EXPECT_TRUE(without.progressTexts.empty());
    EXPECT_EQ(withStatusWord(withProgress.finalRows, "secured/erased.", "erased."), without.finalRows);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, OverwriteProgress,
    ::testing::Values(
        ProgressCase{"TYPe, the question for the file", {"*.DAT", "/"}, "Ok to erase file 'C:\\W\\BIG.DAT'   ? "},
        ProgressCase{"NOType, the question for the run", {"*.DAT", "/NOT"}, "Ok to erase files ? "}),
    caseLabel);

// Stream mode: exactly the bytes of a run without progress.
TEST(OverwriteProgressStream, TheStreamHoldsNoProgressBytes) {
    TestTree c;
    makeBigFile(c);
    qn::test::QnRun run;
    run.args = {"BIG.DAT", "/SEC"};
    run.env = qn::test::driveEnv(c.root());
    run.cwd = c / "W";
    run.timeoutSeconds = TimeoutMs / 1000;
    const Clock::time_point start = Clock::now();
    const qn::test::QnResult r = qn::test::runQn(run);
    const Clock::duration took = Clock::now() - start;
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_GT(took, LongEnough) << "the overwrite was too quick to have shown progress";

    const std::string expected =
        "\r\n" + std::string(79, ' ') + "`\r\nC:\\W\\BIG.DAT'" + std::string(21, ' ') +
        "secured/erased.\r\n\r\n 1  files secured/erased.    3.221225E+09  bytes recovered.\r\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(c / "W/BIG.DAT"));
}

}  // namespace
