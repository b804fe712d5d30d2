#pragma once

#include "app/RunState.h"

namespace qn {

class Console;
class FileSystem;

// What every step of the run works with.
struct Run {
    RunState state;
    Console& console;
    FileSystem& fs;
};

// The whole run; ends through exitProcess (RunExit) or a RunFailure.
[[noreturn]] void run(Run& r);

// The process around the run: console, file system, failure report, status.
int runProcess(int argc, char** argv);

}  // namespace qn
