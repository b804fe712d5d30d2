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

constexpr std::array<Answer, 6> answers = {{
    {'Y', "Y"},
    {'y', "Y"},
    {'N', "N"},
    {'n', "N"},
    {'Q', "Q"},
    {'q', "Q"},
}};

}  // namespace

EngineConsole::EngineConsole(ConsoleParts parts)
    : parts_(std::move(parts)),
      engine_(parts_.mode, parts_.width, *parts_.output, parts_.display.get()),
      keys_(parts_.keys.get()) {}

EngineConsole::~EngineConsole() { engine_.flush(); }

void EngineConsole::followResize() {
    if (parts_.widthSource == nullptr) return;
    if (const int width = parts_.widthSource->changedWidth(); width > 0) engine_.resize(width);
}

void EngineConsole::done() {
    if (engine_.buffered() >= parts_.flushThreshold || (parts_.flushAtLineEnd && engine_.lineEnded())) engine_.flush();
}

void EngineConsole::print(std::string_view text) {
    followResize();
    engine_.item(text);
    done();
}

void EngineConsole::printLine(std::string_view text) {
    followResize();
    engine_.item(text);
    engine_.lineEnd();
    done();
}

void EngineConsole::printInteger(std::int64_t n) { print(integerText(n)); }

void EngineConsole::printTotal(float value) { print(totalText(value)); }

void EngineConsole::tabTo(int column) {
    followResize();
    engine_.tabTo(column);
    done();
}

void EngineConsole::clearLine() {
    followResize();
    engine_.clearLine();
    done();
}

void EngineConsole::clearScreen() {
    followResize();
    engine_.clearScreen();
    done();
}

void EngineConsole::beep() {
    engine_.bell();
    done();
}

void EngineConsole::writeResultLine(std::string_view name, std::string_view status) {
    followResize();
    engine_.item("`");
    engine_.item(name);
    engine_.item("'");
    engine_.tabTo(ResultColumn);
    engine_.item(status);
    engine_.lineEnd();
    done();
}

int EngineConsole::waitKey() {
    engine_.flush();  // nothing is held back while the user is waited for
    try {
        return keys_.waitKey();
    } catch (const EndSignalArrived&) {
        dieOfEndSignal();
    }
}

int EngineConsole::readKey() { return keys_.readKey(); }

std::string EngineConsole::readAnswer() {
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

void EngineConsole::waitAnyKey() {
    engine_.item("continued, press a key: ");
    waitKey();
}

void EngineConsole::waitForKey() { waitKey(); }

void EngineConsole::flush() { engine_.flush(); }

bool EngineConsole::endSignalled() const { return endSignalPending(); }

void EngineConsole::endIfSignalled() {
    if (!endSignalPending()) return;
    engine_.flush();
    dieOfEndSignal();
}

void EngineConsole::discardPendingKeys() {
    engine_.flush();
    pauseMilliseconds(DiscardPauseMs);
    keys_.discardPending();
}

}  // namespace qn
