#include "erase/RunTotals.h"

#include "app/Run.h"
#include "console/Console.h"
#include "erase/EndOfRun.h"
#include "platform/FileSystem.h"

namespace qn {

void countFile(RunTotals& totals, std::int64_t fileSize) {
    ++totals.fileCount;
    // Added in binary32 on purpose: the totals line shows that rounding.
    totals.byteTotal = totals.byteTotal + static_cast<float>(fileSize);
}

void endRun(Run& r) {
    const RunState& s = r.state;
    if (!s.options.help) {
        Console& console = r.console;
        console.printLine();
        console.printInteger(s.totals.fileCount);
        console.print(" files ");
        console.print(s.statusWord);
        console.print("   ");
        console.printTotal(s.totals.byteTotal);
        console.printLine(" bytes recovered.");
    }
    r.fs.exitProcess(s.exitStatus);
}

}  // namespace qn
