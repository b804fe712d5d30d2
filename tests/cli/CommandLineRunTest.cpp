// The command line as a user meets it: the built program in stream mode
// (standard output captured, no terminal), drive C: mapped to a test folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ProgramFixture.h"
#include "support/QnProcess.h"
#include "support/TestTree.h"

using qn::test::QnResult;
using qn::test::TestTree;

namespace {

// Stream mode writes every line end as CR LF.
const std::string Banner = "\r\nQuarn  v4.40\r\n\r\n";
// In the expected output the bell stands after the header, if there is one, and before the first
// message. It sounds once per run, however many messages follow.
const std::string Bell = "\x07";

// SetUp runs anew for each test, so a run that erases files cannot affect the next one. The two
// files differ in extension, so *.TXT matches A.TXT alone.
class CommandLineRun : public qn::test::ProgramFixture {
protected:
    void SetUp() override {
        timeoutSeconds = 20;
        tree.makeDirectory("WORK");
        tree.writeFile("WORK/A.TXT", "alpha");
        tree.writeFile("WORK/B.BAK", "beta");
    }

    // QN is removed first, so a value left in env cannot reach a run that is meant to have none.
    // setQn is separate from the text because an empty QN and an unset QN are different
    // environments.
    QnResult qn(std::vector<std::string> args, const std::string& qnValue = "", bool setQn = false) {
        env.erase("QN");
        if (setQn) env["QN"] = qnValue;
        return runIn("WORK", std::move(args));
    }
};

TEST_F(CommandLineRun, NoArgumentsRingsTheBellAndEndsWithStatusOne) {
    // Taken before the run, so that the comparison at the end can show the tree was left as it
    // stood.
    const std::string before = qn::test::treeFingerprint(tree.root());
    const QnResult result = qn({});

    EXPECT_EQ(result.status, 1) << result.err;
    // The empty line of the start, no banner, the bell, the message, one empty line.
    EXPECT_EQ(result.out, "\r\n" + Bell + "No filenames specified to erase.\r\n\r\n");
    EXPECT_EQ(qn::test::treeFingerprint(tree.root()), before);
}

struct RejectedCase {
    const char* what;
    std::vector<std::string> args;
    const char* qnValue;      // nullptr: QN unset
    std::string optionsLine;  // empty: no header expected
    std::string messages;     // each ended by a line end
};

// GoogleTest finds PrintTo through the parameter's type and uses it when it prints the case, so a
// failure shows the description and not the raw bytes of the struct.
void PrintTo(const RejectedCase& c, std::ostream* os) { *os << c.what; }

class RejectedLine : public CommandLineRun, public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(RejectedLine, ShowsTheMessagesAndErasesNothing) {
    const RejectedCase& c = GetParam();
    const std::string before = qn::test::treeFingerprint(tree.root());

    // The null test has to come before the call: qn takes a std::string, and building one from a
    // null pointer is undefined.
    const QnResult result = c.qnValue == nullptr ? qn(c.args) : qn(c.args, c.qnValue, true);

