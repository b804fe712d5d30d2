#include "console/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace qn {

namespace {

enum class Disposition { Ignore, IgnoreIfDefault, RestoreTerminalIfDefault };

struct SignalRule {
    int signal;
    Disposition disposition;
};

constexpr std::array<SignalRule, 6> signalRules = {{
    {SIGINT, Disposition::Ignore},
    {SIGQUIT, Disposition::Ignore},
    {SIGTSTP, Disposition::Ignore},
    {SIGPIPE, Disposition::IgnoreIfDefault},
    {SIGTERM, Disposition::RestoreTerminalIfDefault},
    {SIGHUP, Disposition::RestoreTerminalIfDefault},
}};

// The one process-wide state: what the signal and terminate handlers must
// reach to put the terminal back.
struct SavedTerminal {
    bool inUse = false;
    volatile sig_atomic_t rawSet = 0;
    int fd = -1;
    termios settings{};
    std::array<struct sigaction, signalRules.size()> dispositions{};
    std::terminate_handler previousTerminate = nullptr;
};
SavedTerminal saved;

void restoreSettings() {
    if (saved.rawSet) tcsetattr(saved.fd, TCSANOW, &saved.settings);
}

extern "C" void restoreAndDie(int signal) {
    restoreSettings();
    // SA_RESETHAND put the default action back; it ends the process once the
    // signal is delivered again.
    raise(signal);
}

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
        if (rule.disposition == Disposition::Ignore || (rule.disposition == Disposition::IgnoreIfDefault && isDefault)) {
            action.sa_handler = SIG_IGN;
        } else if (rule.disposition == Disposition::RestoreTerminalIfDefault && isDefault) {
            action.sa_handler = restoreAndDie;
            action.sa_flags = static_cast<int>(SA_RESETHAND);
        } else {
            continue;
        }
        sigaction(rule.signal, &action, nullptr);
    }
}

void restoreDispositions() {
    for (std::size_t i = 0; i < signalRules.size(); ++i) sigaction(signalRules[i].signal, &saved.dispositions[i], nullptr);
}

bool inForeground(int fd) { return tcgetpgrp(fd) == getpgrp(); }

}  // namespace

void FdSink::write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd_, bytes.data(), bytes.size());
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
    if (hungUp_ || terminal_.fd() < 0) return;
    pollfd ready{terminal_.fd(), POLLIN, 0};
    poll(&ready, 1, timeoutMs);  // interrupted or not, the caller looks again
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
    saved = SavedTerminal{};
}

}  // namespace qn
