/*
 * Joins the output engine, the key reader and the progress text into one console. A print first
 * takes the progress text off the row and picks up a changed terminal width, then writes into the
 * engine's buffer, and done() decides whether the buffer goes to the sink. Blocking waits for a
 * key flush first, so a prompt is visible before the program stops for it. An end signal takes
 * effect in such a wait or in endIfSignalled().
 */
#include "console/EngineConsole.h"

#include <array>

#include "console/Terminal.h"

namespace qn {

namespace {

constexpr long DiscardPauseMs = 200;

struct Answer {
    int key;
    const char* text;
};

// Both cases map to the upper-case text that is echoed and returned.
constexpr std::array<Answer, 6> answers = {{
    {'Y', "Y"},
    {'y', "Y"},
    {'N', "N"},
    {'n', "N"},
    {'Q', "Q"},
    {'q', "Q"},
}};

}  // namespace

// engine_ and keys_ point into parts_, not into the moved-from argument, so parts_ must stay the
// first member.
EngineConsole::EngineConsole(ConsoleParts parts)
    : parts_(std::move(parts)),
      engine_(parts_.mode, parts_.width, *parts_.output, parts_.display.get()),
      keys_(parts_.keys.get()) {}

// The body runs before the members are destroyed, so the last bytes still find their sink and
// terminal.
EngineConsole::~EngineConsole() {
    dropProgress();
    engine_.flush();
}

void EngineConsole::followResize() {
    if (parts_.widthSource == nullptr) return;
    if (const int width = parts_.widthSource->changedWidth(); width > 0) engine_.resize(width);
}

void EngineConsole::done() {
    // With a threshold of 0 this flushes after every operation; with 4096, 100 buffered bytes wait
    // unless a line ended and flushAtLineEnd is set.
    if (engine_.buffered() >= parts_.flushThreshold || (parts_.flushAtLineEnd && engine_.lineEnded())) engine_.flush();
}

void EngineConsole::dropProgress() {
    if (progress_.shown()) {
        engine_.overlay(progress_.take());
    } else {
        progress_.forget();
    }
}

void EngineConsole::print(std::string_view text) {
    dropProgress();
    followResize();
    engine_.item(text);
    done();
}

void EngineConsole::printLine(std::string_view text) {
    dropProgress();
    followResize();
    engine_.item(text);
    engine_.lineEnd();
    done();
}

void EngineConsole::printInteger(std::int64_t n) { print(integerText(n)); }

void EngineConsole::printTotal(float value) { print(totalText(value)); }

void EngineConsole::tabTo(int column) {
    dropProgress();
    followResize();
    engine_.tabTo(column);
    done();
}

// The progress never reaches the last column and so never wraps: it stands
// on the cursor's row, which this blanks anyway.
void EngineConsole::clearLine() {
    progress_.forget();
    followResize();
    engine_.clearLine();
    done();
}

void EngineConsole::clearScreen() {
    dropProgress();  // in stream mode the row is not cleared
    followResize();
    engine_.clearScreen();
    done();
}

void EngineConsole::beep() {
    dropProgress();
    engine_.bell();
    done();
}

void EngineConsole::writeResultLine(std::string_view name, std::string_view status) {
    dropProgress();
    followResize();
    engine_.item("`");
    engine_.item(name);
    engine_.item("'");
    // On a fresh 80-column line a 10-character name leaves the cursor at column 13, so 22 spaces
    // follow; a 40-character name is already past column 35, and the status goes to that column on
    // the next line.
    engine_.tabTo(ResultColumn);
    engine_.item(status);
    engine_.lineEnd();
    done();
}

int EngineConsole::waitKey() {
    dropProgress();
    engine_.flush();  // nothing is held back while the user is waited for
    try {
        return keys_.waitKey();
    } catch (const EndSignalArrived&) {
        // The flush above has already run, so the signal costs no buffered output.
        dieOfEndSignal();
    }
}

// Polling neither flushes nor removes the progress text, so it can run in the middle of long work.
int EngineConsole::readKey() { return keys_.readKey(); }

std::string EngineConsole::readAnswer() {
    for (;;) {
        int key = waitKey();
        for (const Answer& answer : answers) {
            // Keys outside the table, negative scan codes included, are swallowed and the wait
            // starts again.
            if (answer.key != key) continue;
            engine_.item(answer.text);
            engine_.flush();  // the echo shows while the answer is acted on
            return answer.text;
        }
    }
}

void EngineConsole::waitAnyKey() {
    dropProgress();
    engine_.item("continued, press a key: ");
    waitKey();
}

void EngineConsole::waitForKey() { waitKey(); }

void EngineConsole::flush() { engine_.flush(); }

bool EngineConsole::endSignalled() const { return endSignalPending(); }

void EngineConsole::showProgress(std::int64_t done, std::int64_t total) {
    if (engine_.mode() != OutputMode::Screen) return;
    followResize();  // a flag read unless the terminal was resized
    const ProgressClock::time_point now = parts_.clock != nullptr ? parts_.clock() : ProgressClock::now();
    const std::string bytes = progress_.update(done, total, engine_.column(), engine_.width(), now);
    if (bytes.empty()) return;
    engine_.overlay(bytes);
    // Flushed directly, since done() could hold these few bytes back below the threshold.
    engine_.flush();
}

void EngineConsole::clearProgress() {
    dropProgress();
    engine_.flush();
}

void EngineConsole::endIfSignalled() {
    if (!endSignalPending()) return;
    dropProgress();
    engine_.flush();
    // Death by a signal runs no destructors, so the output has to be out before this call.
    dieOfEndSignal();
}

void EngineConsole::discardPendingKeys() {
    engine_.flush();
    // Bytes still on their way get time to arrive and are dropped with the rest.
    pauseMilliseconds(DiscardPauseMs);
    keys_.discardPending();
}

}  // namespace qn
