/*
 * Carries out console calls by laying text out through one output engine and taking keys from one
 * key source. Output calls end in done(), which decides whether the buffer goes to the sink now;
 * waits for a key flush first, so a prompt is visible. An ending signal is acted on only in a key
 * wait or in endIfSignalled(), after a flush. The setup functions and the scripted key source are
 * here too.
 */
#include "console/TerminalConsole.h"

#include <time.h>

#include <array>

#include "console/Terminal.h"

namespace qn {

namespace {

constexpr long DiscardPauseMs = 200;

struct Answer {
    int key;
    const char* text;
};

constexpr std::array<Answer, 6> answers = {{
    {'Y', "Y"},
    {'y', "Y"},
    {'N', "N"},
    {'n', "N"},
    {'Q', "Q"},
    {'q', "Q"},
}};

// nanosleep puts the unslept rest back into left, so an interrupted pause goes on instead of
// starting over; 200 ms becomes 0 s and 200000000 ns.
void pause(long milliseconds) {
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0) {
    }
}

}  // namespace

// The engine and the key reader use objects parts_ owns, so parts_ must be initialized before
// them. The key source is null when there is no terminal.
TerminalConsole::TerminalConsole(ConsoleParts parts)
    : parts_(std::move(parts)),
      engine_(parts_.mode, parts_.width, *parts_.output, parts_.display.get()),
      keys_(parts_.keys.get()) {}

TerminalConsole::~TerminalConsole() { engine_.flush(); }

void TerminalConsole::done() {
    if (engine_.buffered() >= parts_.flushThreshold || (parts_.flushAtLineEnd && engine_.lineEnded())) engine_.flush();
}

void TerminalConsole::print(std::string_view text) {
    engine_.item(text);
    done();
}

void TerminalConsole::printLine(std::string_view text) {
    engine_.item(text);
    engine_.lineEnd();
    done();
}

void TerminalConsole::printInteger(std::int64_t n) { print(integerText(n)); }

void TerminalConsole::printTotal(float value) { print(totalText(value)); }

void TerminalConsole::tabTo(int column) {
    engine_.tabTo(column);
    done();
}

void TerminalConsole::clearLine() {
    engine_.clearLine();
    done();
}

void TerminalConsole::clearScreen() {
    engine_.clearScreen();
    done();
}

void TerminalConsole::beep() {
    engine_.bell();
    done();
}

void TerminalConsole::writeResultLine(std::string_view name, std::string_view status) {
    engine_.item("`");
    engine_.item(name);
    engine_.item("'");
    engine_.tabTo(35);
    engine_.item(status);
    engine_.lineEnd();
    done();
}

// The catch needs no return value: dieOfEndSignal() never comes back.
int TerminalConsole::waitKey() {
    engine_.flush();  // nothing is held back while the user is waited for
    try {
        return keys_.waitKey();
    } catch (const EndSignalArrived&) {
        dieOfEndSignal();
    }
}

int TerminalConsole::readKey() { return keys_.readKey(); }

// Other keys are dropped without an echo and the wait starts again; 'y' echoes and returns "Y".
std::string TerminalConsole::readAnswer() {
    for (;;) {
        int key = waitKey();
        for (const Answer& answer : answers) {
            if (answer.key != key) continue;
            engine_.item(answer.text);
            engine_.flush();  // the echo shows while the answer is acted on
            return answer.text;
        }
    }
}

void TerminalConsole::waitAnyKey() {
    engine_.item("continued, press a key: ");
    waitKey();
}

void TerminalConsole::waitForKey() { waitKey(); }

void TerminalConsole::flush() { engine_.flush(); }

// Flushed here because the process ends without running the destructor.
void TerminalConsole::endIfSignalled() {
    if (!endSignalPending()) return;
    engine_.flush();
    dieOfEndSignal();
}

// Keys that arrive during the pause are dropped as well.
void TerminalConsole::discardPendingKeys() {
    engine_.flush();
    pause(DiscardPauseMs);
    keys_.discardPending();
}

// Defined here, where Terminal.h makes RawTerminal a complete type, which deleting it needs.
ConsoleParts::ConsoleParts() = default;
ConsoleParts::~ConsoleParts() = default;
ConsoleParts::ConsoleParts(ConsoleParts&&) noexcept = default;
ConsoleParts& ConsoleParts::operator=(ConsoleParts&&) noexcept = default;

std::unique_ptr<Console> makeConsole(ConsoleParts parts) { return std::make_unique<TerminalConsole>(std::move(parts)); }

std::unique_ptr<Console> makeStringConsole(OutputMode mode, std::string& output, std::string keys, int width) {
    ConsoleParts parts;
    parts.mode = mode;
    parts.width = width;
    parts.output = std::make_unique<StringSink>(output);
    parts.keys = std::make_unique<ScriptedKeys>(std::move(keys));
    return makeConsole(std::move(parts));
}

// Hands over the whole script at once, leaving nothing for a second call.
bool ScriptedKeys::takeAvailable(std::string& bytes) {
    bytes += bytes_;
    bytes_.clear();
    return false;  // nothing more comes unless a test adds it
}

// Sleeps only when the script is used up; a zero or negative timeout returns at once.
void ScriptedKeys::waitForInput(int timeoutMs) {
    if (bytes_.empty() && timeoutMs > 0) pause(timeoutMs);
}

}  // namespace qn
