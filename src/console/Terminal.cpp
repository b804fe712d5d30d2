#include "console/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace qn {

namespace {

// How long the last output of a run ended by a signal may wait for room.
constexpr int EndingWriteWaitMs = 200;

enum class Disposition { Ignore, IgnoreIfDefault, RestoreTerminalIfDefault, NoteResize };

struct SignalRule {
    int signal;
    Disposition disposition;
};

constexpr std::array<SignalRule, 7> signalRules = {{
    {SIGINT, Disposition::Ignore},
    {SIGQUIT, Disposition::Ignore},
    {SIGTSTP, Disposition::Ignore},
    {SIGPIPE, Disposition::IgnoreIfDefault},
    {SIGTERM, Disposition::RestoreTerminalIfDefault},
    {SIGHUP, Disposition::RestoreTerminalIfDefault},
    {SIGWINCH, Disposition::NoteResize},
}};

// The one process-wide state: what the signal and terminate handlers must
// reach to put the terminal back.
struct SavedTerminal {
    bool inUse = false;
    volatile sig_atomic_t rawSet = 0;
    volatile sig_atomic_t endSignal = 0;
    volatile sig_atomic_t resized = 0;
    int wakeRead = -1;  // the handler writes a byte here so a wait wakes at once
    int wakeWrite = -1;
    int fd = -1;
    termios settings{};
    std::array<struct sigaction, signalRules.size()> dispositions{};
    std::terminate_handler previousTerminate = nullptr;
};
SavedTerminal saved;

void restoreSettings() {
    if (saved.rawSet) tcsetattr(saved.fd, TCSANOW, &saved.settings);
}

extern "C" void noteEndSignal(int signal) {
    const int savedErrno = errno;
    restoreSettings();
    saved.endSignal = signal;
    if (saved.wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(saved.wakeWrite, &byte, 1);
    }
    errno = savedErrno;
}

extern "C" void noteResize(int) { saved.resized = 1; }

void restoreOnTerminate() {
    restoreSettings();
    if (saved.previousTerminate != nullptr) saved.previousTerminate();
    std::abort();
}

void setDispositions() {
    for (std::size_t i = 0; i < signalRules.size(); ++i) {
        const SignalRule& rule = signalRules[i];
        sigaction(rule.signal, nullptr, &saved.dispositions[i]);
        bool isDefault = saved.dispositions[i].sa_handler == SIG_DFL;
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        if (rule.disposition == Disposition::Ignore ||
            (rule.disposition == Disposition::IgnoreIfDefault && isDefault)) {
            action.sa_handler = SIG_IGN;
        } else if (rule.disposition == Disposition::RestoreTerminalIfDefault && isDefault) {
            // No SA_RESTART: a blocking call returns so the run can end.
            // SA_RESETHAND: a second signal ends the process at once.
            action.sa_handler = noteEndSignal;
            action.sa_flags = static_cast<int>(SA_RESETHAND);
        } else if (rule.disposition == Disposition::NoteResize) {
            // SA_RESTART: a size change breaks off no system call; the key
            // wait's poll returns early all the same and simply looks again.
            action.sa_handler = noteResize;
            action.sa_flags = SA_RESTART;
        } else {
            continue;
        }
        sigaction(rule.signal, &action, nullptr);
    }
}

void restoreDispositions() {
    for (std::size_t i = 0; i < signalRules.size(); ++i)
        sigaction(signalRules[i].signal, &saved.dispositions[i], nullptr);
}

bool inForeground(int fd) { return tcgetpgrp(fd) == getpgrp(); }

}  // namespace

bool endSignalPending() { return saved.endSignal != 0; }

void dieOfEndSignal() {
    const int signal = saved.endSignal;
    restoreSettings();
    saved.rawSet = 0;
    restoreDispositions();
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    _exit(128 + signal);  // only when the signal was ignored meanwhile
}

void FdSink::write(std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t size = bytes.size();
        if (endSignalPending()) {
            // The run is ending: no waiting for a reader that has stopped
            // reading. A pipe that shows room takes PIPE_BUF bytes at once.
            pollfd room{fd_, POLLOUT, 0};
            if (poll(&room, 1, EndingWriteWaitMs) <= 0 || (room.revents & POLLOUT) == 0) return;
            size = std::min<std::size_t>(size, PIPE_BUF);
        }
        ssize_t written = ::write(fd_, bytes.data(), size);
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd ready{fd_, POLLOUT, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR) return;
            if ((ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
        } else if (errno != EINTR) {
            return;  // lost, as the system did not take it
        }
    }
}

int terminalColumns(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 0;
}

int TerminalWidth::changedWidth() {
    if (saved.resized == 0) return 0;
    saved.resized = 0;  // before the read: a change during it is read next time
    return terminalColumns(fd_);
}

bool TerminalKeys::takeAvailable(std::string& bytes) {
    if (hungUp_ || terminal_.fd() < 0) return false;
    terminal_.enterRaw();
    char chunk[256];
    for (;;) {
        ssize_t got = read(terminal_.fd(), chunk, sizeof chunk);
        if (got > 0) {
            bytes.append(chunk, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        } else {
            hungUp_ = true;
            return false;
        }
    }
}

void TerminalKeys::waitForInput(int timeoutMs) {
    if (endSignalPending()) throw EndSignalArrived{};
    if (hungUp_ || terminal_.fd() < 0) return;
    pollfd ready[2] = {{terminal_.fd(), POLLIN, 0}, {saved.wakeRead, POLLIN, 0}};
    poll(ready, saved.wakeRead >= 0 ? 2 : 1, timeoutMs);  // interrupted or not, the caller looks again
    if (endSignalPending()) throw EndSignalArrived{};
}

RawTerminal::RawTerminal() {
    if (saved.inUse) throw std::logic_error("only one process terminal at a time");
    saved.inUse = true;
    fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ >= 0 && tcgetattr(fd_, &saved.settings) != 0) {
        close(fd_);
        fd_ = -1;
    }
    saved.fd = fd_;
    int wake[2];
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) == 0) {
        saved.wakeRead = wake[0];
        saved.wakeWrite = wake[1];
    }
    setDispositions();
    saved.previousTerminate = std::set_terminate(restoreOnTerminate);
    if (fd_ >= 0 && inForeground(fd_)) enterRaw();
}

void RawTerminal::enterRaw() {
    if (raw_ || fd_ < 0) return;
    raw_ = true;
    termios raw = saved.settings;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;  // reads do not block anyway: the terminal is open O_NONBLOCK
    raw.c_cc[VTIME] = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the handler sees fd and settings first
    saved.rawSet = 1;
    tcsetattr(fd_, TCSANOW, &raw);
}

RawTerminal::~RawTerminal() {
    restoreSettings();
    saved.rawSet = 0;
    restoreDispositions();
    std::set_terminate(saved.previousTerminate);
    if (fd_ >= 0) close(fd_);
    if (saved.wakeRead >= 0) close(saved.wakeRead);
    if (saved.wakeWrite >= 0) close(saved.wakeWrite);
    saved = SavedTerminal{};
}

}  // namespace qn
