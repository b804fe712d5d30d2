#pragma once

#include <cstdint>

namespace qn {

struct RunTotals {
    std::int64_t fileCount = 0;  // wider than the classic 16 bits on purpose
    float byteTotal = 0.0f;      // binary32, so the totals line keeps its rounding
};

// Adds one file; the size is added as a binary32 value.
void countFile(RunTotals& totals, std::int64_t fileSize);

}  // namespace qn
