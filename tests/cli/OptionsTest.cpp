// Option words to flags, status word and messages; the file-spec count checks;
// the options line.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli/ArgumentLine.h"
#include "cli/Options.h"
#include "cli/RunOptions.h"
#include "support/MessageCollector.h"

namespace {

// The flags that are on, in a fixed order, e.g. "query type erase".
std::string flagsOn(const qn::RunOptions& o) {
    const std::pair<bool, const char*> flags[] = {{o.query, "query"},   {o.type, "type"},     {o.erase, "erase"},
                                                  {o.secure, "secure"}, {o.verify, "verify"}, {o.rmdir, "rmdir"},
                                                  {o.help, "help"}};
    std::string text;
    for (const auto& [on, name] : flags) {
        // The blank goes in front of each name but the first, so the text has none at either end,
        // and no flags at all give an empty string.
        if (on) text += (text.empty() ? "" : " ") + std::string(name);
    }
    return text;
}

// The steps depend on each other: the line is rebuilt from tail and QN, split into words, and only
// then read for options. It stops short of checkFileSpecCount and finishStatusWord, so a test can
// look at the state before those change it.
qn::test::ParsedLine parsed(const std::string& tail, const std::string& qnValue = "") {
    qn::test::ParsedLine state;
    state.argumentLine = qn::rebuildArgumentLine(tail, qnValue);
    qn::splitWords(state);
    qn::parseOptions(state, state.sink());
    return state;
}

struct OptionCase {
    std::string tail;  // upper-cased already, as the platform hands it over
    std::string qn;
    std::string flags;
    std::string statusWord;       // after the parse
    std::string finalStatusWord;  // after finishStatusWord
    // Written without the CR that ends each message in pendingMessages; the test adds it.
    std::vector<std::string> messages;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << '"' << c.tail << "\" QN \"" << c.qn << '"'; }

class OptionTable : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionTable, SetsFlagsStatusWordAndMessages) {
    const OptionCase& c = GetParam();
    qn::test::ParsedLine state = parsed(c.tail, c.qn);

    EXPECT_EQ(flagsOn(state.options), c.flags);
    EXPECT_EQ(state.statusWord, c.statusWord);
    std::string pending;
    // For XY and ABCDEF this gives "Invalid Option: XY\rInvalid Option: ABCDEF\r", so the order of
    // the messages counts as well.
    for (const std::string& m : c.messages) pending += m + "\r";
    EXPECT_EQ(state.pendingMessages, pending);
    // Only the latest message is held here, without its CR, and the field stays empty when nothing
    // was wrong.
    EXPECT_EQ(state.lastErrorMessage, c.messages.empty() ? "" : c.messages.back());

    // The NOERASE mark is added in this later step: after NOE the word is still "erased." and
    // becomes "erased.(NOERASE)" here. The state is changed in place, so the check of the earlier
    // word has to come before the call.
    qn::finishStatusWord(state);
    EXPECT_EQ(state.statusWord, c.finalStatusWord);
}

const std::string Defaults = "query type erase";

