#include "app/FailureReport.h"

#include "console/Console.h"
#include "platform/RunFailure.h"

namespace qn {

void reportFailure(Console& console, const RunFailure& failure) {
    console.printLine();
    console.printLine(failureReportText(failure));
    if (console.standardStreamsAreTerminal()) {
        console.printLine();
        console.print("Hit any key to return to system");
        console.discardPendingKeys();
        try {
            console.waitForKey();
        } catch (const RunFailure&) {
            // The keyboard went away; the report is out, so just end.
        }
        console.printLine();
    }
    console.flush();
}

}  // namespace qn