    EXPECT_EQ(result.status, 1) << result.err;
    // With an options line the output reads: empty line, banner, empty line, options line, empty
    // line, bell, messages. Without one the bell follows the first line end directly. The two
    // blanks at the end of optionsLine belong to the expected text, since each option name is
    // followed by two.
    const std::string header =
        c.optionsLine.empty() ? "" : Banner + "\r\n" + "Options being used are:  " + c.optionsLine + "\r\n\r\n";
    EXPECT_EQ(result.out, "\r\n" + header + Bell + c.messages + "\r\n");
    EXPECT_EQ(qn::test::treeFingerprint(tree.root()), before);
}

// Counting starts at 1, so manyNames(21) gives F1.TXT to F21.TXT and then /NOQ: 22 arguments, 21
// of them file-specs. The /NOQ closes the file-specs and turns the question off, so the accepted
// run needs no keyboard.
std::vector<std::string> manyNames(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back("F" + std::to_string(i) + ".TXT");
    names.push_back("/NOQ");
    return names;
}

// The header goes with invalid options: the four rows with an Invalid Option message expect an
// options line, the two that fail only on the number of file-specs expect none. In the first row
// NOQ has no slash and still counts, because the options began at /SEC.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedLine,
    ::testing::Values(RejectedCase{"invalid option with valid file-specs",
                                   {"*.TXT", "*.BAK", "/SEC", "XYZ", "NOQ"},
                                   nullptr,
                                   "NOQuery  TYPe  SECure  NOVerify  ERAse  ",
                                   "Invalid Option: XYZ\r\n"},
                      // Typed words arrive upper-cased: "/noq/sec" is one word whose key is NOQ.
                      RejectedCase{"lower case typed",
                                   {"*.txt", "/noq/sec", "xyz", "rmd"},
                                   nullptr,
                                   "NOQuery  TYPe  NOSecure  NOVerify  RMDir  ERAse  ",
                                   "Invalid Option: XYZ\r\n"},
                      // Defaults from QN keep their case and stand ahead of the typed words.
                      RejectedCase{"lower-case default from QN",
                                   {"*.TXT", "/NOE"},
                                   "  noq VER ",
                                   "QUEry  TYPe  NOSecure  VERify  NOErase  ",
                                   "Invalid Option: noq\r\n"},
                      RejectedCase{"two invalid options and no file-spec",
                                   {"/ABC", "SEC", "?X"},
                                   nullptr,
                                   "QUEry  TYPe  SECure  NOVerify  ERAse  ",
                                   "Invalid Option: ABC\r\nInvalid Option: ?X\r\nNo filenames specified to erase.\r\n"},
                      RejectedCase{"twenty-one file-specs", manyNames(21), nullptr, "",
                                   "More than 20 filenames specified before Parenthesis.\r\n"},
                      RejectedCase{
                          "only options", {"(NOQ", "SEC"}, nullptr, "", "No filenames specified to erase.\r\n"}));

TEST_F(CommandLineRun, TwentyFileSpecsAreAccepted) {
    // None of F1.TXT to F20.TXT exists in WORK, and the run still has to end with status 0: names
    // that match nothing are no failure.
    const QnResult result = qn(manyNames(20));
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out.find("More than 20"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("files erased."), std::string::npos) << result.out;
}

TEST_F(CommandLineRun, TypedOptionOverridesTheDefaultAndNoeraseKeepsTheFiles) {
    const std::string before = qn::test::treeFingerprint(tree.root());
    // The typed NOQ beats the QUE from QN, so no question is asked. SEC has no typed opposite and
    // stays in force, which is why the totals read "secured/erased." before the NOERASE mark.
    const QnResult result = qn({"*.TXT", "/NOQ", "NOE"}, "QUE SEC", true);

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out.find("Ok to erase"), std::string::npos) << result.out;
    // Valid options only: no banner, no options line.
    EXPECT_EQ(result.out.find("Quarn"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Options being used"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("C:\\WORK\\A.TXT'"), std::string::npos) << result.out;
    // The one file that matches *.TXT is listed and counted as if it were gone, while the
    // fingerprint below must be unchanged.
    EXPECT_NE(result.out.find(" 1  files secured/erased.(NOERASE)"), std::string::npos) << result.out;
    EXPECT_EQ(qn::test::treeFingerprint(tree.root()), before);
}

TEST_F(CommandLineRun, HelpWithoutAKeyboardEndsAtTheFirstPause) {
    // No terminal at all: the pause cannot wait for a key, so the run fails there.
    const QnResult result = qn({"/HELP"});

    // This differs from the 1 of a rejected line and the 0 of a finished run in the tests above.
    EXPECT_EQ(result.status, 255) << result.out << result.err;
    const std::string page1Start =
        "\r\n" + Banner + "\r\n\r\n" + "Command syntax:  Quarn  [filespec1]...<filespec20>  <seperator>  <options>\r\n";
    // substr cuts the length down to what is there, so output that is too short fails the
    // comparison and does not throw.
    EXPECT_EQ(result.out.substr(0, page1Start.size()), page1Start);
    EXPECT_NE(result.out.find("option name.  available options are listed on next page.\r\n\r\n\r\n\r\n"
                              "continued, press a key: "),
              std::string::npos)
        << result.out;
    // These words open the second page, so their absence shows that the run went no further than
    // the first pause.
    EXPECT_EQ(result.out.find("default options are followed"), std::string::npos) << result.out;
}

}  // namespace