// A "/" or "(" starts the options even inside a name: F(1).TXT is file-spec F and option word
// 1).TXT. Three characters decide, so NOTHING acts as NOT, while SE is too short and invalid. Of
// two opposites the later wins: SEC NOS leaves secure off, NOS SEC leaves it on. The stray ")",
// "//" and "((" in the row with SEC draw no message.
const OptionCase OptionCases[] = {
    {"F", "", Defaults, "erased.", "erased.", {}},
    {"F /NOQ/SEC", "", "type erase", "erased.", "erased.", {}},  // one word, key NOQ
    {"F / (/SEC", "", "query type erase secure", "secured/erased.", "secured/erased.", {}},
    {"F / /(SEC", "", Defaults, "erased.", "erased.", {"Invalid Option: (SEC"}},
    {"F / ?X", "", Defaults, "erased.", "erased.", {"Invalid Option: ?X"}},
    {"F / ?", "", "query type erase help", "erased.", "erased.", {}},
    {"F / HELP", "", "query type erase help", "erased.", "erased.", {}},
    {"F / ) // (( ( SEC )", "", "query type erase secure", "secured/erased.", "secured/erased.", {}},
    {"F / (SEC)", "", "query type erase secure", "secured/erased.", "secured/erased.", {}},
    {"F", "noq", Defaults, "erased.", "erased.", {"Invalid Option: noq"}},
    {"F / sec", "", Defaults, "erased.", "erased.", {"Invalid Option: sec"}},
    {"F /QUE", "NOQ", Defaults, "erased.", "erased.", {}},  // typed beats default
    {"F /NOQ", "QUE", "type erase", "erased.", "erased.", {}},
    {"F / SEC NOS", "", Defaults, "erased.", "erased.", {}},
    {"F / NOS SEC", "", "query type erase secure", "secured/erased.", "secured/erased.", {}},
    {"F / NOTHING", "", "query erase", "erased.", "erased.", {}},
    {"F / NOQUERY NOTYPE VERIFY RMDIR", "", "erase verify rmdir", "erased.", "erased.", {}},
    {"F / VER NOV TYP", "NOT", Defaults, "erased.", "erased.", {}},
    {"F / NOE", "", "query type", "erased.", "erased.(NOERASE)", {}},
    {"F / SEC RMD NOE", "", "query type secure rmdir", "secured/erased.", "secured/erased.(NOERASE)", {}},
    {"F / NOE ERA", "", Defaults, "erased.", "erased.", {}},
    {"F / XY SEC ABCDEF",
     "",
     "query type erase secure",
     "secured/erased.",
     "secured/erased.",
     {"Invalid Option: XY", "Invalid Option: ABCDEF"}},
    {"F / SE", "", Defaults, "erased.", "erased.", {"Invalid Option: SE"}},
    {"F(1).TXT", "", Defaults, "erased.", "erased.", {"Invalid Option: 1).TXT"}},
    {"F / (HEL", "", "query type erase help", "erased.", "erased.", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, OptionTable, ::testing::ValuesIn(OptionCases));

TEST(ParseOptions, ShortensTheStoredOptionWordsInPlace) {
    // Stripping takes a "(" first and then one "/": "(/SEC" becomes SEC, whereas the table above
    // shows "/(SEC" keeping its "(" and being refused. Emptied words stay in the list as empty
    // entries and are not removed.
    const qn::test::ParsedLine state = parsed("A /(X //Y (/SEC");
    // The separator word loses its "(" too; only one "/" goes from "//Y".
    EXPECT_EQ(state.words, (std::vector<std::string>{"", "A", "", "X", "/Y", "SEC", ""}));
    EXPECT_EQ(state.pendingMessages, "Invalid Option: X\rInvalid Option: /Y\r");
    EXPECT_TRUE(state.options.secure);
}

TEST(ParseOptions, AnOptionBeyondTheNinetyNinthWordStillCounts) {
    std::string defaults;
    // The 120 words from QN stand ahead of the typed ones, which puts SEC beyond position 99 and
    // last. Reading that stopped earlier would see nothing but NOS and leave secure off.
    for (int i = 0; i < 120; ++i) defaults += "NOS ";
    const qn::test::ParsedLine state = parsed("F /SEC", defaults);
    EXPECT_TRUE(state.options.secure);
    EXPECT_EQ(state.statusWord, "secured/erased.");
}

struct CountCase {
    int fileSpecs;
    std::vector<std::string> messages;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.fileSpecs << " file-specs"; }

class FileSpecCountTable : public ::testing::TestWithParam<CountCase> {};

TEST_P(FileSpecCountTable, ChecksTheNumberBeforeTheSeparator) {
    const CountCase& c = GetParam();
    std::string tail;
    for (int i = 1; i <= c.fileSpecs; ++i) tail += "F" + std::to_string(i) + ".TXT ";
    tail += "/NOQ";
    qn::test::ParsedLine state = parsed(tail);
    // Word 0 is an empty entry, so n file-specs fill places 1 to n and the first option word is at
    // n + 1; with no file-spec it is at 1. The test stops if this is wrong, as the count check
    // would then be judged on a bad split.
    ASSERT_EQ(state.firstOptionWordIndex, c.fileSpecs + 1);

    qn::checkFileSpecCount(state, state.sink());

    std::string pending;
    for (const std::string& m : c.messages) pending += m + "\r";
    EXPECT_EQ(state.pendingMessages, pending);
}

const std::string NoNames = "No filenames specified to erase.";
const std::string TooMany = "More than 20 filenames specified before Parenthesis.";

// The values sit on both edges of the accepted range of 1 to 20. 120 names give the same single
// message as 21: one for the line, not one for each name too many.
INSTANTIATE_TEST_SUITE_P(Cases, FileSpecCountTable,
                         ::testing::Values(CountCase{0, {NoNames}}, CountCase{1, {}}, CountCase{20, {}},
                                           CountCase{21, {TooMany}}, CountCase{120, {TooMany}}));

TEST(CheckFileSpecCount, ComesAfterTheOptionMessages) {
    qn::test::ParsedLine state = parsed("/XYZ");
    // The count check appends to what parseOptions left pending but replaces lastErrorMessage, so
    // only the later text remains there.
    qn::checkFileSpecCount(state, state.sink());
    EXPECT_EQ(state.pendingMessages, "Invalid Option: XYZ\r" + NoNames + "\r");
    EXPECT_EQ(state.lastErrorMessage, NoNames);
}

struct LineCase {
    std::string tail;
    std::string text;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << '"' << c.tail << '"'; }

class OptionsLineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(OptionsLineTable, NamesTheOptionsInForce) {
    const qn::test::ParsedLine state = parsed(GetParam().tail);
    EXPECT_EQ(qn::optionsLineText(state.options), GetParam().text);
}

// The order of the names is fixed and does not follow the typed order. Most options show one name
// of a pair, whichever is in force, but RMDir appears only when it is on, and HELP leaves no
// trace, as the third case shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsLineTable,
    ::testing::Values(
        LineCase{"F", "Options being used are:  QUEry  TYPe  NOSecure  NOVerify  ERAse  "},
        LineCase{"F / SEC RMD NOE", "Options being used are:  QUEry  TYPe  SECure  NOVerify  RMDir  NOErase  "},
        LineCase{"F / NOQ NOT VER HELP", "Options being used are:  NOQuery  NOType  NOSecure  VERify  ERAse  "},
        LineCase{"F / NOQ NOT NOS NOV RMD NOE",
                 "Options being used are:  NOQuery  NOType  NOSecure  NOVerify  RMDir  NOErase  "}));

TEST(OptionsLine, LongestLineFitsOneRow) {
    qn::RunOptions longest;
    // The NO forms are two characters longer than their opposites, so these three are switched
    // off; secure and verify are off already. The heading with its two blanks takes 25 characters,
    // and the names with theirs take 9 + 8 + 10 + 10 + 7 + 9 = 53, together 78.
    longest.query = longest.type = longest.erase = false;
    longest.rmdir = true;
    EXPECT_EQ(qn::optionsLineText(longest).size(), 78u);
}

}  // namespace
