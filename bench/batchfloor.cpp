// The least a batched erase can do, as the second yardstick for qn: the
// names of one folder are read once and sorted; then, a batch of files at a
// time, each file is opened, sized, overwritten in 32000-byte pieces and its
// writeback started; then, strictly in order, each file of the batch is
// flushed, closed and unlinked (and, with --verify, looked up once more).
// No file is unlinked before its own flush has succeeded.
//
//   batchfloor [--verify] [--batch N] [--bytes N] FOLDER

#include "FloorSteps.h"

namespace {

using floorsteps::fail;
using floorsteps::PieceLength;

struct Options {
    bool verify = false;
    std::size_t batchFiles = 64;
    long long batchBytes = 16LL << 20;  // files this large or larger go alone
    const char* folder = nullptr;
};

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

struct Pending {
    const std::string* name;
    int fd;
    bool wrote;
};

void finish(int folderFd, const Pending& file, const Options& options) {
    if (file.wrote && fdatasync(file.fd) != 0) fail("fdatasync", *file.name);
    floorsteps::closeAndUnlink(folderFd, file.fd, *file.name, options.verify);
}

}  // namespace

int main(int argc, char** argv) {
    floorsteps::programName = "batchfloor";
    Options options;
    if (!parseArguments(argc, argv, options)) {
        std::fprintf(stderr, "usage: batchfloor [--verify] [--batch N] [--bytes N] FOLDER\n");
        return 2;
    }
    const int folderFd = open(options.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) fail("open", options.folder);

    const std::vector<std::string> names = floorsteps::readNames(folderFd, options.folder);
    const std::string piece(PieceLength, 's');
    std::vector<Pending> batch;
    long long batchBytes = 0;
    for (const std::string& name : names) {
        const int fd = openat(folderFd, name.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) fail("open", name);
        struct stat status {};
        if (fstat(fd, &status) != 0) fail("fstat", name);
        if (status.st_size > 0) {
            floorsteps::writePieces(fd, status.st_size, piece, name);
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
