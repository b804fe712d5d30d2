/*
 * Runs a program as the foreground job of a pseudo-terminal of its own, so that a test can type
 * keys, read the output, inspect terminal settings and collect the exit status. The constructor
 * forks a session leader, which forks the job and sends its pid back through a pipe; signals go to
 * the job, while its end is learned by reaping the leader, which exits with the job's status.
 * Output gathers in one buffer whenever a waiting method polls the master side, and a mark records
 * how far it has been matched.
 */
#include "ReliabilityTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/ChildArguments.h"
#include "support/Deadline.h"

namespace qn::test {

namespace {

// A pipe may deliver fewer bytes than asked, so this loops until the size is reached; end of file
// before that counts as failure.
bool readAll(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The program's side: its own process group in the foreground of the
// terminal, then the program. Runs in the child after fork.
[[noreturn]] void execAsForegroundJob(int slave, ChildArguments& child, const std::filesystem::path& cwd) {
    // A background process that calls tcsetpgrp gets SIGTTOU, which would stop it by default. The
    // old mask is put back before execve because the program inherits it.
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);  // tcsetpgrp from the background
    setpgid(0, 0);
    if (tcsetpgrp(slave, getpgrp()) != 0) _exit(123);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(121);
    execve(child.argv()[0], child.argv(), child.envp());
    _exit(122);
}

}  // namespace

TerminalJob::TerminalJob(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::filesystem::path& cwd) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slaveName = ptsname(master_);
    slave_ = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) return;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(master_, TIOCSWINSZ, &size);
    // Taken before the fork, so these are the settings before the program could change them.
    tcgetattr(slave_, &initial_);

    std::map<std::string, std::string> childEnv = env;
    childEnv.emplace("TERM", "xterm");
    ChildArguments child(program, args, childEnv);

    int pidPipe[2];
    if (pipe2(pidPipe, O_CLOEXEC) != 0) return;
    leader_ = fork();
    if (leader_ == 0) {
        // The session leader: owns the terminal, starts the job, passes on
        // its end as its own exit status.
        setsid();
        const int tty = open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
        if (tty < 0) _exit(124);
        const pid_t job = fork();
        if (job == 0) execAsForegroundJob(tty, child, cwd);
        // The job also does this itself; whichever runs first, the group exists before the pid is
        // passed on.
        setpgid(job, job);
        (void)!write(pidPipe[1], &job, sizeof job);
        int status = 0;
        while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    // With this copy left open, readAll would never see end of file if the leader died before
    // writing the pid.
    close(pidPipe[1]);
    pid_t job = -1;
    if (leader_ > 0 && readAll(pidPipe[0], &job, sizeof job)) pid_ = job;
    close(pidPipe[0]);
}

TerminalJob::~TerminalJob() {
    if (leader_ > 0 && !ended_) {
        if (pid_ > 0) kill(pid_, SIGKILL);
        kill(leader_, SIGKILL);
        waitpid(leader_, nullptr, 0);
    }
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

void TerminalJob::readAvailable(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
}

bool TerminalJob::waitForOutput(std::string_view text, int timeoutMs) {
    const Deadline deadline(timeoutMs);
    for (;;) {
        const std::size_t at = output_.find(text, mark_);
        if (at != std::string::npos) {
            // Later searches start behind the match, so a question asked twice has to appear twice
            // to be matched twice.
            mark_ = at + text.size();
            return true;
        }
        if (deadline.passed()) return false;
        readAvailable(deadline.msLeft(50));
    }
}

bool TerminalJob::processState(char state) const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may hold some itself, so the last one counts: in
    // "42 (a) b) T 1" the state is two characters behind it.
    const std::size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == state;
}

void TerminalJob::send(std::string_view keys) const { (void)!write(master_, keys.data(), keys.size()); }

termios TerminalJob::settings() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
}

bool TerminalJob::ended(int timeoutMs) {
    if (ended_) return true;
    const Deadline deadline(timeoutMs);
    for (;;) {
        int status = 0;
        if (waitpid(leader_, &status, WNOHANG) == leader_) {
            ended_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // The size plus one forces a first pass; reading goes on until a pass adds nothing,
            // which collects output still in the terminal.
            for (std::size_t before = output_.size() + 1; before != output_.size();) {
                before = output_.size();
                readAvailable(20);
            }
            return true;
        }
        if (deadline.passed()) return false;
        // Reading while waiting keeps the job from blocking on a full terminal buffer and never
        // ending.
        readAvailable(20);
    }
}

int TerminalJob::wait(int timeoutMs) {
    if (ended(timeoutMs)) return status_;
    // The job is killed by its own pid, since killing the leader alone need not end it. The result
    // -1 cannot be mistaken for an exit status.
    if (pid_ > 0) kill(pid_, SIGKILL);
    kill(leader_, SIGKILL);
    waitpid(leader_, nullptr, 0);
    ended_ = true;
    status_ = -1;
    return status_;
}

int TerminalJob::pressUntilEnd(std::string_view key, int timeoutMs) {
    const Deadline deadline(timeoutMs);
    while (!deadline.passed()) {
        send(key);
        // Each key press gets up to 300 ms to take effect before the next is sent.
        if (ended(300)) return status_;
    }
    return wait(0);
}

}  // namespace qn::test
