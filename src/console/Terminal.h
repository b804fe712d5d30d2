#pragma once
// The process's terminal: output to a file descriptor, keys from the
// controlling terminal, and the raw keyboard mode for the whole run.

#include <string>
#include <string_view>

#include "console/ConsoleSetup.h"

namespace qn {

// Writes to a file descriptor it does not own. Interrupted and partial
// writes are continued; a write the system refuses loses its text, as a
// redirected console's did, and the run goes on.
class FdSink final : public ByteSink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    void write(std::string_view bytes) override;

private:
    int fd_;
};

// The column count of the terminal on fd; 0 when it tells none.
int terminalColumns(int fd);

// A terminal that changes size sends SIGWINCH, whose handler only notes it;
// the console asks here before its next output and lays out the lines from
// the next line start on with the new width.
class TerminalWidth final : public WidthSource {
public:
    explicit TerminalWidth(int fd) : fd_(fd) {}
    int changedWidth() override;

private:
    int fd_;
};

class RawTerminal;

// SIGTERM and SIGHUP do not end the run where they strike: their handler
// puts the terminal back and notes the signal, and the run ends by it at the
// next safe point (between files, between overwrite pieces, in a wait for a
// key) with its output flushed. So a file is never left half reported, and
// the result lines of the files already erased are not lost. A second
// signal of the two ends the process at once.
bool endSignalPending();
[[noreturn]] void dieOfEndSignal();

// Thrown out of a wait for a key when an ending signal arrived.
struct EndSignalArrived {};

// Keys from the raw terminal, read without blocking. Once the terminal has
// hung up (end of file, I/O error) no more keys can come.
class TerminalKeys final : public KeySource {
public:
    explicit TerminalKeys(RawTerminal& terminal) : terminal_(terminal) {}
    bool takeAvailable(std::string& bytes) override;
    void waitForInput(int timeoutMs) override;

private:
    RawTerminal& terminal_;
    bool hungUp_ = false;
};

// The controlling terminal, /dev/tty, with its input switched to raw (no
// line editing, no echo, no signals from keys, no flow control, CR kept as
// CR; output flags untouched) and SIGINT, SIGQUIT and SIGTSTP ignored.
// The settings and signal dispositions found are put back on destruction,
// by SIGTERM and SIGHUP (see endSignalPending) and by std::terminate.
// SIGWINCH is only noted, for TerminalWidth. SIGPIPE is ignored for the
// run so a reader that went away loses the text instead of ending the run
// with the terminal left raw.
//
// A process started in the background leaves the terminal to the shell
// until it first needs a key (job control stops it there, as usual), so a
// run that asks nothing never stops for the terminal.
//
// Only one may exist at a time (the signal handler needs its state).
class RawTerminal {
public:
    RawTerminal();
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    // -1 when the process has no controlling terminal.
    int fd() const { return fd_; }
    // Switches the input to raw if that has not happened yet.
    void enterRaw();

private:
    int fd_ = -1;
    bool raw_ = false;
};

}  // namespace qn
