// The least a batched erase can do, as the second yardstick for qn: the
// names of one folder are read once and sorted; then, a batch of files at a
// time, each file is opened, sized, overwritten in 32000-byte pieces and its
// writeback started; then, strictly in order, each file of the batch is
// flushed, closed and unlinked (and, with --verify, looked up once more).
// No file is unlinked before its own flush has succeeded.
//
//   batchfloor [--verify] [--batch N] [--bytes N] FOLDER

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
    bool verify = false;
    std::size_t batchFiles = 64;
    long long batchBytes = 16LL << 20;  // files this large or larger go alone
    const char* folder = nullptr;
};

[[noreturn]] void fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "batchfloor: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
    std::exit(1);
}

bool parseArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--verify") {
            options.verify = true;
        } else if (word == "--batch" && i + 1 < argc) {
            options.batchFiles = std::strtoul(argv[++i], nullptr, 10);
        } else if (word == "--bytes" && i + 1 < argc) {
            options.batchBytes = std::strtoll(argv[++i], nullptr, 10);
        } else if (options.folder == nullptr && word.rfind("--", 0) != 0) {
            options.folder = argv[i];
        } else {
            return false;
        }
    }
    return options.folder != nullptr && options.batchFiles > 0;
}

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

struct Pending {
    const std::string* name;
    int fd;
    bool wrote;
};

void overwrite(int fd, off_t size, const std::string& piece, const std::string& name) {
    for (off_t offset = 0; offset < size;) {
        const std::size_t length = std::min(PieceLength, static_cast<std::size_t>(size - offset));
        const ssize_t written = pwrite(fd, piece.data(), length, offset);
        if (written < 0) fail("pwrite", name);
        offset += written;
    }
}

void finish(int folderFd, const Pending& file, const Options& options) {
    if (file.wrote && fdatasync(file.fd) != 0) fail("fdatasync", *file.name);
    if (close(file.fd) != 0) fail("close", *file.name);
    if (unlinkat(folderFd, file.name->c_str(), 0) != 0) fail("unlink", *file.name);
    if (options.verify) {
        struct stat gone {};
        if (fstatat(folderFd, file.name->c_str(), &gone, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
            std::fprintf(stderr, "batchfloor: %s still exists\n", file.name->c_str());
            std::exit(1);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseArguments(argc, argv, options)) {
        std::fprintf(stderr, "usage: batchfloor [--verify] [--batch N] [--bytes N] FOLDER\n");
        return 2;
    }
    const int folderFd = open(options.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) fail("open", options.folder);

    const std::vector<std::string> names = readNames(folderFd, options.folder);
    const std::string piece(PieceLength, 's');
    std::vector<Pending> batch;
    long long batchBytes = 0;
    for (const std::string& name : names) {
        const int fd = openat(folderFd, name.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) fail("open", name);
        struct stat status {};
        if (fstat(fd, &status) != 0) fail("fstat", name);
        if (status.st_size > 0) {
            overwrite(fd, status.st_size, piece, name);
            if (sync_file_range(fd, 0, status.st_size, SYNC_FILE_RANGE_WRITE) != 0 && errno != EINVAL &&
                errno != ENOSYS) {
                fail("sync_file_range", name);
            }
        }
        batch.push_back({&name, fd, status.st_size > 0});
        batchBytes += status.st_size;
        if (batch.size() >= options.batchFiles || batchBytes >= options.batchBytes) {
            for (const Pending& file : batch) finish(folderFd, file, options);
            batch.clear();
            batchBytes = 0;
        }
    }
    for (const Pending& file : batch) finish(folderFd, file, options);

    close(folderFd);
    std::printf("%zu files erased\n", names.size());
    return 0;
}
