#pragma once

namespace qn {

struct Run;

// The totals line (unless help is on) and the process end with ExitStatus.
[[noreturn]] void endRun(Run& r);

}  // namespace qn
