/*
 * Assembles consoles from ready-made parts, including one that writes to a string and reads
 * scripted keys, and provides the sleep that outlasts signals.
 */
#include "console/ConsoleSetup.h"

#include <time.h>

#include "console/EngineConsole.h"
#include "console/Terminal.h"

namespace qn {

void pauseMilliseconds(long milliseconds) {
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000};
    // An interrupted nanosleep leaves the remainder in left, so the next round sleeps only that.
    while (nanosleep(&left, &left) != 0) {
    }
}

// Defined here because destroying the unique_ptr needs RawTerminal complete, and the header only
// forward-declares it.
ConsoleParts::ConsoleParts() = default;
ConsoleParts::~ConsoleParts() = default;
ConsoleParts::ConsoleParts(ConsoleParts&&) noexcept = default;
ConsoleParts& ConsoleParts::operator=(ConsoleParts&&) noexcept = default;

std::unique_ptr<Console> makeConsole(ConsoleParts parts) { return std::make_unique<EngineConsole>(std::move(parts)); }

std::unique_ptr<Console> makeStringConsole(OutputMode mode, std::string& output, std::string keys, int width) {
    ConsoleParts parts;
    parts.mode = mode;
    parts.width = width;
    parts.output = std::make_unique<StringSink>(output);
    parts.keys = std::make_unique<ScriptedKeys>(std::move(keys));
    return makeConsole(std::move(parts));
}

bool ScriptedKeys::takeAvailable(std::string& bytes) {
    bytes += bytes_;
    bytes_.clear();
    return false;  // nothing more comes unless a test adds it
}

void ScriptedKeys::waitForInput(int timeoutMs) {
    // A negative timeout (no limit) returns at once, as nothing would end such a wait.
    if (bytes_.empty() && timeoutMs > 0) pauseMilliseconds(timeoutMs);
}

}  // namespace qn
