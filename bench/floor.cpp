// The least an erase can do per file, as a yardstick for qn: the names of
// one folder are read once and sorted, then every file is opened, sized, overwritten in
// 32000-byte pieces and flushed (with --secure, when it has bytes), closed,
// unlinked and, with --verify, looked up once more.
//
//   floor [--secure] [--verify] FOLDER

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t PieceLength = 32000;

struct Options {
    bool secure = false;
    bool verify = false;
    const char* folder = nullptr;
};

[[noreturn]] void fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "floor: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
    std::exit(1);
}

bool parseArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--secure") {
            options.secure = true;
        } else if (word == "--verify") {
            options.verify = true;
        } else if (options.folder == nullptr && word.rfind("--", 0) != 0) {
            options.folder = argv[i];
        } else {
            return false;
        }
    }
    return options.folder != nullptr;
}

// Regular files only, as a file search would give them, in byte order as qn
// takes them, so that both walk the files in the same order.
std::vector<std::string> readNames(int folderFd, const char* folder) {
    const int listFd = dup(folderFd);
    if (listFd < 0) fail("dup", folder);
    DIR* dir = fdopendir(listFd);
    if (dir == nullptr) fail("fdopendir", folder);
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_type == DT_REG) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

void overwrite(int fd, off_t size, const std::string& piece, const std::string& name) {
    for (off_t offset = 0; offset < size;) {
        const auto left = static_cast<std::size_t>(size - offset);
        const std::size_t length = std::min(PieceLength, left);
        const ssize_t written = pwrite(fd, piece.data(), length, offset);
        if (written < 0) fail("pwrite", name);
        offset += written;
    }
    if (fdatasync(fd) != 0) fail("fdatasync", name);
}

void eraseOne(int folderFd, const std::string& name, const Options& options, const std::string& piece) {
    const int fd = openat(folderFd, name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) fail("open", name);
    struct stat status {};
    if (fstat(fd, &status) != 0) fail("fstat", name);
    if (options.secure && status.st_size > 0) overwrite(fd, status.st_size, piece, name);
    if (close(fd) != 0) fail("close", name);
    if (unlinkat(folderFd, name.c_str(), 0) != 0) fail("unlink", name);
    if (options.verify) {
        struct stat gone {};
        if (fstatat(folderFd, name.c_str(), &gone, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
            std::fprintf(stderr, "floor: %s still exists\n", name.c_str());
            std::exit(1);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseArguments(argc, argv, options)) {
        std::fprintf(stderr, "usage: floor [--secure] [--verify] FOLDER\n");
        return 2;
    }
    const int folderFd = open(options.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) fail("open", options.folder);

    const std::vector<std::string> names = readNames(folderFd, options.folder);
    const std::string piece(PieceLength, 's');
    for (const std::string& name : names) eraseOne(folderFd, name, options, piece);

    close(folderFd);
    std::printf("%zu files erased\n", names.size());
    return 0;
}
