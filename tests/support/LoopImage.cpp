/*
 * Builds a file system inside an image file and mounts it through a loop device, so that a test
 * can later search the image's raw bytes. The constructor runs the whole setup, and the first step
 * it cannot do leaves its reason in skipReason_, while a failure to make the folder or the image
 * throws. External programs go through runTool, which hands them to runQn. mount and unmount keep
 * mounted_ in step with what the tools reported, and the destructor relies on it to know whether
 * an unmount is due.
 */
#include "support/LoopImage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/QnProcess.h"

namespace fs = std::filesystem;

namespace qn::test {

// Takes the first folder in list order that has an executable of that name. The full path matters
// because runQn starts programs with execve, which does no PATH search of its own.
std::string findTool(std::string_view name) {
    for (const char* folder : {"/usr/sbin", "/sbin", "/usr/bin", "/bin", "/usr/local/sbin", "/usr/local/bin"}) {
        const fs::path candidate = fs::path(folder) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

ToolResult runTool(const std::string& program, const std::vector<std::string>& args) {
    QnRun run;
    run.program = program;
    run.args = args;
    // The child gets just these variables: PATH for any helpers the tool starts itself, and the C
    // locale so its messages are not translated.
    run.env = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}, {"LC_ALL", "C"}};
    run.timeoutSeconds = 120;
    const QnResult result = runQn(run);
    // The two streams are captured apart and joined here, so all standard error text follows the
    // standard output, whatever order it was written in.
    return {result.status, result.out + result.err};
}

LoopImage::LoopImage(LoopImageSpec spec) : spec_(std::move(spec)) {
    if (geteuid() != 0) {
        skipReason_ = "needs root to mount a loop device";
        return;
    }
    const std::string mkfs = findTool(spec_.mkfs);
    if (mkfs.empty()) {
        skipReason_ = spec_.mkfs + " is not installed";
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "qn-loop-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so from here on pattern holds the real folder
    // name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    image_ = folder_ / "image";
    mountPoint_ = folder_ / "mnt";
    fs::create_directory(mountPoint_);
    {
        const int fd = open(image_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // ftruncate sets the length without writing data: the default 64ULL << 20 gives a
        // 67108864-byte image that takes up almost no disk space until mkfs and the mount write to
        // it.
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(spec_.size)) != 0) throw std::runtime_error("image failed");
        close(fd);
    }
    std::vector<std::string> args = spec_.mkfsArgs;
    args.push_back(image_.string());
    const ToolResult made = runTool(mkfs, args);
    if (made.status != 0) {
        skipReason_ = spec_.mkfs + " failed: " + made.output;
        return;
    }
    const std::string error = mount();
    if (!error.empty()) skipReason_ = "no loop mount: " + error;
}

LoopImage::~LoopImage() {
    // Unmount before deleting: a folder that is still a mount point cannot be removed, and the
    // removal would walk into the mounted file system.
    if (mounted_) unmount();
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

// Calling it while already mounted does nothing and counts as success, as does unmount when
// nothing is mounted. On failure mounted_ stays as it was and the tool's output is the error text.
std::string LoopImage::mount() {
    if (mounted_) return {};
    std::string options = "loop";
    if (!spec_.mountOptions.empty()) options += "," + spec_.mountOptions;
    const ToolResult result = runTool(findTool("mount"), {"-o", options, image_.string(), mountPoint_.string()});
    if (result.status != 0) return result.output;
    mounted_ = true;
    return {};
}

std::string LoopImage::unmount() {
    if (!mounted_) return {};
    // The loop device of "-o loop" goes with the unmount.
    const ToolResult result = runTool(findTool("umount"), {mountPoint_.string()});
    if (result.status != 0) return result.output;
    mounted_ = false;
    return {};
}

std::string LoopImage::remount() {
    std::string error = unmount();
    // Mounts again only after a clean unmount; otherwise the unmount's error is returned and the
    // state is unchanged.
    if (error.empty()) error = mount();
    return error;
}

std::size_t LoopImage::countInImage(std::string_view bytes) const {
    // An empty search text would match at every position, so it is defined as zero occurrences.
    if (bytes.empty()) return 0;
    const int fd = open(image_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot read the image");
    struct stat status {};
    fstat(fd, &status);
    const auto size = static_cast<std::size_t>(status.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid after the descriptor is closed.
    close(fd);
    if (mapped == MAP_FAILED) throw std::runtime_error("cannot map the image");
    const std::string_view data(static_cast<const char*>(mapped), size);
    std::size_t count = 0;
    // Moving on by one byte counts overlapping matches too: "aa" is found 3 times in "aaaa", at 0,
    // 1 and 2.
    for (std::size_t at = data.find(bytes); at != std::string_view::npos; at = data.find(bytes, at + 1)) ++count;
    munmap(mapped, size);
    return count;
}

}  // namespace qn::test
