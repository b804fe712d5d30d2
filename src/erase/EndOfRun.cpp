/*
 * Prints the closing totals line, unless help is on, and ends the process with the run's exit
 * status.
 */
#include "erase/EndOfRun.h"

#include "console/Console.h"
#include "erase/EraseRun.h"
#include "platform/FileSystem.h"

namespace qn {

void endRun(const EraseRun& run) {
    if (!run.options.help) {
        Console& console = run.console;
        console.printLine();
        console.printInteger(run.totals.fileCount);
        console.print(" files ");
        console.print(run.statusWord);
        console.print("   ");
        console.printTotal(run.totals.byteTotal);
        console.printLine(" bytes recovered.");
    }
    // reportFile has set this to 1 if a file was not secured.
    run.fs.exitProcess(run.exitStatus);
}

}  // namespace qn
