/*
 * Drives a program inside a private tmux server by running the tmux client once per action and
 * reading back what it prints. The constructor builds one shell line and starts the server with
 * it, and later calls reach that server through the socket in the session's temporary folder. Keys
 * go in by send-keys and the screen comes back by capture-pane, while the waiting methods poll
 * these one-shot queries until a deadline. The exit status comes first from a file in the same
 * folder, then from tmux. The destructor stops the server before it removes the folder.
 */
#include "support/TmuxSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/Deadline.h"

extern char** environ;

namespace qn::test {

namespace {

// Single quotes keep the shell from expanding anything. A quote inside the word closes the string,
// adds an escaped quote and reopens it, so a'b becomes 'a'\''b'.
std::string shellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct Output {
    int status = -1;
    std::string text;
};

// Runs tmux (found on PATH) with the test's environment minus TMUX, so an
// enclosing tmux never gets involved.
Output runTmux(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> argStore{"tmux"};
    argStore.insert(argStore.end(), args.begin(), args.end());
    // These pointers borrow from argStore, so they are taken only after its last insertion;
    // growing it later would leave them dangling.
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "TMUX=", 5) != 0 && std::strncmp(*e, "TMUX_PANE=", 10) != 0) envp.push_back(*e);
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        // Errors share the pipe with normal output, so a failed start can report tmux's own
        // message.
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execvpe("tmux", argv.data(), envp.data());
        // Reached only when exec fails. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    // While the parent held this write end, read would never report end of file.
    close(pipeFds[1]);
    Output out;
    char buffer[4096];
    const Deadline deadline(20000);
    for (;;) {
        // The 100 ms poll lets the deadline be checked even when tmux prints nothing. An
        // interrupted poll leaves revents at 0 and simply goes round again.
        pollfd ready{pipeFds[0], POLLIN, 0};
        if (poll(&ready, 1, 100) < 0 && errno != EINTR) break;
        if (deadline.passed()) {
            kill(pid, SIGKILL);
            break;
        }
        // A hangup also sets revents, so the read below runs and returns 0 at end of output.
        if (ready.revents == 0) continue;
        ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        out.text.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    // A tmux ended by a signal, such as the SIGKILL above, gives -1, which callers see as nonzero.
    out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

}  // namespace

bool TmuxSession::available() { return runTmux({"-V"}).status == 0; }

TmuxSession::TmuxSession(std::vector<std::string> command, std::map<std::string, std::string> env, int columns,
                         int rows, std::filesystem::path cwd) {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/qn-tmux-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    socket_ = dir_ / "socket";

    // env -i starts the program with an empty environment, so without this entry it would have no
    // PATH.
    if (env.find("PATH") == env.end()) env["PATH"] = "/usr/local/bin:/usr/bin:/bin";
    // The shell notes the status in a file: tmux 3.3 can mark a pane dead
    // before it has the status, and then never fills #{pane_dead_status} in.
    std::string shell = "env -i";
    for (const auto& [key, value] : env) shell += " " + shellQuoted(key + "=" + value);
    for (const std::string& word : command) shell += " " + shellQuoted(word);
    shell += "; echo $? >" + shellQuoted((dir_ / "status").string());

    // Each ";" is an argument of its own that separates tmux commands. The options come before
    // new-session so that even a program that ends at once keeps its pane, and so that no status
    // line takes a row.
    std::vector<std::string> args = {"-S",
                                     socket_.string(),
                                     "-f",
                                     "/dev/null",
                                     "start-server",
                                     ";",
                                     "set-option",
                                     "-g",
                                     "remain-on-exit",
                                     "on",
                                     ";",
                                     "set-option",
                                     "-g",
                                     "status",
                                     "off",
                                     ";",
                                     "new-session",
                                     "-d",
                                     "-s",
                                     "qn",
                                     "-x",
                                     std::to_string(columns),
                                     "-y",
                                     std::to_string(rows)};
    if (!cwd.empty()) {
        args.push_back("-c");
        args.push_back(cwd.string());
    }
    args.push_back(shell);
    Output started = runTmux(args);
    if (started.status != 0) throw std::runtime_error("tmux new-session failed: " + started.text);
}

TmuxSession::~TmuxSession() {
    runTmux({"-S", socket_.string(), "kill-server"});
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string TmuxSession::tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"-S", socket_.string()});
    return runTmux(args).text;
}

