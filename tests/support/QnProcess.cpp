/*
 * Runs a program to its end and returns its status together with everything it wrote. The parent
 * reads both output pipes in one poll loop until each reaches end of file or the time limit kills
 * the child, and then reaps it.
 */
#include "support/QnProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/ChildArguments.h"
#include "support/Deadline.h"

namespace qn::test {

QnResult runQn(const QnRun& run) {
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec leaves the program with just the copies made by dup2 on 1 and 2, so no extra
    // write end stays open in it.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

    // Built before the fork, so the child does not have to allocate memory.
    ChildArguments child(run.program, run.args, run.env);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        setsid();  // no controlling terminal
        int in = open(run.stdinFile.empty() ? "/dev/null" : run.stdinFile.c_str(), O_RDONLY);
        if (in < 0) _exit(120);
        dup2(in, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        if (!run.cwd.empty() && chdir(run.cwd.c_str()) != 0) _exit(121);
        execve(child.argv()[0], child.argv(), child.envp());
        _exit(122);
    }
    // The parent must drop its write ends, or the reads below would never see end of file.
    close(outPipe[1]);
    close(errPipe[1]);

    QnResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    // The long long factor avoids int overflow; the default 60 seconds become 60000 ms.
    const Deadline deadline(run.timeoutSeconds * 1000LL);
    char buffer[65536];
    while (open > 0) {
        const int left = deadline.msLeft();
        if (left == 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // Watching both pipes together keeps the program from blocking on a full one while the
        // other is being read. poll skips entries whose descriptor is -1, which is how a finished
        // pipe is taken out.
        int ready = poll(fds, 2, left);
        if (ready < 0 && errno == EINTR) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Yields a single entry, QN_DRIVE_C; callers add further drives to the returned map.
std::map<std::string, std::string> driveEnv(const std::filesystem::path& c) { return {{"QN_DRIVE_C", c.string()}}; }

}  // namespace qn::test
