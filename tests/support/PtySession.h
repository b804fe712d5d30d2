#pragma once
// Runs a program in a new session whose controlling terminal is a fresh
// pseudo-terminal, so a test can type keys and watch what the program shows.
//
//   PtyOptions options;
//   options.args = {"*.BAK"};
//   options.env = driveEnv(tree.root());
//   PtySession pty(options);                 // started at once
//   ASSERT_TRUE(pty.waitForOutput("? ", 5000));
//   pty.type("y");
//   auto status = pty.waitExit(10000);       // killed on timeout: nullopt
//
// Standard output is the terminal (screen mode) or, with stdoutToPty off, a
// file (stream mode) read with streamOutput(). Standard error follows
// standard output. Standard input is the terminal unless stdinFile is set.
// The terminal's settings can be read at any time, also after the program
// ended (the test keeps the terminal open), to check that it put them back.

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/TerminalSettings.h"

namespace qn::test {

struct PtyOptions {
    std::string program = QN_BINARY;
    std::vector<std::string> args;           // after the program name
    std::map<std::string, std::string> env;  // the whole environment (PATH is added)
    std::filesystem::path cwd;               // empty: the test's own
    bool stdoutToPty = true;                 // false: a file, see streamOutput()
    std::filesystem::path stdinFile;         // empty: the terminal
    unsigned short rows = 25;
    unsigned short columns = 80;
    std::vector<int> ignoredSignals;  // SIG_IGN in the child, as nohup does for SIGHUP
};

class PtySession {
public:
    explicit PtySession(const PtyOptions& options);
    ~PtySession();  // kills the program if it still runs
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    pid_t pid() const { return pid_; }

    // Sends bytes as typed on the keyboard ("y", "\r", "\x1bOP" for F1).
    void type(std::string_view keys);
    // Everything the program wrote to the terminal so far, echo included.
    const std::string& output();
    // Waits until output() contains text; false on timeout.
    bool waitForOutput(std::string_view text, int timeoutMs);
    // Reads for the given time and returns what arrived meanwhile.
    std::string outputDuring(int milliseconds);
    // Stream mode: what the program wrote to its standard output file.
    std::string streamOutput() const;

    // Exit status, or 128 + signal; nullopt when it was killed after the timeout.
    std::optional<int> waitExit(int timeoutMs);
    void sendSignal(int signal) const;
    // Closes the terminal's master side: the program's terminal hangs up.
    void hangUp();

    // The terminal's settings now; settingsAtStart() as they were before it started.
    termios settings() const;
    const termios& settingsAtStart() const { return atStart_; }

private:
    void readAvailable(int timeoutMs);

    int master_ = -1;
    int slave_ = -1;  // kept open so the settings stay readable after the end
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string output_;
    std::filesystem::path stdoutFile_;
    termios atStart_{};
};

}  // namespace qn::test
