// Every way a run can end, run for real, against one table of exit statuses;
// and the README, the manual page and "qn --help" list exactly the statuses
// that the table holds.

#include <gtest/gtest.h>

#include <signal.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/HelpAndVersion.h"
#include "support/PtySession.h"
#include "support/QnProcess.h"
#include "support/TestTree.h"

namespace fs = std::filesystem;

namespace {

using qn::test::PtyOptions;
using qn::test::PtySession;
using qn::test::QnResult;
using qn::test::QnRun;
using qn::test::TestTree;

constexpr int TimeoutMs = 20000;

// How the run is met: no terminal at all, or a terminal on which the test
// waits for a text and then types keys or sends a signal.
struct AtTerminal {
    std::string waitFor;  // empty: no terminal
    std::string keys;
    int signal = 0;
};

enum class Prepare { Nothing, ReadOnlyFile, OtherFolderAsDriveC, HardLinkedFile };

struct Ending {
    std::string name;
    int status;
    std::vector<std::string> args;
    std::map<std::string, std::string> env = {};
    Prepare prepare = Prepare::Nothing;
    AtTerminal terminal = {};
    std::string program = QN_BINARY;
};

std::vector<std::string> manyFileSpecs(int count) {
    std::vector<std::string> args(static_cast<std::size_t>(count), "X");
    args.push_back("/NOQ");
    return args;
}

const std::vector<Ending>& endings() {
    static const std::vector<Ending> table = {
        {"a file erased", 0, {"A.BAK"}},
        {"no matches found.", 0, {"*.ZZZ", "/NOQ"}},
        {"the answer Q", 0, {"*.BAK"}, {}, Prepare::Nothing, {"? ", "q"}},
        {"the answer N to the one question for the run",
         0,
         {"*.BAK", "/NOT"},
         {},
         Prepare::Nothing,
         {"Ok to erase files ? ", "n"}},
        {"the help pages", 0, {"/HELP"}, {}, Prepare::Nothing, {"continued, press a key: ", "xx"}},
        {"--help", 0, {"--help"}},
        {"--version", 0, {"--version"}},
        {"an invalid option", 1, {"A.BAK", "/FOO"}},
        {"no file-spec", 1, {"/NOQ"}},
        {"more than twenty file-specs", 1, manyFileSpecs(21)},
        {"a file still there after VERify", 1, {"A.BAK", "/NOE", "VER"}},
        {"a file SECure could not secure", 1, {"A.BAK", "/SEC"}, {}, Prepare::HardLinkedFile},
        {"--help not written",
         1,
         {"-c", "exec \"$0\" --help >/dev/full", QN_BINARY},
         {},
         Prepare::Nothing,
         {},
         "/bin/bash"},
        {"a read-only file", 255, {"A.BAK"}, {}, Prepare::ReadOnlyFile},
        {"a question and no terminal", 255, {"*.BAK"}},
        {"an unusable drive mapping", 255, {"A.BAK"}, {{"QN_DRIVE_D", "relative/path"}}},
        {"a working directory on no drive", 255, {"A.BAK"}, {}, Prepare::OtherFolderAsDriveC},
        {"SIGTERM at a question", 128 + SIGTERM, {"*.BAK"}, {}, Prepare::Nothing, {"? ", "", SIGTERM}},
        {"SIGHUP at a question", 128 + SIGHUP, {"*.BAK"}, {}, Prepare::Nothing, {"? ", "", SIGHUP}},
    };
    return table;
}

// Runs one ending in a fresh drive C: holding W\A.BAK and W\B.BAK, from W.
// Gives the status, or nothing when the run did not end in time.
std::optional<int> runEnding(const Ending& e, std::string& output) {
    TestTree c;
    c.writeFile("W/A.BAK", "aaaa");
    c.writeFile("W/B.BAK", "bbbb");
    c.makeDirectory("OTHER");
    std::map<std::string, std::string> env = qn::test::driveEnv(c.root());
    switch (e.prepare) {
    case Prepare::Nothing:
        break;
    case Prepare::ReadOnlyFile:
        fs::permissions(c / "W/A.BAK", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        break;
    case Prepare::OtherFolderAsDriveC:
        env["QN_DRIVE_C"] = (c / "OTHER").string();
        break;
    case Prepare::HardLinkedFile:
        fs::create_hard_link(c / "W/A.BAK", c / "A-LINK.BAK");
        break;
    }
    env.insert(e.env.begin(), e.env.end());

    if (e.terminal.waitFor.empty()) {
        QnRun run;
        run.program = e.program;
        run.args = e.args;
        run.env = env;
        run.cwd = c / "W";
        run.timeoutSeconds = TimeoutMs / 1000;
        const QnResult r = qn::test::runQn(run);
        output = r.out + r.err;
        if (r.timedOut) return std::nullopt;
        return r.status;
    }
    PtyOptions options;
    options.program = e.program;
    options.args = e.args;
    options.env = env;
    options.cwd = c / "W";
    PtySession pty(options);
    const bool shown = pty.waitForOutput(e.terminal.waitFor, TimeoutMs);
    if (shown && !e.terminal.keys.empty()) pty.type(e.terminal.keys);
    if (shown && e.terminal.signal != 0) pty.sendSignal(e.terminal.signal);
    const std::optional<int> status = pty.waitExit(TimeoutMs);
    output = pty.output();
    EXPECT_TRUE(shown) << "never showed \"" << e.terminal.waitFor << "\"";
    return status;
}

TEST(ExitStatus, EveryWayARunEndsGivesTheStatusOfTheTable) {
    for (const Ending& e : endings()) {
        std::string output;
        const std::optional<int> status = runEnding(e, output);
        ASSERT_TRUE(status.has_value()) << e.name << ": did not end\n" << output;
        EXPECT_EQ(*status, e.status) << e.name << "\n" << output;
    }
}

// ---- what the documents say -----------------------------------------------

std::set<int> tableStatuses() {
    std::set<int> statuses;
    for (const Ending& e : endings()) statuses.insert(e.status);
    return statuses;
}

// The words of a text that are whole numbers ("255", "143," and "0;" count).
std::set<int> numbersIn(const std::string& text) {
    std::set<int> numbers;
    std::stringstream words(text);
    for (std::string word; words >> word;) {
        while (!word.empty() && std::ispunct(static_cast<unsigned char>(word.back())) != 0) word.pop_back();
        if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos) numbers.insert(std::stoi(word));
    }
    return numbers;
}

// The first cells of the table under the README's "## Exit status".
std::set<int> readmeStatuses() {
    const std::string readme = qn::test::readWholeFile(fs::path(QN_SOURCE_DIR) / "README.md");
    const std::size_t start = readme.find("\n## Exit status\n");
    EXPECT_NE(start, std::string::npos);
    std::stringstream lines(readme.substr(start + 1, readme.find("\n## ", start + 1) - start));
    std::set<int> statuses;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("| ", 0) != 0) continue;
        const std::set<int> cell = numbersIn(line.substr(1, line.find('|', 1) - 1));
        statuses.insert(cell.begin(), cell.end());
    }
    return statuses;
}

