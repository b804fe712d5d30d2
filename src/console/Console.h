#pragma once
// All text output and key input of the program.
//
// Screen mode when standard output is a terminal, stream mode otherwise.
// Output is buffered and flushed before every wait for a key, before an error
// report and at the end. Keys come from the controlling terminal only.
//
// (Interface fixed for the other modules; construction and internals belong
// to the console module.)

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qn {

enum class OutputMode { Screen, Stream };

// The display the texts are laid out for, where a terminal does not say otherwise.
inline constexpr int StandardWidth = 80;
// Where a result line's status starts.
inline constexpr int ResultColumn = 35;
// A tab goes on to the next multiple of this, plus one.
inline constexpr int TabStop = 8;

class Console {
public:
    virtual ~Console() = default;

    virtual OutputMode mode() const = 0;
    virtual int width() const = 0;

    virtual void print(std::string_view text) = 0;
    virtual void printLine(std::string_view text = {}) = 0;
    virtual void printInteger(std::int64_t n) = 0;
    virtual void printTotal(float value) = 0;
    virtual void tabTo(int column) = 0;
    virtual void clearLine() = 0;
    virtual void clearScreen() = 0;
    virtual void beep() = 0;
    virtual void writeResultLine(std::string_view name, std::string_view status) = 0;

    // 0 when no key waits; 1..255 a character; negative: minus a scan code.
    virtual int readKey() = 0;
    // Blocks for Y, N or Q (either case), echoes the upper-case letter.
    virtual std::string readAnswer() = 0;
    // "continued, press a key: " and a wait for any key.
    virtual void waitAnyKey() = 0;
    // Blocks until any key is pressed; consumes it, echoes nothing.
    virtual void waitForKey() = 0;

    virtual void flush() = 0;

    // Progress of a long piece of work, done of total bytes, called as it
    // goes on (screen mode only; nothing in stream mode). It shows after
    // about a second on the cursor's row, after what the row holds, and goes
    // away before anything else is written; clearProgress() takes it away now.
    virtual void showProgress(std::int64_t /*done*/, std::int64_t /*total*/) {}
    virtual void clearProgress() {}

    // A safe point for SIGTERM and SIGHUP: when one has arrived, the output
    // is flushed, the terminal put back and the process ends by the signal.
    virtual void endIfSignalled() {}
    // Whether one has arrived, for work that must first finish what it began.
    virtual bool endSignalled() const { return false; }

    // For the failure report: standard input and output are both the terminal.
    virtual bool standardStreamsAreTerminal() const = 0;
    // Drops keys typed ahead (after a short pause), for the failure report.
    virtual void discardPendingKeys() = 0;
};

// The console of this process: mode from standard output, keys from /dev/tty,
// terminal input raw for the whole run and restored when it is destroyed.
std::unique_ptr<Console> openProcessConsole();

// Number texts: sign position, number, one trailing space.
std::string integerText(std::int64_t n);
std::string totalText(float value);

}  // namespace qn
