#include "app/Run.h"

#include "app/FailureReport.h"
#include "app/LinuxConventions.h"
#include "cli/ArgumentLine.h"
#include "cli/HelpScreen.h"
#include "cli/Options.h"
#include "console/Console.h"
#include "erase/EndOfRun.h"
#include "erase/FileSpec.h"
#include "platform/FileSystem.h"
#include "platform/RunFailure.h"

namespace qn {

void run(Run& r) {
    RunState& s = r.state;
    Console& console = r.console;

    console.printLine();

    s.scanner.setDelimiter(' ');
    buildArgumentLine(s, r.fs);
    splitWords(s);
    parseOptions(s);

    if (!s.lastErrorMessage.empty() || s.options.help) showHeader(s, console);

    if (s.options.help) {
        showHelp(console);
    } else {
        checkFileSpecCount(s);
        if (!s.pendingMessages.empty()) {
            console.beep();
            console.printLine(s.pendingMessages);
            s.exitStatus = 1;
        }
    }

    if (s.exitStatus != 0) r.fs.exitProcess(s.exitStatus);

    finishStatusWord(s);

    if (s.options.query && !s.options.type) {
        console.print("Ok to erase files ? ");
        if (console.readAnswer() != "Y") endRun(r);
    }

    s.fileSpecCount = s.firstOptionWordIndex - 1;
    for (int index = 1; index <= s.fileSpecCount; ++index) {
        console.endIfSignalled();
        beginFileSpec(r, index);
    }

    endRun(r);
}

int runProcess(int argc, char** argv) {
    // Answered before the terminal is touched: no raw mode, no clearing.
    if (std::optional<int> status = answerConvention(argc, argv)) return *status;
    std::unique_ptr<Console> console = openProcessConsole();
    try {
        std::unique_ptr<FileSystem> fs = openProcessFileSystem(argc, argv);
        Run r{RunState{}, *console, *fs};
        run(r);
    } catch (const RunExit& exit) {
        console->flush();
        return exit.status;
    } catch (const RunFailure& failure) {
        // The file system is gone by now, so every file is closed.
        reportFailure(*console, failure);
        return 255;
    }
}

}  // namespace qn
