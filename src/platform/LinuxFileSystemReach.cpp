// How far an overwrite reaches, for LinuxFileSystem: the open, the folder and
// the bookkeeping between the question and the write; the storage facts
// themselves are StorageReach's.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/DosErrors.h"
#include "platform/LinuxFileSystem.h"
#include "platform/LinuxFileSystemSteps.h"

namespace qn {

using namespace linuxfs;

OverwriteReach LinuxFileSystem::overwriteReach(std::string_view path, ReachUse use) {
    return guarded("overwriteReach", path, OverwriteReach::UnknownFileSystem, [&] {
        const FileLocation location = locateFile(path);
        const std::string name = chooseFileName(location.directory, location.name).name;
        const Directory& directory = *location.directory.handle;
        // Read-only: on an overlay a write open alone copies the file up, and
        // a file left alone must not even look written to.
        const int fd = openat(directory.fd.get(), name.c_str(), O_RDONLY | SafeOpenFlags);
        // A file gone since the search has no contents left to reach; its
        // open then goes as it would without SECure.
        if (fd < 0 && errno == ENOENT) return OverwriteReach::EveryCopy;
        if (fd < 0) failHost(errno, ErrnoSite::Path);
        const FileDescriptor file(fd);
        struct stat status {};
        if (fstat(fd, &status) != 0) failHost(errno, ErrnoSite::File);
        if (!S_ISREG(status.st_mode)) fail(DosError::PathFileAccessError, notAFileReason(status.st_mode));
        int hostErrno = 0;
        StorageReach::Assessment answer = storage_.assess(directory.fd.get(), directory.device, fd, status, hostErrno);
        if (hostErrno != 0) failHost(hostErrno, ErrnoSite::File);
        if (use == ReachUse::BeforeOverwrite && reachesEveryCopy(answer.reach)) {
            assessed_.insert_or_assign(location.directory.key + '\\' + name,
                                       AssessedFile{status.st_dev, status.st_ino, std::move(answer.before)});
        }
        return answer.reach;
    });
}

OverwriteReach LinuxFileSystem::overwriteLanded(int number) {
    return guarded("overwriteLanded", pathOfNumber(number), OverwriteReach::UnknownFileSystem, [&] {
        const OpenFile& file = requireOpen(number);
        int hostErrno = 0;
        const OverwriteReach reach =
            storage_.confirm(file.fd.get(), static_cast<std::uint64_t>(file.size), file.before, hostErrno);
        if (hostErrno != 0) failHost(hostErrno, ErrnoSite::File);
        return reach;
    });
}

OverwriteReach LinuxFileSystem::clearJournal(std::string_view path) {
    return guarded("clearJournal", path, OverwriteReach::InJournal, [&] {
        const FileLocation location = locateFile(path);
        const Directory& directory = *location.directory.handle;
        int hostErrno = 0;
        const OverwriteReach reach = storage_.clearJournal(directory.fd.get(), directory.device, hostErrno);
        if (hostErrno != 0) failHost(hostErrno, ErrnoSite::File);
        return reach;
    });
}

}  // namespace qn
