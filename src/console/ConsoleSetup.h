#pragma once
// Building a console from parts: where the bytes go and where the keys come
// from. openProcessConsole() uses the terminal; tests and other modules can
// run the same output engine and key reader in-process with a string and a
// scripted key source.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "console/Console.h"
#include "console/Progress.h"

namespace qn {

// Receives the output bytes when the console flushes.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(std::string_view bytes) = 0;
};

// Appends everything to a string owned by the caller.
class StringSink final : public ByteSink {
public:
    explicit StringSink(std::string& target) : target_(target) {}
    void write(std::string_view bytes) override { target_.append(bytes); }

private:
    std::string& target_;
};

// The bytes typed on the keyboard.
class KeySource {
public:
    virtual ~KeySource() = default;
    // Appends the bytes typed so far, without waiting. False when no more can
    // ever come (no keyboard, terminal hung up, script used up); bytes
    // appended in the same call still count.
    virtual bool takeAvailable(std::string& bytes) = 0;
    // Blocks until bytes may be there or timeoutMs has passed (negative: no
    // limit). May return early; the caller asks takeAvailable again.
    virtual void waitForInput(int timeoutMs) = 0;
};

// Keys given in advance, as the bytes a terminal would send ("y", "\r",
// "\x1bOP" for F1). More can be added between questions. Once all are
// taken, a wait for a key fails as with no keyboard.
class ScriptedKeys final : public KeySource {
public:
    explicit ScriptedKeys(std::string bytes = {}) : bytes_(std::move(bytes)) {}
    void add(std::string_view bytes) { bytes_.append(bytes); }
    bool takeAvailable(std::string& bytes) override;
    void waitForInput(int timeoutMs) override;

private:
    std::string bytes_;
};

// The width of a terminal that may change size while the run goes on.
class WidthSource {
public:
    virtual ~WidthSource() = default;
    // The new column count once the terminal reported a change, else 0.
    virtual int changedWidth() = 0;
};

class RawTerminal;

struct ConsoleParts {
    ConsoleParts();
    ~ConsoleParts();
    ConsoleParts(ConsoleParts&&) noexcept;
    ConsoleParts& operator=(ConsoleParts&&) noexcept;

    OutputMode mode = OutputMode::Stream;
    int width = StandardWidth;
    std::unique_ptr<ByteSink> output;          // standard output; required
    std::unique_ptr<ByteSink> display;         // stream mode: where clearScreen clears; may be null
    std::unique_ptr<KeySource> keys;           // null: no keyboard
    std::unique_ptr<WidthSource> widthSource;  // null: the width never changes
    bool standardStreamsAreTerminal = false;
    // Output is handed to the sink once this many bytes are buffered (0: at
    // once), before every wait and on flush(); with flushAtLineEnd also after
    // every operation that ended a line.
    std::size_t flushThreshold = 0;
    bool flushAtLineEnd = false;
    std::unique_ptr<RawTerminal> terminal;  // put back when the console is destroyed
    // The time for showProgress; null: the steady clock.
    ProgressClock::time_point (*clock)() = nullptr;
};

std::unique_ptr<Console> makeConsole(ConsoleParts parts);

// Sleeps the whole time, through signals.
void pauseMilliseconds(long milliseconds);

// In-process console writing straight into `output` (no buffering; the
// string must outlive the console), keys from `keys`.
std::unique_ptr<Console> makeStringConsole(OutputMode mode, std::string& output, std::string keys = {},
                                           int width = StandardWidth);

}  // namespace qn
