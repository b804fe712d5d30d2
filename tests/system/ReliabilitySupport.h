#pragma once
// Helpers of the reliability tests: a tmpfs of its own for a test (root
// only), fingerprints with the entries a run may remove taken out, the
// program started with its output on a descriptor of the test's choice, and
// the size factor that keeps the big tests quick in sanitizer builds.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/ChildArguments.h"

namespace qn::test {

inline bool runningAsRoot() { return geteuid() == 0; }

// A tmpfs mounted on a fresh folder, lazily unmounted and removed afterwards.
class TmpfsMount {
public:
    explicit TmpfsMount(const std::string& options) {
        std::string pattern = (std::filesystem::temp_directory_path() / "qn-mount-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        root_ = pattern;
        mounted_ = mount("tmpfs", root_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TmpfsMount() {
        if (mounted_) umount2(root_.c_str(), MNT_DETACH);
        if (!root_.empty()) rmdir(root_.c_str());
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path operator/(std::string_view relative) const { return root_ / relative; }

    bool remountReadOnly() const {
        return mount("tmpfs", root_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::filesystem::path root_;
    bool mounted_ = false;
};

// The fingerprint text of treeFingerprint without the entries of the given
// paths (relative to the fingerprinted root). A name may hold a line feed,
// so an entry is found by its path at a line start, up to the end of its
// " mode=" line.
inline std::string fingerprintWithout(std::string fingerprint, const std::vector<std::string>& removed) {
    for (const std::string& path : removed) {
        const std::string head = path + " mode=";
        for (std::size_t at = fingerprint.find(head); at != std::string::npos; at = fingerprint.find(head, at + 1)) {
            if (at != 0 && fingerprint[at - 1] != '\n') continue;
            const std::size_t end = fingerprint.find('\n', at + head.size());
            fingerprint.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
            break;
        }
    }
    return fingerprint;
}

// Starts the program without a controlling terminal, standard input from
// /dev/null and standard output and error on `outFd` (-1: closed). Returns
// its pid; the caller waits for it.
inline pid_t spawnQn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                     const std::filesystem::path& cwd, int outFd) {
    ChildArguments child(QN_BINARY, args, env);

    const pid_t pid = fork();
    if (pid != 0) return pid;
    setsid();
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || chdir(cwd.c_str()) != 0) _exit(120);
    dup2(in, 0);
    if (outFd >= 0) {
        dup2(outFd, 1);
        dup2(outFd, 2);
    } else {
        close(1);
        close(2);
    }
    execve(child.argv()[0], child.argv(), child.envp());
    _exit(122);
}

// Exit status, or 128 + the signal that ended it.
inline int waitForStatus(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// QN_TEST_SCALE scales the big tests; sanitizer builds default to a fifth.
inline double testScale() {
    if (const char* text = std::getenv("QN_TEST_SCALE")) {
        const double scale = std::atof(text);
        if (scale > 0) return scale;
    }
#if defined(__SANITIZE_ADDRESS__)
    return 0.2;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return 0.2;
#else
    return 1.0;
#endif
#else
    return 1.0;
#endif
}

inline std::size_t scaled(std::size_t count) {
    const auto n = static_cast<std::size_t>(static_cast<double>(count) * testScale());
    return n < 1 ? 1 : n;
}

}  // namespace qn::test
