// Arguments that hold blanks, through the built program in stream mode: one
// that a blank would split into several file-specs before the separator is
// refused like an invalid option; blanks anywhere else change nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "erase/ExpectedOutput.h"
#include "support/ProgramFixture.h"
#include "support/PtySession.h"
#include "support/QnProcess.h"
#include "support/TestTree.h"

using qn::test::clearedResultLine;
using qn::test::QnResult;
using qn::test::resultLine;

namespace {

struct BlankCase {
    const char* what;
    std::vector<std::string> args;
    const char* qnValue;      // nullptr: QN unset
    std::string optionsLine;  // refused: the options line; accepted: empty
    std::string output;       // refused: the messages; accepted: all after the run's empty line
};

class ArgumentBlanks : public qn::test::ProgramFixture {
protected:
    void SetUp() override {
        for (const char* name : {"old", "notes.bak", "old notes.bak", "old\tnotes.bak"}) {
            tree.writeFile(std::string("WORK/") + name, name);
        }
    }
};

TEST_F(ArgumentBlanks, SplittingBlanksAreRefusedAndOthersKeepWorking) {
    const std::string noErase = "erased.(NOERASE)";
    const std::string totalsNone = qn::test::totalsLine(0, noErase, "0");
    const std::string defaults = "QUEry  TYPe  NOSecure  NOVerify  ERAse  ";
    // A tab moves the stream to the next tab stop, so the padding is shorter.
    const std::string tabbedLine =
        std::string(79, ' ') + "`\r\nC:\\WORK\\old\tnotes.bak'" + std::string(8, ' ') + noErase + "\r\n";
    const std::vector<BlankCase> cases{
        {"a blank inside a file name",
         {"old notes.bak"},
         nullptr,
         defaults,
         "Blank in file-spec: old notes.bak (write old?notes.bak: ? matches the blank)\r\n"},
        {"a blank inside a folder name, beside a plain name and a bad option",
         {"old", "my docs\\*.bak", "/XYZ"},
         nullptr,
         defaults,
         // Both messages together do not fit the bell's line, so they start a new one.
         "\r\nBlank in file-spec: my docs\\*.bak (a folder with a blank: run QN inside it)\r\n"
         "Invalid Option: XYZ\r\n"},
        {"a blank before the separator within the argument",
         {"a b(noq"},
         nullptr,
         "NOQuery  TYPe  NOSecure  NOVerify  ERAse  ",
         "Blank in file-spec: a b(noq (write a?b(noq: ? matches the blank)\r\n"},
        {"a tab and a blank: still split at the blank",
         {"old\t notes.bak"},
         nullptr,
         defaults,
         "Blank in file-spec: old\t notes.bak (write old\t?notes.bak: ? matches the blank)\r\n"},
        {"the same names as separate arguments",
         {"old", "notes.bak", "/NOE"},
         nullptr,
         "",
         clearedResultLine("C:\\WORK\\old", noErase) + clearedResultLine("C:\\WORK\\notes.bak", noErase) +
             qn::test::totalsLine(2, noErase, "0")},
        {"the blank written as ?, which matches a tab too",
         {"old?notes.bak", "/NOQ", "NOE"},
         nullptr,
         "",
         tabbedLine + clearedResultLine("C:\\WORK\\old notes.bak", noErase) + qn::test::totalsLine(2, noErase, "0")},
        {"one argument holding the whole line",
         {"*.BAK /NOQ NOE"},
         nullptr,
         "",
         clearedResultLine("C:\\WORK\\notes.bak", noErase) + tabbedLine +
             clearedResultLine("C:\\WORK\\old notes.bak", noErase) + qn::test::totalsLine(3, noErase, "0")},
        {"blanks after the separator in an argument of their own",
         {"old", "/NOQ", "NOE SEC"},
         nullptr,
         "",
         clearedResultLine("C:\\WORK\\old", "secured/erased.(NOERASE)") +
             qn::test::totalsLine(1, "secured/erased.(NOERASE)", "0")},
        {"blanks around a name split nothing",
         {" old ", "/NOE"},
         nullptr,
         "",
         clearedResultLine("C:\\WORK\\old", noErase) + qn::test::totalsLine(1, noErase, "0")},
        {"blanks in QN",
         {"notes.bak"},
         " NOQ  NOE ",
         "",
         clearedResultLine("C:\\WORK\\notes.bak", noErase) + qn::test::totalsLine(1, noErase, "0")},
        // A tab breaks no word: it stays inside the one file-spec, whose
        // name then holds it (the stream moves to the next tab stop).
        {"a tab inside a name",
         {"old\tnotes.bak", "/NOE"},
         nullptr,
         "",
         tabbedLine + qn::test::totalsLine(1, noErase, "0")},
        {"a tab before a name is skipped",
         {"\tnotes.bak", "/NOE"},
         nullptr,
         "",
         clearedResultLine("C:\\WORK\\notes.bak", noErase) + qn::test::totalsLine(1, noErase, "0")},
    };
    const std::string before = qn::test::treeFingerprint(tree.root());
    for (const BlankCase& c : cases) {
        SCOPED_TRACE(c.what);
        env.erase("QN");
        if (c.qnValue != nullptr) env["QN"] = c.qnValue;

        const QnResult result = runIn("WORK", c.args);

        if (c.optionsLine.empty()) {
            EXPECT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_EQ(result.out, "\r\n" + c.output);
        } else {
            EXPECT_EQ(result.status, 1) << result.out << result.err;
            EXPECT_EQ(result.out, "\r\n\r\nQuarn  v4.40\r\n\r\n\r\nOptions being used are:  " + c.optionsLine +
                                      "\r\n\r\n\x07" + c.output + "\r\n");
        }
        // Accepted rows run with NOErase: no row may change a byte.
        EXPECT_EQ(qn::test::treeFingerprint(tree.root()), before);
    }
}

// Help lets the file-specs of its line run; the pieces of a split argument
// never run.
TEST_F(ArgumentBlanks, HelpStillRefusesASplitArgument) {
    const std::string before = qn::test::treeFingerprint(tree.root());
    qn::test::PtyOptions options;
    options.args = {"old notes.bak", "/HELP"};
    options.env = qn::test::driveEnv(tree.root());
    options.cwd = tree / "WORK";
    options.stdoutToPty = false;  // the pauses read keys from the terminal
    qn::test::PtySession pty(options);
    // One key at each of the two pauses, once it shows.
    const std::string pause = "continued, press a key: ";
    for (std::size_t seen = 1; seen <= 2; ++seen) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto pausesShown = [&] {
            const std::string out = pty.streamOutput();
            std::size_t count = 0;
            for (std::size_t at = out.find(pause); at != std::string::npos; at = out.find(pause, at + 1)) ++count;
            return count;
        };
        while (pausesShown() < seen && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(pausesShown(), seen) << pty.streamOutput();
        pty.type("x");
    }
    const std::optional<int> status = pty.waitExit(10000);

    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1) << pty.streamOutput();
    const std::string message =
        "\x07"
        "Blank in file-spec: old notes.bak (write old?notes.bak: ? matches the blank)\r\n\r\n";
    const std::string out = pty.streamOutput();
    ASSERT_GE(out.size(), message.size());
    EXPECT_EQ(out.substr(out.size() - message.size()), message) << out;
    EXPECT_EQ(qn::test::treeFingerprint(tree.root()), before);
}

}  // namespace
