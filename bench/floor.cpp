// The least an erase can do per file, as a yardstick for qn: the names of
// one folder are read once and sorted, then every file is opened, sized, overwritten in
// 32000-byte pieces and flushed (with --secure, when it has bytes), closed,
// unlinked and, with --verify, looked up once more.
//
//   floor [--secure] [--verify] FOLDER

#include "FloorSteps.h"

namespace {

using floorsteps::fail;
using floorsteps::PieceLength;

struct Options {
    bool secure = false;
    bool verify = false;
    const char* folder = nullptr;
};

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

void overwrite(int fd, off_t size, const std::string& piece, const std::string& name) {
    floorsteps::writePieces(fd, size, piece, name);
    if (fdatasync(fd) != 0) fail("fdatasync", name);
}

void eraseOne(int folderFd, const std::string& name, const Options& options, const std::string& piece) {
    const int fd = openat(folderFd, name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) fail("open", name);
    struct stat status {};
    if (fstat(fd, &status) != 0) fail("fstat", name);
    if (options.secure && status.st_size > 0) overwrite(fd, status.st_size, piece, name);
    floorsteps::closeAndUnlink(folderFd, fd, name, options.verify);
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

    const std::vector<std::string> names = floorsteps::readNames(folderFd, options.folder);
    const std::string piece(PieceLength, 's');
    for (const std::string& name : names) eraseOne(folderFd, name, options, piece);

    close(folderFd);
    std::printf("%zu files erased\n", names.size());
    return 0;
}
