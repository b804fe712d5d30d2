/*
 * Walks the matches of one file-spec and erases them, directly or through a batch, then removes
 * the directory if asked. currentName arrives holding the first match, gets the directory part put
 * in front, and is refilled by findNext until an empty name ends the loop. The batch is completed
 * after the loop because files may still be waiting in it, and before the removal, which needs an
 * empty directory.
 */
#include "erase/MatchEnumerator.h"

#include "console/Console.h"
#include "erase/BatchEraser.h"
#include "erase/DirectoryRemover.h"
#include "erase/EndOfRun.h"
#include "erase/EraseRun.h"
#include "erase/FileEraser.h"
#include "erase/FileSpec.h"
#include "platform/FileSystem.h"

namespace qn {

void enumerate(EraseRun& run, FileSpecParts& parts) {
    const RunOptions& options = run.options;
    Console& console = run.console;
    // With type off the one global question was asked already; a spec
    // without wildcards names its file and needs no question.
    const bool ask = options.query && options.type && parts.wildcard;
    const EraseOrder order = eraseOrderFor(options, ask, parts.wildcard);
    EraseBatch batch;

    while (!parts.currentName.empty()) {
        endIfSignalled(run, batch);
        ++parts.matches;
        parts.currentName = parts.directoryPart + parts.currentName;

        bool erase = true;
        if (ask) {
            console.print("Ok to erase file '");
            console.print(parts.currentName);
            console.print("'   ? ");
            const std::string answer = console.readAnswer();
            // An answer other than "Q" or "N", an empty one included, lets the file be erased.
            if (answer == "Q") endRun(run);
            if (answer == "N") {
                console.printLine();
                erase = false;
            }
        }
        if (erase && order == EraseOrder::Batched) {
            eraseInBatch(run, batch, parts.currentName);
        } else if (erase) {
            eraseFile(run, parts.currentName);
        }

        parts.currentName = run.fs.findNext();
    }
    completeBatch(run, batch);

    if (parts.matches == 0) console.writeResultLine(parts.spec, "no matches found.");
    if (options.rmdir) removeDirectory(run.fs, run.console, parts.directoryPart);
}

}  // namespace qn
