// The progress of a long overwrite on the console: its text, when it shows
// and is redrawn, where it fits, the exact bytes that draw and blank it, and
// nothing at all in stream mode. The console runs on a string with a clock
// the test sets.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "console/ConsoleSetup.h"
#include "console/Progress.h"

namespace qn {
namespace {

using namespace std::chrono_literals;

ProgressClock::time_point fakeNow{};
ProgressClock::time_point readFakeClock() { return fakeNow; }

constexpr std::int64_t GB = 1000 * 1000 * 1000;

TEST(ProgressText, PercentAndBytesInTheTotalsUnit) {
    struct Case {
        std::int64_t done;
        std::int64_t total;
        const char* text;
        const char* shortText;
    };
    const Case cases[] = {
        {4'440'000'000, 12 * GB, " 37%  4.4 of 12.0 GB", " 37%"},
        {0, 12 * GB, " 0%  0.0 of 12.0 GB", " 0%"},
        {12 * GB, 12 * GB, " 100% 12.0 of 12.0 GB", " 100%"},
        {12 * GB - 1, 12 * GB, " 99% 12.0 of 12.0 GB", " 99%"},  // 100 only when all is written
        {3'221'225'472 / 2, 3'221'225'472, " 50% 1.6 of 3.2 GB", " 50%"},
        {5'000'000, 120'000'000, " 4%   5.0 of 120.0 MB", " 4%"},
        {32'000, 640'000, " 5%  32.0 of 640.0 kB", " 5%"},
        {100, 500, " 20% 0.1 of 0.5 kB", " 20%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progressText(c.done, c.total), c.text) << c.done << " of " << c.total;
        EXPECT_EQ(shortProgressText(c.done, c.total), c.shortText) << c.done << " of " << c.total;
    }
}

class ProgressConsole : public ::testing::Test {
protected:
    std::string out;
    std::unique_ptr<Console> console;

    void open(OutputMode mode, int width = 80) {
        ConsoleParts parts;
        parts.mode = mode;
        parts.width = width;
        parts.output = std::make_unique<StringSink>(out);
        parts.keys = std::make_unique<ScriptedKeys>();
        parts.clock = readFakeClock;
        console = makeConsole(std::move(parts));
        fakeNow = ProgressClock::time_point{} + 1000h;
    }
    // The bytes written since the last call.
    std::string taken() {
        std::string bytes;
        bytes.swap(out);
        return bytes;
    }
    // One piece of the work at `at` after its start.
    std::string piece(ProgressClock::duration at, std::int64_t done, std::int64_t total = 12 * GB) {
        fakeNow = start + at;
        console->showProgress(done, total);
        return taken();
    }

    ProgressClock::time_point start = ProgressClock::time_point{} + 1000h;
};

std::string back(int columns) { return "\x1b[" + std::to_string(columns) + "D"; }

TEST_F(ProgressConsole, ShowsAfterASecondRedrawsAtMostFourTimesASecondAndBlanksBeforeOtherOutput) {
    open(OutputMode::Screen);
    console->print("Ok to erase file 'C:\\W\\BIG.DAT'   ? Y");
    taken();
    EXPECT_EQ(piece(0ms, 32'000), "");
    EXPECT_EQ(piece(999ms, 1 * GB), "") << "not before a second";
    const std::string first = " 9%  1.1 of 12.0 GB";
    EXPECT_EQ(piece(1000ms, 1'100'000'000), first + back(19));
    EXPECT_EQ(piece(1200ms, 1'200'000'000), "") << "the interval has not passed";
    // In place, from the same column; the one column longer text ends further right.
    EXPECT_EQ(piece(1250ms, 1'300'000'000), " 10%  1.3 of 12.0 GB" + back(20));
    EXPECT_EQ(piece(1500ms, 1'300'000'001), "") << "same text, nothing written";
    EXPECT_EQ(piece(1510ms, 12 * GB), " 100% 12.0 of 12.0 GB" + back(21)) << "the last piece is drawn at once";
    // Anything else written first blanks exactly what is drawn.
    console->print("x");
    EXPECT_EQ(taken(), std::string(21, ' ') + back(21) + "x");
    console->print("y");
    EXPECT_EQ(taken(), "y") << "blanked once only";
}

TEST_F(ProgressConsole, ClearLineReplacesItWithoutBlankingFirst) {
    open(OutputMode::Screen);
    console->print("Ok to erase file 'C:\\W\\BIG.DAT'   ? Y");
    piece(0ms, 32'000);
    ASSERT_NE(piece(1s, 2 * GB), "");
    console->clearLine();
    EXPECT_EQ(taken(), "\r" + std::string(79, ' ') + "\r");
}

TEST_F(ProgressConsole, ANewWorkBlanksTheOldTextAndWaitsItsOwnSecond) {
    open(OutputMode::Screen);
    piece(0ms, 32'000);
    ASSERT_EQ(piece(2s, 6 * GB), " 50%  6.0 of 12.0 GB" + back(20));
    start += 3s;
    EXPECT_EQ(piece(0ms, 32'000), std::string(20, ' ') + back(20)) << "done went back: another file";
    EXPECT_EQ(piece(500ms, 1 * GB), "");
    EXPECT_EQ(piece(1s, 2 * GB), " 16%  2.0 of 12.0 GB" + back(20));
}

// The text stays within the row and off its last column: the whole text,
// the percentage alone, or nothing.
TEST_F(ProgressConsole, FitsTheRoomLeftOnTheRow) {
    struct Case {
        int used;  // columns already used on the row
        std::string drawn;
    };
    const std::string full = " 37%  4.4 of 12.0 GB";
    const Case cases[] = {
        {0, full + back(20)},
        {59, full + back(20)},  // ends in column 79
        {60, " 37%" + back(4)},
        {75, " 37%" + back(4)},  // ends in column 79
        {76, ""},
        {79, ""},
        {80, ""},  // pending wrap
    };
    for (const Case& c : cases) {
        open(OutputMode::Screen);
        console->print(std::string(static_cast<std::size_t>(c.used), 'q'));
        taken();
        piece(0ms, 32'000);
        EXPECT_EQ(piece(1s, 4'440'000'000), c.drawn) << c.used << " columns used";
    }
}

TEST_F(ProgressConsole, StreamModeGetsNoProgressBytes) {
    open(OutputMode::Stream);
    console->print("Ok to erase file 'C:\\W\\BIG.DAT'   ? Y");
    taken();
    for (int tenth = 0; tenth <= 50; ++tenth) {
        EXPECT_EQ(piece(tenth * 100ms, (tenth + 1) * std::int64_t{200'000'000}), "");
    }
    console->clearLine();
    EXPECT_EQ(taken(), "\r\n" + std::string(79, ' '));
}

TEST_F(ProgressConsole, ClearProgressBlanksAtOnce) {
    open(OutputMode::Screen);
    piece(0ms, 32'000);
    ASSERT_NE(piece(1s, 1 * GB), "");
    console->clearProgress();
    EXPECT_EQ(taken(), std::string(19, ' ') + back(19));
    console->clearProgress();
    EXPECT_EQ(taken(), "");
}

}  // namespace
}  // namespace qn
