// The benchmark suite in its smoke mode, against this build's program: every
// row runs once on tiny data sets and the report comes out whole. Keeps the
// script working without running the real suite in CI.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/QnProcess.h"
#include "support/TestTree.h"

namespace fs = std::filesystem;
using qn::test::QnResult;
using qn::test::QnRun;
using qn::test::TestTree;

namespace {

constexpr int SkippedStatus = 77;  // the script's word for "hyperfine is missing"

QnResult runBench(const TestTree& tree, std::vector<std::string> extra) {
    QnRun run;
    run.program = "/bin/bash";
    run.args = {std::string(QN_SOURCE_DIR) + "/bench/run.sh",
                "--smoke",
                "--dir",
                tree.root().string(),
                "--out",
                (tree / "out").string()};
    run.args.insert(run.args.end(), extra.begin(), extra.end());
    const char* path = std::getenv("PATH");
    run.env = {{"PATH", path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin"}, {"LC_ALL", "C.UTF-8"}};
    run.timeoutSeconds = 240;
    return qn::test::runQn(run);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(BenchSmoke, RunsEveryRowAndPrintsTheReport) {
    TestTree tree;
    const QnResult result = runBench(tree, {"--qn", QN_BINARY});
    if (result.status == SkippedStatus) GTEST_SKIP() << "hyperfine is not installed";
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.status, 0) << result.err;

    EXPECT_TRUE(contains(result.out, "| data set | row | median | ± stddev | per file | peak RSS | qn / peer |"))
        << result.out;
    // Each qn and floor row of each data set has a median in the table.
    const std::vector<std::pair<std::string, std::vector<std::string>>> rows = {
        {"1 file of 1 MiB, SECure", {"qn SEC", "floor --secure"}},
        {"1 file of 1 MiB, SECure, cold", {"qn SEC", "floor --secure"}},
        {"20 files of 4 KiB, SECure",
         {"qn SEC", "qn SEC VER", "floor --secure", "floor --secure --verify", "batched floor"}},
        {"20 files of 4 KiB, SECure, cold", {"qn SEC", "floor --secure", "batched floor"}},
        {"20 files of 64 KiB, SECure", {"qn SEC", "floor --secure", "batched floor"}},
        {"20 files of 64 KiB, SECure, cold", {"qn SEC", "floor --secure", "batched floor"}},
        {"600 empty files", {"qn", "floor"}},
        {"20 empty files", {"qn", "qn VER", "floor", "floor --verify", "find -delete", "rm -rf"}},
        {"200 empty files", {"qn", "qn VER", "qn NOT >file", "qn >file (result lines)", "floor"}},
    };
    for (const auto& [title, labels] : rows) {
        for (const std::string& label : labels) {
            EXPECT_TRUE(contains(result.out, "| " + title + " | " + label + " | ")) << title << ": " << label;
        }
    }
    for (const char* target :
         {"| 10,000 x 4 KiB SECure: qn / floor | ", "| 100,000 empty: qn / floor | ",
          "| time per file, 100,000 / 10,000 empty | ", "| result lines to a file / NOType to a file | ",
          "| 10,000 x 64 KiB SECure, cold: qn / floor | ", "| time per file, 300,000 / 10,000 empty | ",
          "| peak memory of qn, up to 600 files | "}) {
        EXPECT_TRUE(contains(result.out, target)) << target;
    }
    EXPECT_FALSE(contains(result.out, "| n/a |")) << "a qn or floor row is missing from a ratio";
    // At least one line per erased file of the 200.
    std::smatch written;
    ASSERT_TRUE(std::regex_search(result.out, written, std::regex("The result-line row wrote ([0-9]+) lines")));
    EXPECT_GE(std::stoi(written[1].str()), 200);

    EXPECT_EQ(qn::test::readWholeFile(tree / "out" / "results.md"), result.out);
    for (const char* group : {"big", "big_cold", "data", "data_cold", "data64", "data64_cold", "empty_small",
                              "empty_large", "empty_huge"}) {
        EXPECT_TRUE(fs::exists(tree / "out" / (std::string(group) + ".json"))) << group;
        EXPECT_TRUE(fs::exists(tree / "out" / (std::string(group) + ".md"))) << group;
    }
    // The data sets' folder is gone; only the exports stay.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(tree.root())) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"out"});
}

// A program that leaves the files in place must not come out as fast.
TEST(BenchSmoke, FailsWhenTheMeasuredProgramErasesNothing) {
    TestTree tree;
    const QnResult result = runBench(tree, {"--no-big", "--qn", "/bin/true"});
    if (result.status == SkippedStatus) GTEST_SKIP() << "hyperfine is not installed";
    ASSERT_FALSE(result.timedOut);
    EXPECT_NE(result.status, 0);
    EXPECT_TRUE(contains(result.err, "the timed command left 20 of 20 files")) << result.err;
    EXPECT_FALSE(fs::exists(tree / "out" / "results.md"));
}
