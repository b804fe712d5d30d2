// From the command tail and QN to the argument line and its words.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli/ArgumentLine.h"
#include "cli/CommandLine.h"
#include "cli/TokenScanner.h"

namespace {

// One row: the two inputs, the rebuilt line and the words it splits into. firstOptionWordIndex
// counts from 1 and points at the "(" word itself, not at the option after it.
struct SplitCase {
    const char* what;
    std::string tail;  // as the platform hands it over: upper-cased, leading spaces dropped
    std::string qn;
    std::string argumentLine;
    std::vector<std::string> words;  // without the end mark
    int firstOptionWordIndex;
};

// The order matters: splitWords works on the argumentLine that the rebuilding has just stored in
// the state.
qn::CommandLine splitLine(const std::string& tail, const std::string& qnValue) {
    qn::CommandLine state;
    state.argumentLine = qn::rebuildArgumentLine(tail, qnValue);
    qn::splitWords(state);
    return state;
}

// GoogleTest finds this overload through the parameter's type and uses it to show the row when a
// test fails.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.what << ": \"" << c.tail << "\" QN \"" << c.qn << '"'; }

class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, RebuildsAndSplitsTheLine) {
    const SplitCase& c = GetParam();
    const qn::CommandLine state = splitLine(c.tail, c.qn);

    EXPECT_EQ(state.argumentLine, c.argumentLine);
    // The count includes the end mark but not the empty entry 0. Four words give a wordCount of 5
    // and a vector of 6 entries.
    const int expectedCount = static_cast<int>(c.words.size()) + 1;
    EXPECT_EQ(state.wordCount, expectedCount);
    // Has to stop the test on failure, because the iterator range below needs at least these two
    // outer entries.
    ASSERT_EQ(state.words.size(), c.words.size() + 2);  // entry 0 and the end mark
    EXPECT_EQ(state.words[0], "");
    EXPECT_EQ(std::vector<std::string>(state.words.begin() + 1, state.words.end() - 1), c.words);
    EXPECT_EQ(state.words.back(), "") << "end mark";
    EXPECT_EQ(state.firstOptionWordIndex, c.firstOptionWordIndex);
}

// In each row the line is the text before the leftmost separator, then " ( ", QN trimmed of
// spaces, one space, and the text after the separator. "*.BAK /VER" with "NOQ SEC" so becomes
// "*.BAK " + " ( " + "NOQ SEC" + " " + "VER". Blanks next to a separator survive, which explains
// the double spaces.
const SplitCase SplitCases[] = {
    {"two file-specs and a slash",
     "*.BAK  C:\\TMP\\*.TMP /NOQ",
     "",
     "*.BAK  C:\\TMP\\*.TMP  (  NOQ",
     {"*.BAK", "C:\\TMP\\*.TMP", "(", "NOQ"},
     3},
    {"defaults stand ahead of typed options",
     "*.BAK /VER",
     "NOQ SEC",
     "*.BAK  ( NOQ SEC VER",
     {"*.BAK", "(", "NOQ", "SEC", "VER"},
     2},
    {"defaults trimmed of spaces, case kept", "", "  sec  ", " ( sec ", {"(", "sec"}, 1},
    {"empty tail, QN unset", "", "", " (  ", {"("}, 1},
    {"separator needs no blanks", "*.BAK(NOQ", "", "*.BAK (  NOQ", {"*.BAK", "(", "NOQ"}, 2},
    {"later ( stays in the option part", "X /NOQ (SEC", "", "X  (  NOQ (SEC", {"X", "(", "NOQ", "(SEC"}, 2},
    {"( inside a file name is the separator", "A(1).TXT", "", "A (  1).TXT", {"A", "(", "1).TXT"}, 2},
    {"/ and ( after the separator keep their place", "F /A/B(C", "", "F  (  A/B(C", {"F", "(", "A/B(C"}, 2},
    {"/ comes before (", "F/X(Y", "", "F (  X(Y", {"F", "(", "X(Y"}, 2},
    {"no separator: one appended", "A B", "", "A B (  ", {"A", "B", "("}, 3},
    {"QN is never searched for a separator", "F", "/SEC (NOQ", "F ( /SEC (NOQ ", {"F", "(", "/SEC", "(NOQ"}, 2},
    {"a tab inside a word does not end it", "A\tB \tC", "", "A\tB \tC (  ", {"A\tB", "C", "("}, 3},
    {"a tab before a word is skipped", "\tA /X", "", "\tA  (  X", {"A", "(", "X"}, 2},
    {"tabs in QN stay", "", " \tSEC\t ", " ( \tSEC\t ", {"(", "SEC\t"}, 1},
    {"trailing blanks of the tail stay", "A   ", "", "A    (  ", {"A", "("}, 2},
    {"separator at the very end", "A /", "", "A  (  ", {"A", "("}, 2},
    {"only options", "/HELP", "", " (  HELP", {"(", "HELP"}, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitTable, ::testing::ValuesIn(SplitCases),
                         [](const ::testing::TestParamInfo<SplitCase>& param) {
                             // Test names may hold only letters, digits and underscores, so the
                             // other characters of the description are dropped; the index keeps
                             // names unique even if two descriptions shrink to the same letters.
                             std::string name;
                             for (const char* p = param.param.what; *p != '\0'; ++p) {
                                 if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) name += *p;
                             }
                             return name + std::to_string(param.index);
                         });

