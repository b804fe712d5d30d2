#pragma once
// A file system of its own for a test: a sparse image file formatted by a
// mkfs tool and mounted through a loop device on a private folder, for tests
// that look at the raw bytes on the device afterwards. Needs root, the loop
// driver and the tool; when one is missing, skipReason() says which.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qn::test {

struct LoopImageSpec {
    std::string mkfs;                   // e.g. "mkfs.ext4"
    std::vector<std::string> mkfsArgs;  // before the image's name
    std::string mountOptions;           // added to "loop"
    std::uint64_t size = 64ULL << 20;   // bytes; the image is sparse
};

class LoopImage {
public:
    explicit LoopImage(LoopImageSpec spec);
    ~LoopImage();
    LoopImage(const LoopImage&) = delete;
    LoopImage& operator=(const LoopImage&) = delete;

    // Empty when the file system is mounted and ready.
    const std::string& skipReason() const { return skipReason_; }
    const std::filesystem::path& root() const { return mountPoint_; }

    // Both return an error text, empty on success. The unmount writes every
    // block back, so the image then holds what the device would.
    std::string unmount();
    std::string mount();
    // Unmounts and mounts again: what a test wrote has reached its home
    // blocks, as files do that were written long before an erase.
    std::string remount();

    // Occurrences of the bytes in the raw image; only meaningful unmounted.
    std::size_t countInImage(std::string_view bytes) const;

private:
    LoopImageSpec spec_;
    std::filesystem::path folder_;  // holds the image and the mount point
    std::filesystem::path image_;
    std::filesystem::path mountPoint_;
    bool mounted_ = false;
    std::string skipReason_;
};

// The absolute path of a system tool, empty when it is not installed.
std::string findTool(std::string_view name);

struct ToolResult {
    int status = -1;
    std::string output;  // standard output and standard error
};
ToolResult runTool(const std::string& program, const std::vector<std::string>& args);

}  // namespace qn::test
