#include "erase/MatchEnumerator.h"

#include "app/Run.h"
#include "console/Console.h"
#include "erase/DirectoryRemover.h"
#include "erase/EndOfRun.h"
#include "erase/FileEraser.h"
#include "erase/FileSpec.h"
#include "platform/FileSystem.h"

namespace qn {

void enumerate(Run& r, FileSpecParts& parts) {
    const RunOptions& options = r.state.options;
    Console& console = r.console;
    // With type off the one global question was asked already; a spec
    // without wildcards names its file and needs no question.
    const bool ask = options.query && options.type && parts.wildcard;

    while (!parts.currentName.empty()) {
        console.endIfSignalled();
        ++parts.matches;
        parts.currentName = parts.directoryPart + parts.currentName;

        bool erase = true;
        if (ask) {
            console.print("Ok to erase file '");
            console.print(parts.currentName);
            console.print("'   ? ");
            const std::string answer = console.readAnswer();
            if (answer == "Q") endRun(r);
            if (answer == "N") {
                console.printLine();
                erase = false;
            }
        }
        if (erase) eraseFile(r, parts.currentName);

        parts.currentName = r.fs.findNext();
    }

    if (parts.matches == 0) console.writeResultLine(parts.spec, "no matches found.");
    if (options.rmdir) removeDirectory(r, parts.directoryPart);
}

}  // namespace qn