TEST(SplitWords, KeepsEveryWordOfAListLongerThanNinetyNine) {
    std::string tail;
    for (int i = 1; i <= 150; ++i) tail += "F" + std::to_string(i) + " ";
    tail += "/SEC";
    std::string defaults;
    for (int i = 1; i <= 60; ++i) defaults += "NOQ ";

    const qn::CommandLine state = splitLine(tail, defaults);

    EXPECT_EQ(state.firstOptionWordIndex, 151);
    // 150 file-specs, the "(", 60 defaults, SEC and the end mark make 213. The file-specs take
    // entries 1 to 150, "(" 151, the defaults 152 to 211, SEC 212 and the end mark 213.
    EXPECT_EQ(state.wordCount, 150 + 1 + 60 + 1 + 1);
    // Guards the indexing below, which reaches entry 213 of 214.
    ASSERT_EQ(state.words.size(), static_cast<std::size_t>(state.wordCount) + 1);
    for (int i = 1; i <= 150; ++i) EXPECT_EQ(state.words[static_cast<std::size_t>(i)], "F" + std::to_string(i));
    EXPECT_EQ(state.words[152], "NOQ");
    EXPECT_EQ(state.words[211], "NOQ");
    EXPECT_EQ(state.words[212], "SEC");
    EXPECT_EQ(state.words[213], "");
}

TEST(SplitWords, StartsAfreshOnASecondCall) {
    qn::CommandLine state;
    state.argumentLine = qn::rebuildArgumentLine("A B C D /X", "");
    qn::splitWords(state);
    // The second line is shorter than the first, so words, count or option index left over from
    // the first call would show in the checks.
    state.argumentLine = qn::rebuildArgumentLine("E", "");
    qn::splitWords(state);

    EXPECT_EQ(state.wordCount, 3);
    EXPECT_EQ(state.firstOptionWordIndex, 2);
    EXPECT_EQ(state.words, (std::vector<std::string>{"", "E", "(", ""}));
}

// The scanner alone: each step is one nextWord call and where it leaves the scan.
struct ScanStep {
    std::string word;
    // Counted from 0 and one past the delimiter that ended the word. The end of the line counts as
    // a delimiter too: in "AB  CD" the position is 3 after "AB" and 7, one more than the length,
    // after "CD".
    int scanPositionAfter;
};

struct ScanCase {
    const char* what;
    int delimiterCode;
    std::string line;
    std::vector<ScanStep> steps;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.what << ": \"" << c.line << '"'; }

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTable, TakesWordsAndAdvances) {
    const ScanCase& c = GetParam();
    qn::TokenScanner scanner;
    scanner.setDelimiter(c.delimiterCode);
    scanner.resetScan();
    // The same scanner serves all steps of a row, so each call starts where the one before it
    // stopped. Steps after the last word check that further calls give empty words and leave the
    // position alone.
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        EXPECT_EQ(scanner.nextWord(c.line), c.steps[i].word) << c.what << ", call " << i + 1;
        EXPECT_EQ(scanner.scanPosition, c.steps[i].scanPositionAfter) << c.what << ", call " << i + 1;
    }
}

// Leading spaces and tabs are skipped whatever the delimiter: in "A, ,B" the second call skips the
// blank, meets the comma at 3 and returns an empty word with the position at 4. Only the low byte
// of a delimiter code counts, so 0x12C acts as 0x2C, the comma.
const ScanCase ScanCases[] = {
    {"spaces", ' ', "AB  CD", {{"AB", 3}, {"CD", 7}, {"", 7}, {"", 7}}},
    {"blanks to the end", ' ', " A \t ", {{"A", 3}, {"", 5}, {"", 5}}},
    {"empty line", ' ', "", {{"", 0}}},
    {"only blanks", ' ', " \t ", {{"", 3}}},
    {"tab is no delimiter", ' ', "\tA\tB C", {{"A\tB", 5}, {"C", 7}}},
    {"other delimiter gives empty words", ',', "A, ,B", {{"A", 2}, {"", 4}, {"B", 6}, {"", 6}}},
    {"spaces inside a word with another delimiter", ',', "A B,C", {{"A B", 4}, {"C", 6}}},
    {"low byte of the code", 0x12C, "X,Y", {{"X", 2}, {"Y", 4}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScanTable, ::testing::ValuesIn(ScanCases));

// No delimiter is set here, so this also shows that a new scanner splits at spaces. "AB" leaves
// the position at 3, which in "XYZ W" is the space before "W"; "XYZ" is therefore passed over.
TEST(TokenScanner, ScanPositionLastsFromOneLineToTheNext) {
    qn::TokenScanner scanner;
    scanner.resetScan();
    EXPECT_EQ(scanner.nextWord("AB CD"), "AB");
    // Without a reset the next line is read from where the last one stopped.
    EXPECT_EQ(scanner.nextWord("XYZ W"), "W");
    // Taking "W" moved the position to 6, past the five characters of the line, so nothing is left
    // to read.
    EXPECT_EQ(scanner.nextWord("XYZ W"), "");
    scanner.resetScan();
    EXPECT_EQ(scanner.nextWord("XYZ W"), "XYZ");
}

}  // namespace