// The tags (".TP" and the line after it) of the manual page's EXIT STATUS.
std::set<int> manPageStatuses() {
    const std::string page = qn::test::readWholeFile(fs::path(QN_SOURCE_DIR) / "docs/qn.1");
    const std::size_t start = page.find("\n.SH EXIT STATUS\n");
    EXPECT_NE(start, std::string::npos);
    std::stringstream lines(page.substr(start + 1, page.find("\n.SH ", start + 1) - start));
    std::set<int> statuses;
    bool tagNext = false;
    for (std::string line; std::getline(lines, line);) {
        if (tagNext) {
            const std::set<int> tag = numbersIn(line);
            statuses.insert(tag.begin(), tag.end());
        }
        tagNext = line == ".TP";
    }
    return statuses;
}

// The "Exit:" lines at the end of "qn --help", up to the empty line.
std::set<int> helpStatuses() {
    const std::string help = qn::conventionText("--help").value_or("");
    const std::size_t start = help.find("Exit:");
    EXPECT_NE(start, std::string::npos);
    return numbersIn(help.substr(start, help.find("\n\n", start) - start));
}

TEST(ExitStatus, TheDocumentsListTheStatusesOfTheTable) {
    const std::set<int> expected = tableStatuses();
    EXPECT_EQ(readmeStatuses(), expected) << "README.md, ## Exit status";
    EXPECT_EQ(manPageStatuses(), expected) << "docs/qn.1, EXIT STATUS";
    EXPECT_EQ(helpStatuses(), expected) << "qn --help";
}

}  // namespace
