#include "erase/RunTotals.h"

namespace qn {

void countFile(RunTotals& totals, std::int64_t fileSize) {
    ++totals.fileCount;
    // Added in binary32 on purpose: the totals line shows that rounding.
    totals.byteTotal = totals.byteTotal + static_cast<float>(fileSize);
}

}  // namespace qn
