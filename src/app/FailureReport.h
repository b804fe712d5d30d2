#pragma once

namespace qn {

class Console;
struct RunFailure;

// Writes the platform's error report and, when the user sits at the
// terminal, waits for a key as the report asks.
void reportFailure(Console& console, const RunFailure& failure);

}  // namespace qn
