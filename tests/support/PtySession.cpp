/*
 * Starts a program on a new pseudo-terminal and plays the user at its master side. The constructor
 * opens both sides, records the settings and forks; type writes keys to the master, and
 * readAvailable is the one place that reads from it, appending to output_. The waiting methods are
 * loops around that read with a Deadline. status_ is filled once the child has been reaped, which
 * tells waitExit and the destructor that there is no process left to wait for.
 */
#include "support/PtySession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/ChildArguments.h"
#include "support/Deadline.h"

namespace qn::test {

namespace {

// Reads errno, so it has to be called straight after the call that failed.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// Follows the shell's convention: exit code 3 gives 3, death by SIGKILL (9) gives 137.
int statusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

}  // namespace

PtySession::PtySession(const PtyOptions& options) {
    // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal. O_CLOEXEC
    // keeps the master out of the started program, so closing it in hangUp really ends the
    // terminal.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) fail("posix_openpt");
    std::string slaveName = ptsname(master_);
    slave_ = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) fail("open " + slaveName);
    winsize size{};
    size.ws_row = options.rows;
    size.ws_col = options.columns;
    // The size and the saved settings come before the fork, so the program sees the right size
    // from its start and atStart_ cannot contain its changes.
    ioctl(slave_, TIOCSWINSZ, &size);
    tcgetattr(slave_, &atStart_);

    if (!options.stdoutToPty) {
        char pattern[] = "/tmp/qn-pty-out-XXXXXX";
        int fd = mkstemp(pattern);
        if (fd < 0) fail("mkstemp");
        close(fd);
        stdoutFile_ = pattern;
    }

    ChildArguments child(options.program, options.args, options.env);

    pid_ = fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
        // Only a session leader without a terminal can take one, so setsid has to come before
        // TIOCSCTTY.
        setsid();
        int tty = open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
        // Each setup step that fails has its own exit code, 120 to 123, which waitExit then
        // reports like any status of the program.
        if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(120);
        int in = options.stdinFile.empty() ? tty : open(options.stdinFile.c_str(), O_RDONLY);
        int out = options.stdoutToPty ? tty : open(stdoutFile_.c_str(), O_WRONLY | O_TRUNC);
        if (in < 0 || out < 0) _exit(121);
        // dup2 copies do not inherit the close-on-exec flag, so descriptors 0 to 2 survive execve.
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        sigset_t none;
        sigemptyset(&none);
        // A blocked signal mask and ignored signals both pass through execve. The mask is cleared
        // so the program does not inherit the test's, and the requested signals are ignored on
        // purpose.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : options.ignoredSignals) signal(sig, SIG_IGN);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(122);
        execve(child.argv()[0], child.argv(), child.envp());
        _exit(123);
    }
}

PtySession::~PtySession() {
    // Once status_ is set the child has been reaped and its pid may belong to another process, so
    // it must not be signalled.
    if (!status_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        int raw = 0;
        while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
        }
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    if (!stdoutFile_.empty()) std::filesystem::remove(stdoutFile_);
}

// A write may take only part of the keys; the rest is sent on the next pass.
void PtySession::type(std::string_view keys) {
    while (!keys.empty()) {
        ssize_t n = write(master_, keys.data(), keys.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("write to terminal");
        keys.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Waits up to timeoutMs for data and does a single read of at most 4096 bytes. After hangUp it
// returns at once.
void PtySession::readAvailable(int timeoutMs) {
    if (master_ < 0) return;
    pollfd ready{master_, POLLIN, 0};
    int n = poll(&ready, 1, timeoutMs);
    if (n <= 0 || (ready.revents & POLLIN) == 0) return;
    char buffer[4096];
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) output_.append(buffer, static_cast<std::size_t>(got));
}

const std::string& PtySession::output() {
    std::size_t before;
    // One read may not empty the terminal, so reading goes on until a pass adds nothing.
    do {
        before = output_.size();
        readAvailable(0);
    } while (output_.size() != before);
    return output_;
}

bool PtySession::waitForOutput(std::string_view text, int timeoutMs) {
    const Deadline deadline(timeoutMs);
    // The text is looked for before the time is checked, so output already there is found even
    // with a timeout of 0. The search covers everything since the start, so an earlier occurrence
    // also counts.
    while (output().find(text) == std::string::npos) {
        if (deadline.passed()) return false;
        readAvailable(deadline.msLeft(50));
    }
    return true;
}

std::string PtySession::outputDuring(int milliseconds) {
    // output() drains what is already waiting, so the returned part starts with bytes read after
    // this point.
    std::size_t start = output().size();
    const Deadline deadline(milliseconds);
    while (!deadline.passed()) readAvailable(deadline.msLeft());
    return output().substr(start);
}

std::string PtySession::streamOutput() const {
    std::ifstream in(stdoutFile_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<int> PtySession::waitExit(int timeoutMs) {
    const Deadline deadline(timeoutMs);
    while (!status_) {
        int raw = 0;
        pid_t done = waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) {
            status_ = statusOf(raw);
            break;
        }
        // Checked after waitpid, so a program that has already ended is never reported as timed
        // out. The status after the kill is stored, and a later call returns it instead of
        // nullopt.
        if (deadline.passed()) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
            }
            status_ = statusOf(raw);
            output();
            return std::nullopt;
        }
        // Keep reading, so a program that writes a lot never blocks on the terminal.
        readAvailable(deadline.msLeft(20));
    }
    // Fetches what the program wrote just before it ended.
    output();
    return status_;
}

void PtySession::sendSignal(int signal) const { kill(pid_, signal); }

void PtySession::hangUp() {
    // Collects pending output first, since nothing can be read once the master is closed; output()
    // still returns the collected text afterwards.
    output();
    close(master_);
    master_ = -1;
}

termios PtySession::settings() const {
    termios now{};
    if (tcgetattr(slave_, &now) != 0) fail("tcgetattr");
    return now;
}

}  // namespace qn::test
