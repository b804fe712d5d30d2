#pragma once
// Runs the program on a pseudo-terminal of 80 by 25 as a job of its own:
// a session leader holds the terminal and the program runs in a separate,
// foreground process group, as under a shell. Its group is therefore not
// orphaned, so a stop signal would really stop it, and the test can send
// signals to the program itself while it waits for a key.

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/TerminalSettings.h"

namespace qn::test {

class TerminalJob {
public:
    TerminalJob(const std::string& program, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env, const std::filesystem::path& cwd);
    ~TerminalJob();
    TerminalJob(const TerminalJob&) = delete;
    TerminalJob& operator=(const TerminalJob&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads output until it holds `text` after what earlier waits consumed.
    bool waitForOutput(std::string_view text, int timeoutMs = 10000);
    // True when the program's state in /proc is `state` (e.g. 'S', 'D', 'R').
    bool processState(char state) const;
    void send(std::string_view keys) const;
    // The terminal's settings as the program and the user see them.
    termios settings() const;
    // Waits for the end: exit status or 128 + signal; -1 after a timeout
    // (the job is killed then).
    int wait(int timeoutMs = 20000);
    // For a wait that drops the keys typed ahead of it (the failure
    // report's): sends the key now and then until the program ends.
    int pressUntilEnd(std::string_view key, int timeoutMs = 20000);

    const std::string& output() const { return output_; }
    // The output since the last successful waitForOutput.
    std::string outputSinceMark() const { return output_.substr(mark_); }

    // The settings a fresh terminal has before the program starts.
    const termios& initialSettings() const { return initial_; }

private:
    void readAvailable(int timeoutMs);
    bool ended(int timeoutMs);  // true once the program has ended

    int master_ = -1;
    int slave_ = -1;  // kept open so the settings outlive the program
    pid_t leader_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
    std::string output_;
    std::size_t mark_ = 0;
    termios initial_{};
};

}  // namespace qn::test
