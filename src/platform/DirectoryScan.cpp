/*
 * Reads an open host directory and hands each entry's name and type to a visitor. The type comes
 * from the directory entry where it is given there, and from a separate status call on the name
 * otherwise.
 */
#include "platform/DirectoryScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace qn {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

// 0 stands for a type not given or not known here, and makes scanDirectory ask entryTypeOf.
mode_t typeFromDirent(unsigned char type) {
    switch (type) {
    case DT_REG:
        return S_IFREG;
    case DT_DIR:
        return S_IFDIR;
    case DT_LNK:
        return S_IFLNK;
    case DT_FIFO:
        return S_IFIFO;
    case DT_SOCK:
        return S_IFSOCK;
    case DT_CHR:
        return S_IFCHR;
    case DT_BLK:
        return S_IFBLK;
    default:
        return 0;
    }
}

}  // namespace

mode_t entryTypeOf(int directoryFd, const char* name) {
    struct stat status {};
    if (fstatat(directoryFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    return status.st_mode & S_IFMT;
}

int scanDirectory(int directoryFd, const EntryVisitor& visit) {
    // The cached descriptors are O_PATH; reading needs a descriptor of its own.
    const int readable = openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0) return errno;
    // On success the stream owns the descriptor and closedir closes it. On failure it is still
    // ours to close, with errno saved first because close may change it.
    std::unique_ptr<DIR, DirectoryCloser> directory(fdopendir(readable));
    if (!directory) {
        const int error = errno;
        close(readable);
        return error;
    }
    while (true) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared before each read because the visitor or the status call may have set it.
        errno = 0;
        const dirent* entry = readdir(directory.get());
        if (entry == nullptr) return errno;
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        mode_t type = typeFromDirent(entry->d_type);
        // Some file systems leave the type out of the directory entry.
        if (type == 0) type = entryTypeOf(directoryFd, entry->d_name);
        // The name points into the stream's own entry, so a visitor that keeps it must copy it.
        if (!visit(name, type)) return 0;
    }
}

}  // namespace qn
