/*
 * Carries a run from the raw arguments to its exit status. run builds and parses the argument
 * line, shows header, help or collected messages, then passes each file-spec to the erase engine;
 * RunState carries the results from step to step. runProcess opens the console and the file system
 * around it and turns RunExit and RunFailure into a status.
 */
#include "app/Run.h"

#include "app/FailureReport.h"
#include "app/HelpAndVersion.h"
#include "cli/ArgumentBlanks.h"
#include "cli/ArgumentLine.h"
#include "cli/HelpScreen.h"
#include "cli/Options.h"
#include "console/Console.h"
#include "erase/EndOfRun.h"
#include "erase/EraseRun.h"
#include "erase/FileSpec.h"
#include "platform/FileSystem.h"
#include "platform/RunFailure.h"

namespace qn {

void run(RunState& state, Console& console, FileSystem& fs) {
    CommandLine& commandLine = state.commandLine;
    // A reference, so the tests below see what parseOptions sets later.
    const RunOptions& options = commandLine.options;
    const MessageSink addMessage = [&state](std::string_view message) { addPendingMessage(state, message); };

    console.printLine();

    commandLine.scanner.setDelimiter(' ');
    buildArgumentLine(commandLine, fs);
    splitWords(commandLine);
    // Runs before parseOptions, so messages about blanks come first in the pending text.
    const ArgumentBlanks blanks = checkArgumentBlanks(fs, addMessage);
    parseOptions(commandLine, addMessage);

    // The file-spec count is checked only after this, so a wrong count alone brings no header.
    if (!state.lastErrorMessage.empty() || options.help) showHeader(options, console);

    if (options.help) {
        showHelp(console);
    } else {
        checkFileSpecCount(commandLine, addMessage);
    }
    // Help lets the file-specs run, but not the pieces of a split argument.
    if ((!options.help || blanks == ArgumentBlanks::Refused) && !state.pendingMessages.empty()) {
        console.beep();
        console.printLine(state.pendingMessages);
        state.exitStatus = 1;
    }

    if (state.exitStatus != 0) fs.exitProcess(state.exitStatus);

    finishStatusWord(commandLine);
    EraseRun eraseRun{options, commandLine.statusWord, state.totals, state.exitStatus, console, fs};

    // With type on, this single question is skipped. Any answer but "Y" ends the run before a
    // file-spec is begun.
    if (options.query && !options.type) {
        console.print("Ok to erase files ? ");
        if (console.readAnswer() != "Y") endRun(eraseRun);
    }

    // With the separator as word 3 the count is 2, so words 1 and 2 are processed; "qn /HELP" has
    // none and goes straight to endRun.
    for (int index = 1; index <= fileSpecCount(commandLine); ++index) {
        console.endIfSignalled();
        beginFileSpec(eraseRun, commandLine.words[static_cast<std::size_t>(index)]);
    }

    endRun(eraseRun);
}

int runProcess(int argc, char** argv) {
    // Answered before the terminal is touched: no raw mode, no clearing.
    if (std::optional<int> status = answerConvention(argc, argv)) return *status;
    // Declared outside the try block because both handlers still need it.
    std::unique_ptr<Console> console = openProcessConsole();
    try {
        std::unique_ptr<FileSystem> fs = openProcessFileSystem(argc, argv);
        RunState state;
        run(state, *console, *fs);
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
