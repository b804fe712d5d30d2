// Makes a benchmark data set: COUNT files of SIZE bytes in a new FOLDER,
// named F0000000.DAT, F0000001.DAT, ... (8.3 names, as qn expects), with
// their bytes really written, then flushes the file system so that the
// timed run that follows does not pay for the creation. With "cold" the
// files' pages are then dropped from memory, as for files not touched since
// the machine started.
//
//   mkset FOLDER COUNT SIZE [cold]

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t BlockLength = 1 << 20;

[[noreturn]] void fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "mkset: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
    std::exit(1);
}

bool parseCount(const char* text, unsigned long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

void writeFile(int folderFd, const char* name, unsigned long long size, const std::string& block) {
    const int fd = openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) fail("create", name);
    for (unsigned long long done = 0; done < size;) {
        const auto length = static_cast<std::size_t>(std::min<unsigned long long>(block.size(), size - done));
        const ssize_t written = write(fd, block.data(), length);
        if (written < 0) fail("write", name);
        done += static_cast<unsigned long long>(written);
    }
    if (close(fd) != 0) fail("close", name);
}

// Once flushed the pages are clean, and the advice drops them.
void dropFromMemory(int folderFd, const char* name) {
    const int fd = openat(folderFd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("open", name);
    const int error = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    if (error != 0) {
        errno = error;
        fail("posix_fadvise", name);
    }
    close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long long count = 0;
    unsigned long long size = 0;
    const bool cold = argc == 5 && std::strcmp(argv[4], "cold") == 0;
    if ((argc != 4 && !cold) || !parseCount(argv[2], count) || !parseCount(argv[3], size) || count > 10000000) {
        std::fprintf(stderr, "usage: mkset FOLDER COUNT SIZE [cold]\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (mkdir(folder.c_str(), 0755) != 0) fail("mkdir", folder);
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) fail("open", folder);

    const std::string block(static_cast<std::size_t>(std::min<unsigned long long>(BlockLength, size)), 'x');
    char name[16];
    for (unsigned long long i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "F%07llu.DAT", i);
        writeFile(folderFd, name, size, block);
    }
    if (syncfs(folderFd) != 0) fail("syncfs", folder);
    if (cold) {
        for (unsigned long long i = 0; i < count; ++i) {
            std::snprintf(name, sizeof name, "F%07llu.DAT", i);
            dropFromMemory(folderFd, name);
        }
    }
    close(folderFd);
    return 0;
}