// With -l, "Enter" is typed as five letters; sendKey leaves it out, so there the same word presses
// the key.
void TmuxSession::sendText(std::string_view text) { tmux({"send-keys", "-t", "qn", "-l", std::string(text)}); }

void TmuxSession::sendKey(std::string_view name) { tmux({"send-keys", "-t", "qn", std::string(name)}); }

std::vector<std::string> TmuxSession::screen() {
    std::istringstream text(tmux({"capture-pane", "-p", "-t", "qn"}));
    std::vector<std::string> rows;
    // Blank rows stay as empty strings, so an index into the result is still the row on the
    // screen.
    for (std::string row; std::getline(text, row);) {
        while (!row.empty() && row.back() == ' ') row.pop_back();
        rows.push_back(row);
    }
    return rows;
}

std::string TmuxSession::capture() {
    std::string joined;
    for (const std::string& row : screen()) joined += row + "\n";
    return joined;
}

bool TmuxSession::waitForText(std::string_view text, int timeoutMs) {
    const Deadline deadline(timeoutMs);
    // Rows are joined with newlines, so text that wraps onto a second row does not match. The
    // screen is read before the deadline is checked, so even a zero timeout looks once.
    while (capture().find(text) == std::string::npos) {
        if (deadline.passed()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool TmuxSession::resize(int columns, int rows, int timeoutMs) {
    tmux({"resize-window", "-t", "qn", "-x", std::to_string(columns), "-y", std::to_string(rows)});
    std::string tty = tmux({"display-message", "-p", "-t", "qn", "#{pane_tty}"});
    while (!tty.empty() && (tty.back() == '\n' || tty.back() == ' ')) tty.pop_back();
    // O_NOCTTY keeps the pane's terminal from becoming the test's controlling terminal, and
    // O_CLOEXEC keeps the descriptor out of programs started later.
    const int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const Deadline deadline(timeoutMs);
    bool resized = false;
    for (;;) {
        winsize size{};
        // Asks the kernel for the terminal's size, since tmux can answer the resize command before
        // the terminal has changed.
        resized = ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col == columns && size.ws_row == rows;
        if (resized || deadline.passed()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(fd);
    return resized;
}

std::optional<int> TmuxSession::exitStatus() {
    std::ifstream noted(dir_ / "status");
    int status = 0;
    // Extraction fails while the file is absent or still empty, as it is between the shell
    // creating it and echo writing to it.
    if (noted >> status) return status;
    // The shell itself was killed: what tmux knows, once it knows it.
    std::string fields =
        tmux({"display-message", "-p", "-t", "qn", "#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}"});
    std::size_t first = fields.find(':');
    std::size_t second = fields.find(':', first + 1);
    // If no colon is found, first + 1 wraps to 0 and the second search fails too. A pane that is
    // not dead has no status yet.
    if (first == std::string::npos || second == std::string::npos || fields.substr(0, first) != "1")
        return std::nullopt;
    std::string code = fields.substr(first + 1, second - first - 1);
    std::string signal = fields.substr(second + 1);
    while (!signal.empty() && (signal.back() == '\n' || signal.back() == ' ')) signal.pop_back();
    // "1:3:" gives 3, while "1::9" has no code and gives 128 + 9 = 137.
    if (!code.empty()) return std::stoi(code);
    if (!signal.empty()) return 128 + std::stoi(signal);
    // Dead, but tmux has neither value yet; waitExit takes this as not ended and asks again.
    return std::nullopt;
}

std::optional<int> TmuxSession::waitExit(int timeoutMs) {
    const Deadline deadline(timeoutMs);
    for (;;) {
        if (auto status = exitStatus()) return status;
        if (deadline.passed()) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace qn::test
