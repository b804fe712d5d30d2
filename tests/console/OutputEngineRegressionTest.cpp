// Inputs the fuzzing found that broke the output engine, kept so they stay
// mended.

#include <gtest/gtest.h>

#include <string>

#include "console/ConsoleSetup.h"

namespace qn {
namespace {

// A screen narrower than eight columns has no tab stop: the tab used to
// write spaces for ever (the run hung, its memory growing without end).
// Found with the message of the option word "+\xfbP\t" at a width of 6.
TEST(OutputEngineRegression, TabOnAScreenNarrowerThanATabStopEndsAtTheRowsEdge) {
    for (int width = 1; width <= 7; ++width) {
        SCOPED_TRACE(width);
        std::string out;
        auto console = makeStringConsole(OutputMode::Screen, out, {}, width);
        console->print("A\tB");
        console->flush();
        // "A", spaces to the end of its row (at least one), then "B" on the next row.
        EXPECT_EQ(out, "A" + std::string(static_cast<std::size_t>(width > 1 ? width - 1 : 1), ' ') + "B");
    }

    std::string out;
    auto console = makeStringConsole(OutputMode::Screen, out, {}, 6);
    console->printLine("Invalid Option: +\xfbP\t");
    console->printLine("next");
    console->flush();
    EXPECT_NE(out.find("next"), std::string::npos);
}

// From eight columns on the stops are reached as before.
TEST(OutputEngineRegression, TabStopsOfWideEnoughScreensAreUnchanged) {
    struct Case {
        int width;
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {8, "A\tB", "A" + std::string(7, ' ') + "B"},
        {10, "ABCDEFGHI\tJ", "ABCDEFGHI" + std::string(9, ' ') + "J"},  // on to column 9 of the next row
        {80, "A\tB", "A" + std::string(7, ' ') + "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        std::string out;
        auto console = makeStringConsole(OutputMode::Screen, out, {}, c.width);
        console->print(c.text);
        console->flush();
        EXPECT_EQ(out, c.bytes);
    }
}

}  // namespace
}  // namespace qn
