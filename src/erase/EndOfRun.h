#pragma once

namespace qn {

struct EraseRun;

// The totals line (unless help is on) and the process end with the exit status.
[[noreturn]] void endRun(const EraseRun& run);

}  // namespace qn
