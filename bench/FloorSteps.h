// The steps both yardstick programs take per file, so that the sequential
// floor and the batched floor differ only in their order.

#pragma once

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

namespace floorsteps {

constexpr std::size_t PieceLength = 32000;

// The program's name in its messages.
inline const char* programName = "floor";

[[noreturn]] inline void fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "%s: %s %s: %s\n", programName, what, name.c_str(), std::strerror(errno));
    std::exit(1);
}

// Regular files only, as a file search would give them, in byte order as qn
// takes them, so that both walk the files in the same order.
inline std::vector<std::string> readNames(int folderFd, const char* folder) {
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

// One pwrite per piece of at most PieceLength bytes.
inline void writePieces(int fd, off_t size, const std::string& piece, const std::string& name) {
    for (off_t offset = 0; offset < size;) {
        const std::size_t length = std::min(PieceLength, static_cast<std::size_t>(size - offset));
        const ssize_t written = pwrite(fd, piece.data(), length, offset);
        if (written < 0) fail("pwrite", name);
        offset += written;
    }
}

// Closes and unlinks; with verify, makes sure the name is gone.
inline void closeAndUnlink(int folderFd, int fd, const std::string& name, bool verify) {
    if (close(fd) != 0) fail("close", name);
    if (unlinkat(folderFd, name.c_str(), 0) != 0) fail("unlink", name);
    if (verify) {
        struct stat gone {};
        if (fstatat(folderFd, name.c_str(), &gone, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
            std::fprintf(stderr, "%s: %s still exists\n", programName, name.c_str());
            std::exit(1);
        }
    }
}

}  // namespace floorsteps
