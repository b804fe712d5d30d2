#pragma once
// Runs the built qn program as a child process without a controlling
// terminal: standard input from /dev/null (or a file), standard output and
// standard error captured, environment given in full.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qn::test {

struct QnResult {
    int status = -1;        // exit status, or 128 + signal
    bool timedOut = false;  // killed after the time limit
    std::string out;        // standard output bytes
    std::string err;        // standard error bytes
};

struct QnRun {
    std::vector<std::string> args;           // after the program name
    std::map<std::string, std::string> env;  // the whole environment (PATH is added)
    std::filesystem::path cwd;               // empty: the test's own
    std::filesystem::path stdinFile;         // empty: /dev/null
    int timeoutSeconds = 60;
    std::string program = QN_BINARY;
};

QnResult runQn(const QnRun& run);

// Environment mapping drive C: (and others) to test folders.
std::map<std::string, std::string> driveEnv(const std::filesystem::path& c);

}  // namespace qn::test
