// The banner, the header and the help pages, as the calls they make on a
// console that records them.

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "cli/HelpScreen.h"
#include "cli/Options.h"
#include "cli/RunOptions.h"
#include "support/FakeConsole.h"

namespace {

using qn::test::FakeConsole;
using qn::test::KeyWaits;

// The pages as they read on screen, blanks written out.
const std::vector<std::vector<std::string>> ExpectedPages = {
    {
        "Command syntax:  Quarn  [filespec1]...<filespec20>  <seperator>  <options>",
        "",
        "",
        "where:  filespec1  =  required filespec of file(s) to erase.  can include",
        "                      drive and path if files aren't in current drive/path.",
        "     ...filespec20 =  up to twenty total filespecs may be specified on one",
        "                      command line, ie: *.BAT  *.BAK, etc. in one pass.",
        "                      filespecs must be seperated by at least one space.",
        "        seperator  =  left parenthesis or the forward slash.  the seperator",
        "                      distinguishes the filespec's from the options (if any)",
        "        options    =  not required, but if specified, must follow one of the",
        "                      seperators.  any filespec's after it are ignored.",
        "                      options may be abbreviated to first 3 characters of the",
        "                      option name.  available options are listed on next page.",
        "",
        "",
        "",
    },
    {
        "default options are followed by an asterick on the list below:",
        "",
        "options: QUEry      * = ask if ok to erase file(s) before erasing.",
        "         NOQuery      = dont ask if ok to erase files, just do it.",
        "                        (default if no wildcard in filespec being processed)",
        "         TYPe       * = display results of the procedure.",
        "         NOType       = don't display as files are erased.",
        "         ERAse      * = erase the files specifed.",
        "         NOErase      = don't erase files, but act as if you did.",
        "         SECure       = over-write file before erasing to prevent unerase",
        "                        programs from recovering the data.",
        "         NOSecure   * = just erase the files, dont fill first.",
        "         VERify       = make sure file is gone after we erase it.",
        "         NOVerify   * = don't check if file wasn't erased for some reason.",
        "         RMDir        = if *.* specified, erase sub-directory also.",
        "         HELp or ?    = display this information.",
        "",
    },
    {
        "        note: the VERify option and SECure option will take longer to",
        "              erase file(s) because more disk access is required.",
        "",
    },
};

// Each entry is one recorded call: its name and, where it writes text, a colon and the text. An
// empty line therefore reads "line:".
const std::vector<std::string> BannerCalls = {"clear", "line:", "line:Quarn  v4.40", "line:"};

// The left side is taken by value, so the append works on a copy and shared constants such as
// BannerCalls stay as they are.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Empty page lines become "line:" entries too, so a lost or added blank row changes the expected
// calls.
std::vector<std::string> pageCalls(const std::vector<std::string>& page) {
    std::vector<std::string> calls;
    for (const std::string& line : page) calls.push_back("line:" + line);
    return calls;
}

TEST(Banner, ClearsThenWritesNameAndVersion) {
    FakeConsole console(KeyWaits::Recorded);
    qn::showBanner(console);
    // The whole list is compared, so an extra, missing or reordered call fails just as wrong text
    // does.
    EXPECT_EQ(console.calls, BannerCalls);
}

TEST(Header, ShowsTheOptionsLineUnlessHelpIsAsked) {
    qn::RunOptions options;
    options.secure = true;
    FakeConsole console(KeyWaits::Recorded);
    qn::showHeader(options, console);
    // The text comes from optionsLineText itself, so this test fixes only where it goes. It is
    // printed without a line end; the first "line:" after it ends the row and the second leaves an
    // empty row.
    const std::vector<std::string> optionsCalls = {
        "line:",
        "print:" + qn::optionsLineText(options),
        "line:",
        "line:",
    };
    EXPECT_EQ(console.calls, BannerCalls + optionsCalls);

    // secure stays on from above, so the missing options line can only be due to help.
    options.help = true;
    FakeConsole helpConsole(KeyWaits::Recorded);
    qn::showHeader(options, helpConsole);
    const std::vector<std::string> twoEmptyLines = {"line:", "line:"};
    EXPECT_EQ(helpConsole.calls, BannerCalls + twoEmptyLines);
}

TEST(Help, WritesThreePagesWithAPauseAndTheBannerBetween) {
    FakeConsole console(KeyWaits::Recorded);
    qn::showHelp(console);

    // Seven calls: the pause, four for the banner and two empty lines. The break stands between
    // pages, so three pages have two of them. showHelp writes no banner ahead of page one;
    // showHeader with help on writes that banner and the same two empty lines.
    const std::vector<std::string> pageBreak =
        std::vector<std::string>{"pause"} + BannerCalls + std::vector<std::string>{"line:", "line:"};
    EXPECT_EQ(console.calls, pageCalls(ExpectedPages[0]) + pageBreak + pageCalls(ExpectedPages[1]) + pageBreak +
                                 pageCalls(ExpectedPages[2]));
}

TEST(Help, PagesHoldEveryBlankAndNoTrailingOnes) {
    const std::vector<std::vector<std::string>> pages = qn::helpPageLines();
    EXPECT_EQ(pages, ExpectedPages);
    // The test stops here if a page is missing, since the indexing below would run past the end.
    ASSERT_EQ(pages.size(), 3u);
    // With five rows of banner and gap above and the pause row below, 17 lines fill 23 rows, which
    // fits a screen of 25. The counts also check the table above: a blank row missing from both
    // the table and the program would pass the comparison.
    EXPECT_EQ(pages[0].size(), 17u);
    EXPECT_EQ(pages[1].size(), 17u);
    EXPECT_EQ(pages[2].size(), 3u);
    // The count includes the double blanks between the parts; if one of them shrank to a single
    // blank, the line would have 73 characters.
    EXPECT_EQ(pages[0][0].size(), 74u);
    for (const auto& page : pages) {
        for (const std::string& line : page) {
            // The empty test must come first, because back() on an empty string is undefined.
            EXPECT_TRUE(line.empty() || line.back() != ' ') << '"' << line << '"';
            EXPECT_LE(line.size(), 79u) << line;  // one screen row each
        }
    }
}

TEST(Help, PlainTextIsThePagesWithoutPausesOrClearing) {
    std::string expected;
    for (const auto& page : ExpectedPages) {
        for (const std::string& line : page) expected += line + "\r\n";
    }
    // The caller chooses the line end. Each line gets one, the last line included, and nothing
    // marks the change of page.
    EXPECT_EQ(qn::helpPagesText("\r\n"), expected);

    // The screen's help writes the same lines, page breaks aside.
    FakeConsole console(KeyWaits::Recorded);
    qn::showHelp(console);
    const std::vector<std::string> pageBreak =
        std::vector<std::string>{"pause"} + BannerCalls + std::vector<std::string>{"line:", "line:"};
    std::vector<std::string> calls = console.calls;
    // The search starts again from the beginning after each erase, because erasing from a vector
    // invalidates the iterators from that point on, the end included. Each pass removes seven
    // calls, so the loop ends; with three pages it runs twice.
    for (auto at = std::search(calls.begin(), calls.end(), pageBreak.begin(), pageBreak.end()); at != calls.end();
         at = std::search(calls.begin(), calls.end(), pageBreak.begin(), pageBreak.end())) {
        calls.erase(at, at + static_cast<std::ptrdiff_t>(pageBreak.size()));
    }
    std::string shown;
    // Only the text up to the first colon goes, so "line:where:  filespec1" keeps its second
    // colon. A call without any colon, such as a leftover "pause", would stay whole, because npos
    // + 1 wraps to 0, and the comparison below would then fail.
    for (const std::string& call : calls) shown += call.substr(call.find(':') + 1) + "\r\n";
    EXPECT_EQ(shown, expected);
}

}  // namespace
