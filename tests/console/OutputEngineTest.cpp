// The output engine in-process: the bytes it hands on and the columns it
// keeps, in both modes.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "console/ConsoleSetup.h"

namespace qn {
namespace {

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string xs(int n) { return std::string(static_cast<std::size_t>(n), 'x'); }

// Ties a console to the string it writes to. bytes is declared before console so that it exists
// when the console is made and is still there when the console, which may hand on held output at
// its end, is destroyed. An Out must stay where it is, as the console writes to this object's own
// string.
struct Out {
    explicit Out(OutputMode mode, int width = 80) : console(makeStringConsole(mode, bytes, {}, width)) {}
    std::string bytes;
    std::unique_ptr<Console> console;
};

class BothModes : public ::testing::TestWithParam<OutputMode> {};

INSTANTIATE_TEST_SUITE_P(Console, BothModes, ::testing::Values(OutputMode::Screen, OutputMode::Stream),
                         [](const auto& suite) { return suite.param == OutputMode::Screen ? "Screen" : "Stream"; });

TEST_P(BothModes, AnItemThatDoesNotFitStartsANewLine) {
    struct Case {
        int used;  // columns used before the item
        int length;
        bool newLine;
    };
    // An item stays on the line when the columns used and its length come to at most 80: 74 + 6
    // fits, 74 + 7 does not. 80 + 0 fits too, so the empty item adds nothing.
    const Case cases[] = {
        {74, 6, false},                                 // column 75: six characters end in column 80
        {74, 7, true},  {0, 85, false},                 // nothing used: the item is written as it is
        {1, 79, false}, {1, 80, true},  {80, 1, true},  // after the last column
        {80, 0, false},                                 // an empty item never starts a line here
    };
    for (const Case& c : cases) {
        Out out(GetParam());
        out.console->print(xs(c.used));
        out.console->print(std::string(static_cast<std::size_t>(c.length), 'y'));
        std::string expected =
            xs(c.used) + (c.newLine ? "\r\n" : "") + std::string(static_cast<std::size_t>(c.length), 'y');
        EXPECT_EQ(out.bytes, expected) << "used " << c.used << " length " << c.length;
    }
}

TEST_P(BothModes, ALineOfExactlyTheWidthTakesOneLineEnd) {
    Out out(GetParam());
    out.console->printLine(xs(80));
    out.console->printLine("next");
    out.console->printLine();
    EXPECT_EQ(out.bytes, xs(80) + "\r\nnext\r\n\r\n");
}

TEST_P(BothModes, TabToMovesToTheColumnOrToTheNextLine) {
    struct Case {
        int used;
        int column;
        std::string moved;
    };
    // Columns count from 1. After 10 characters the next column is 11, so column 35 takes 24
    // blanks; after 34 it is 35 already and nothing is written; after 35 it is 36, past the
    // target, so a new line and 34 blanks follow. 115 becomes 35 at a width of 80.
    const Case cases[] = {
        {0, 35, spaces(34)},           {10, 35, spaces(24)}, {34, 35, ""},
        {35, 35, "\r\n" + spaces(34)}, {5, 0, "\r\n"},  // below 1 counts as 1
        {0, 115, spaces(34)},                           // above the width: modulo the width
        {80, 35, "\r\n" + spaces(34)},
    };
    for (const Case& c : cases) {
        Out out(GetParam());
        out.console->print(xs(c.used));
        out.console->tabTo(c.column);
        out.console->print("|");
        EXPECT_EQ(out.bytes, xs(c.used) + c.moved + "|") << "used " << c.used << " column " << c.column;
    }
}

TEST_P(BothModes, ResultLinesPutTheStatusInColumn35) {
    struct Case {
        std::string name;
        std::string line;
    };
    // Grave accent, 32 characters and quote fill 34 columns, so the status follows at once in
    // column 35. One character more puts the next column at 36, and the status goes to a new line
    // behind 34 blanks.
    const std::string name32 = "C:\\" + std::string(29, 'N');
    const std::string name33 = name32 + "N";
    const Case cases[] = {
        {"C:\\A.TXT", "`C:\\A.TXT'" + spaces(24) + "erased.\r\n"},
        {name32, "`" + name32 + "'erased.\r\n"},
        {name33, "`" + name33 + "'\r\n" + spaces(34) + "erased.\r\n"},
        {"", "`'" + spaces(32) + "erased.\r\n"},
    };
    for (const Case& c : cases) {
        Out out(GetParam());
        out.console->writeResultLine(c.name, "erased.");
        EXPECT_EQ(out.bytes, c.line) << c.name;
    }
}

TEST_P(BothModes, ALongNameStartsOnANewLineWhenTheLineIsUsed) {
    Out out(GetParam());
    out.console->print("Ok? ");
    std::string name(78, 'n');
    // The question and the accent use 5 columns, and 5 + 78 is over 80. On the new line the name
    // and its quote end in column 79, past column 35, so the status needs a third line.
    out.console->writeResultLine(name, "erased.");
    // Grave accent fits; the name does not and goes to the next line.
    EXPECT_EQ(out.bytes, "Ok? `\r\n" + name + "'\r\n" + spaces(34) + "erased.\r\n");
}

// The number texts bring their own blanks: the one after 3 and the one before files make two, and
// the three printed ones and the total's sign position make four before 12345.
TEST_P(BothModes, TotalsLineItemsJoinWithTheirOwnSpaces) {
    Out out(GetParam());
    out.console->printLine();
    out.console->printInteger(3);
    out.console->print(" files ");
    out.console->print("erased.");
    out.console->print("   ");
    out.console->printTotal(12345.0f);
    out.console->printLine(" bytes recovered.");
    EXPECT_EQ(out.bytes, "\r\n 3  files erased.    12345  bytes recovered.\r\n");
}

TEST_P(BothModes, CarriageReturnsInATextAreLineEnds) {
    Out out(GetParam());
    out.console->printLine("Invalid Option: FOO\rNo filenames specified to erase.\r");
    EXPECT_EQ(out.bytes, "Invalid Option: FOO\r\nNo filenames specified to erase.\r\n\r\n");
}

TEST(StreamMode, BytesGoOutUnchangedButCarriageReturnAndLineFeed) {
    Out out(OutputMode::Stream);
    out.console->print("a\rb\nc\x1b[2Jd\x01\x7f\xe9");
    EXPECT_EQ(out.bytes, "a\r\nb\r\nc\x1b[2Jd\x01\x7f\xe9");
}

// Two letters, two bells and two letters use six columns, so the way from column 7 to column 10 is
// three blanks.
TEST(StreamMode, BellAndEveryOtherByteTakeAColumn) {
    Out out(OutputMode::Stream);
    out.console->print("ab");
    out.console->beep();
    out.console->print("\acd");
    out.console->tabTo(10);
    out.console->print("|");
    EXPECT_EQ(out.bytes, "ab\a\acd" + spaces(3) + "|");
}

// 81 characters are written whole on an unused line and the count stays at 81, so even an item of
// length 0 is over 80 and ends the line. The "a" then needs no line end of its own.
TEST(StreamMode, TheColumnMayPassTheWidthAndAnEmptyItemThenEndsTheLine) {
    Out out(OutputMode::Stream);
    out.console->print(xs(81));
    out.console->print("");
    out.console->print("a");
    EXPECT_EQ(out.bytes, xs(81) + "\r\na");
}

// The tab goes out as one byte but moves the count to its stop: column 2 becomes 9, "b" makes it
// 10, and column 12 is two blanks away.
TEST(StreamMode, TabAdvancesToTheNextStopOfEight) {
    Out out(OutputMode::Stream);
    out.console->print("a\tb");
    out.console->tabTo(12);
    out.console->print("|");
    EXPECT_EQ(out.bytes, "a\tb" + spaces(2) + "|");
}

// The 79 blanks obey the same rule as a printed item: after one character they end in column 80,
// after two they would reach 81 and so start a new line.
TEST(StreamMode, ClearLineWritesBlanksAfterALineEndWhenTheyDoNotFit) {
    struct Case {
        int used;
        std::string bytes;
    };
    const Case cases[] = {
        {0, spaces(79)},
        {1, "x" + spaces(79)},
        {2, xs(2) + "\r\n" + spaces(79)},
    };
    for (const Case& c : cases) {
        Out out(OutputMode::Stream);
        out.console->print(xs(c.used));
        out.console->clearLine();
        EXPECT_EQ(out.bytes, c.bytes) << c.used;
    }
}

TEST(StreamMode, AResultAfterClearLineFollowsTheBlanks) {
    Out out(OutputMode::Stream);
    out.console->print("Ok to erase file 'C:\\A.TXT'   ? ");
    out.console->print("Y");
    out.console->clearLine();
    out.console->writeResultLine("C:\\A.TXT", "erased.");
    // The blanks leave one column, which the accent takes. The name goes to a new line, where it
    // and the quote use 9 columns, so 25 blanks lead to column 35.
    EXPECT_EQ(out.bytes,
              "Ok to erase file 'C:\\A.TXT'   ? Y\r\n" + spaces(79) + "`\r\nC:\\A.TXT'" + spaces(25) + "erased.\r\n");
}

TEST(StreamMode, ClearScreenClearsTheDisplayAndLeavesTheStreamAlone) {
    std::string stream;
    std::string display;
    ConsoleParts parts;
    parts.mode = OutputMode::Stream;
    parts.output = std::make_unique<StringSink>(stream);
    parts.display = std::make_unique<StringSink>(display);
    auto console = makeConsole(std::move(parts));
    console->print("abc");
    console->clearScreen();
    // One blank to column 5 shows that the count is still at 4: clearing the display does not move
    // the stream's column.
    console->tabTo(5);
    console->print("|");
    EXPECT_EQ(stream, "abc |");
    EXPECT_EQ(display, "\x1b[H\x1b[2J");
}

TEST(ScreenMode, BellTakesNoColumn) {
    Out out(OutputMode::Screen);
    out.console->print("ab");
    out.console->beep();
    out.console->print("cd");
    out.console->tabTo(8);
    out.console->printLine("|");
    out.console->writeResultLine("N", "\aerased.");
    EXPECT_EQ(out.bytes, "ab\acd" + spaces(3) + "|\r\n`N'" + spaces(31) + "\aerased.\r\n");
}

TEST(ScreenMode, ClearLineBlanksTheRowBelowAfterAPendingWrap) {
    struct Case {
        int used;
        std::string bytes;
    };
    // The blanks number 79 so that they stop short of the last column and the cursor does not
    // wrap. After 80 characters the terminal still holds the cursor on the full row, so a carriage
    // return alone would lead to blanking the text; the cursor goes down a row first.
    const Case cases[] = {
        {5, xs(5) + "\r" + spaces(79) + "\r"},
        {79, xs(79) + "\r" + spaces(79) + "\r"},
        // Cursor down stops on the last row, which keeps the cursor's own row there.
        {80, xs(80) + "\r\x1b[B" + spaces(79) + "\r"},
    };
    for (const Case& c : cases) {
        Out out(OutputMode::Screen);
        out.console->print(xs(c.used));
        out.console->clearLine();
        // Had the count stayed at 80, this accent would bring a line end first.
        out.console->print("`");
        EXPECT_EQ(out.bytes, c.bytes + "`") << c.used;
    }
}

TEST(ScreenMode, ClearScreenGoesHome) {
    Out out(OutputMode::Screen);
    out.console->print("abc");
    out.console->clearScreen();
    out.console->tabTo(3);
    EXPECT_EQ(out.bytes, "abc\x1b[H\x1b[2J  ");
}

TEST(ScreenMode, ControlCodesOfTheTable) {
    struct Case {
        std::string text;
        std::string bytes;
        int columnAfter;
    };
    const Case cases[] = {
        {"a\tb", "a" + spaces(7) + "b", 10},
        {"\t", spaces(8), 9},
        {"ab\x0b", "ab\x1b[H", 1},
        {"ab\x0c", "ab\x1b[H\x1b[2J", 1},
        {"ab\n", "ab\r\n", 1},
        {"ab\x1c", "ab\x1b[C", 4},
        {"ab\x1d", "ab\x1b[D", 2},
        {"ab\x1e\x1f", "ab\x1b[A\x1b[B", 3},
    };
    for (const Case& c : cases) {
        Out out(OutputMode::Screen);
        out.console->print(c.text);
        // Exactly two blanks come out if the engine's column equals columnAfter; a count too low
        // gives more blanks, a count too high gives fewer or a line end.
        out.console->tabTo(c.columnAfter + 2);
        out.console->print("|");
        EXPECT_EQ(out.bytes, c.bytes + "  |") << testing::PrintToString(c.text);
    }
}

TEST(ScreenMode, OtherBytesShowAsSymbolsAndNeverAsControls) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // Bytes that are not passed through as UTF-8 are shown one by one, so the cut-off pair gives
    // two symbols. The C1 text is split into two literals because the hex escape would take the 2
    // after it as another digit.
    const Case cases[] = {
        {"\x1b[2J", "←[2J"},
        {"\x01\x08\x7f", "☺◘⌂"},
        {"caf\xc3\xa9", "café"},  // UTF-8 passes through
        {"\xe9t\xe9", "ΘtΘ"},     // a lone high byte is its code-page symbol
        {"\xc2\x9b"
         "2J",
         "┬¢2J"},            // an encoded C1 control is not passed through
        {"\xe2\x82", "Γé"},  // cut-off sequence
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases) {
        Out out(OutputMode::Screen);
        out.console->print(c.text);
        EXPECT_EQ(out.bytes, c.shown) << testing::PrintToString(c.text);
    }
}

// "\u65e5\u672c" takes four columns, "e\u0301" (e and a combining acute) one.
TEST(ScreenMode, CharactersTakeTheColumnsTheyTakeOnTheDisplay) {
    const std::string wide = "\u65e5\u672c";
    const std::string acute = "\u0301";
    struct Case {
        int used;  // x's printed first, as one item
        std::string text;
        std::string bytesAfterTheXs;  // then tabTo(column) and "|"
        int column;
    };
    // Fit is judged by display columns and not by bytes: five e-acutes are ten bytes yet end in
    // column 80 after 75. After 79 x's the first wide character takes columns 1 and 2 of the next
    // row and the second 3 and 4, so column 7 is two blanks on from 5.
    const Case cases[] = {
        {75, "\u00e9\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9\u00e9\r\n |", 2},  // five columns fit
        {76, wide, wide + "\r\n |", 2},                                                     // four fit
        {77, wide, "\r\n" + wide + " |", 6},                                                // four do not
        {75, "e" + acute + "e" + acute + "e" + acute + "e" + acute + "e" + acute,
         "e" + acute + "e" + acute + "e" + acute + "e" + acute + "e" + acute + "\r\n |", 2},
        // Within an item a wide character that finds one column left goes to the
        // next row, as the terminal puts it.
        {0, std::string(79, 'x') + wide, std::string(79, 'x') + wide + "  |", 7},
        {0, std::string(78, 'x') + wide, std::string(78, 'x') + wide + " |", 4},
        // A combining mark after a pending wrap joins the last column's character.
        {0, std::string(80, 'x') + acute, std::string(80, 'x') + acute + "\r\n |", 2},
    };
    for (const Case& c : cases) {
        Out out(OutputMode::Screen);
        out.console->print(xs(c.used));
        out.console->print(c.text);
        out.console->tabTo(c.column);
        out.console->print("|");
        EXPECT_EQ(out.bytes, xs(c.used) + c.bytesAfterTheXs) << c.used << " " << testing::PrintToString(c.text);
    }
}

TEST(ScreenMode, TheStatusStaysInColumn35AfterWideAndCombiningNames) {
    struct Case {
        std::string name;
        int screenBlanks;
        int streamBlanks;  // the stream counts bytes
    };
    // The first name is 11 columns but 13 bytes. Accent and quote make that 13 and 15, and taking
    // each from 34 leaves 21 and 19 blanks.
    const Case cases[] = {
        {"C:\\\u65e5\u672c.BAK", 21, 19},
        {"C:\\re\u0301sume\u0301.BAK", 19, 15},
        {"C:\\\U0001F600.BAK", 23, 21},
    };
    for (const Case& c : cases) {
        Out screen(OutputMode::Screen);
        screen.console->writeResultLine(c.name, "erased.");
        EXPECT_EQ(screen.bytes, "`" + c.name + "'" + spaces(c.screenBlanks) + "erased.\r\n") << c.name;
        Out stream(OutputMode::Stream);
        stream.console->writeResultLine(c.name, "erased.");
        EXPECT_EQ(stream.bytes, "`" + c.name + "'" + spaces(c.streamBlanks) + "erased.\r\n") << c.name;
    }
}

TEST(ScreenMode, WidthFollowsTheTerminal) {
    std::string bytes;
    auto console = makeStringConsole(OutputMode::Screen, bytes, {}, 40);
    EXPECT_EQ(console->width(), 40);
    console->print(xs(30));
    console->print(xs(11));
    console->clearLine();
    EXPECT_EQ(bytes, xs(30) + "\r\n" + xs(11) + "\r" + spaces(39) + "\r");
}

// A terminal that reports a new width whenever the test sets one.
struct ChangingWidth final : WidthSource {
    // Not owned: the int must outlive the console that holds this source.
    int* next;
    explicit ChangingWidth(int& n) : next(&n) {}
    // Reports each new width once: the value is swapped for 0, which the console takes as no
    // change.
    int changedWidth() override { return std::exchange(*next, 0); }
};

TEST(ScreenMode, ANewTerminalWidthCountsFromTheNextLineStart) {
    std::string bytes;
    int newWidth = 0;
    ConsoleParts parts;
    parts.mode = OutputMode::Screen;
    parts.output = std::make_unique<StringSink>(bytes);
    parts.widthSource = std::make_unique<ChangingWidth>(newWidth);
    auto console = makeConsole(std::move(parts));

    // Narrowed during a line: that line keeps 80 columns, the next has 40.
    console->print(xs(50));
    // The 25 characters still fit: 50 + 25 is within 80 though over 40. The new width counts once
    // printLine has ended the line, and 30 + 15 then breaks at 40.
    newWidth = 40;
    console->print(xs(25));
    EXPECT_EQ(console->width(), 80);
    console->printLine();
    EXPECT_EQ(console->width(), 40);
    console->print(xs(30));
    console->print(xs(15));
    EXPECT_EQ(bytes, xs(75) + "\r\n" + xs(30) + "\r\n" + xs(15));

    // Narrowed during a question: the clearing blanks fit the new width.
    bytes.clear();
    console->printLine();
    console->print("Ok to erase file 'C:\\A.BAK'   ? Y");
    newWidth = 30;
    console->clearLine();
    // Column 35 is over the width of 30 and becomes 5. Accent, name and quote already use 10
    // columns, so the status goes to a new line after 4 blanks.
    console->writeResultLine("C:\\A.BAK", "erased.");
    EXPECT_EQ(bytes, "\r\nOk to erase file 'C:\\A.BAK'   ? Y\r" + spaces(29) + "\r`C:\\A.BAK'\r\n" + spaces(4) +
                         "erased.\r\n");
    EXPECT_EQ(console->width(), 30);
}

}  // namespace
}  // namespace qn

