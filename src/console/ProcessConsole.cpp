// The console of this process, on its standard output and controlling terminal.

#include <sys/ioctl.h>
#include <unistd.h>

#include "console/ConsoleSetup.h"
#include "console/Terminal.h"

namespace qn {

namespace {

// Large enough that a long listing costs few system calls; screen output is
// handed on at every line end anyway.
constexpr std::size_t FlushThreshold = 16384;

int terminalWidth(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return StandardWidth;
}

}  // namespace

std::unique_ptr<Console> openProcessConsole() {
    ConsoleParts parts;
    bool screen = isatty(STDOUT_FILENO) == 1;
    parts.mode = screen ? OutputMode::Screen : OutputMode::Stream;
    parts.width = screen ? terminalWidth(STDOUT_FILENO) : StandardWidth;
    parts.standardStreamsAreTerminal = isatty(STDIN_FILENO) == 1 && screen;
    parts.output = std::make_unique<FdSink>(STDOUT_FILENO);
    parts.terminal = std::make_unique<RawTerminal>();
    if (parts.terminal->fd() >= 0) {
        if (!screen) parts.display = std::make_unique<FdSink>(parts.terminal->fd());
        parts.keys = std::make_unique<TerminalKeys>(*parts.terminal);
    }
    parts.flushThreshold = FlushThreshold;
    parts.flushAtLineEnd = screen;
    return makeConsole(std::move(parts));
}

}  // namespace qn
