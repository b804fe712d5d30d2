// The console of this process, on its standard output and controlling terminal.

#include <unistd.h>

#include "console/ConsoleSetup.h"
#include "console/Terminal.h"

namespace qn {

namespace {

// Large enough that a long listing costs few system calls; screen output is
// handed on at every line end anyway.
constexpr std::size_t FlushThreshold = 16384;

}  // namespace

std::unique_ptr<Console> openProcessConsole() {
    ConsoleParts parts;
    bool screen = isatty(STDOUT_FILENO) == 1;
    parts.mode = screen ? OutputMode::Screen : OutputMode::Stream;
    parts.standardStreamsAreTerminal = isatty(STDIN_FILENO) == 1 && screen;
    parts.output = std::make_unique<FdSink>(STDOUT_FILENO);
    // The size-change handler first, so no change after the first read is missed.
    parts.terminal = std::make_unique<RawTerminal>();
    parts.width = StandardWidth;
    if (screen) {
        parts.widthSource = std::make_unique<TerminalWidth>(STDOUT_FILENO);
        if (const int columns = terminalColumns(STDOUT_FILENO); columns > 0) parts.width = columns;
    }
    if (parts.terminal->fd() >= 0) {
        if (!screen) parts.display = std::make_unique<FdSink>(parts.terminal->fd());
        parts.keys = std::make_unique<TerminalKeys>(*parts.terminal);
    }
    parts.flushThreshold = FlushThreshold;
    parts.flushAtLineEnd = screen;
    return makeConsole(std::move(parts));
}

}  // namespace qn
