#pragma once

#include "app/RunState.h"

namespace qn {

class Console;
class FileSystem;

// The whole run; ends through exitProcess (RunExit) or a RunFailure.
[[noreturn]] void run(RunState& state, Console& console, FileSystem& fs);

// The process around the run: console, file system, failure report, status.
int runProcess(int argc, char** argv);

}  // namespace qn