namespace qn {
namespace {

// Counts the calls and not just the bytes, so an empty write would show too.
struct CountingSink final : ByteSink {
    std::string* bytes;
    int* writes;
    CountingSink(std::string& b, int& w) : bytes(&b), writes(&w) {}
    void write(std::string_view data) override {
        bytes->append(data);
        ++*writes;
    }
};

TEST(Buffering, StreamOutputIsHandedOnInLargeBlocks) {
    std::string bytes;
    int writes = 0;
    ConsoleParts parts;
    parts.mode = OutputMode::Stream;
    parts.output = std::make_unique<CountingSink>(bytes, writes);
    parts.flushThreshold = 16384;
    auto console = makeConsole(std::move(parts));
    for (int i = 0; i < 2000; ++i) console->writeResultLine("C:\\WORK\\FILE" + std::to_string(i) + ".BAK", "erased.");
    console->flush();
    EXPECT_EQ(bytes.size(), 2000u * 43u);  // every line 34 columns, the status, CR LF
    // 86000 bytes hold five blocks of 16384 and a rest, so at most six writes are allowed.
    EXPECT_LE(writes, static_cast<int>(bytes.size() / 16384 + 1));
    console->flush();  // nothing left: no empty write
    EXPECT_LE(writes, static_cast<int>(bytes.size() / 16384 + 1));
}

TEST(Buffering, ScreenOutputIsHandedOnAtLineEndsNotPerByte) {
    std::string bytes;
    int writes = 0;
    ConsoleParts parts;
    parts.mode = OutputMode::Screen;
    parts.output = std::make_unique<CountingSink>(bytes, writes);
    parts.flushThreshold = 16384;
    parts.flushAtLineEnd = true;
    auto console = makeConsole(std::move(parts));
    console->print("Ok to erase file 'C:\\A.BAK'   ? ");
    // With no line end yet and far below the threshold, the question stays held.
    EXPECT_EQ(writes, 0);
    console->clearLine();
    console->writeResultLine("C:\\A.BAK", "erased.");
    EXPECT_EQ(writes, 1);
    // Two line ends in one call still give one write.
    console->printLine("two\rlines");
    EXPECT_EQ(writes, 2);
    console->print("tail");
    // The sink goes with the console, but bytes and writes belong to the test and can still be
    // read.
    console.reset();  // the end hands on the rest
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "tail");
}

}  // namespace
}  // namespace qn
