#include "platform/LinuxFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/DirectoryScan.h"
#include "platform/DosErrors.h"
#include "platform/DosPattern.h"

namespace qn {

namespace {

// A failing step inside an operation; the operation's guard turns it into a
// RunFailure or a recorded error number.
struct OperationFailed {
    int error;
    std::string reason;
    std::string operation = {};  // when an earlier call is the one to report
    std::string path = {};
};

[[noreturn]] void fail(int error, std::string reason) { throw OperationFailed{error, std::move(reason)}; }

[[noreturn]] void failHost(int hostErrno, ErrnoSite site) {
    fail(dosErrorForErrno(hostErrno, site), hostErrorText(hostErrno));
}

// The probe's scratch file is always meant by its exact name: a user's file
// that differs from it only in case must never be cut or deleted for it.
constexpr std::string_view ScratchFileName = "!ERASE!.ME!";

// Never follow a last link, never wait on a FIFO or device, never take a
// terminal as controlling terminal, never leak into a child.
constexpr int SafeOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr mode_t NewFileMode = 0666;  // the umask takes its part

bool isReadOnly(mode_t mode) { return (mode & S_IWUSR) == 0; }

bool isReadOnlyFileSystem(int fd) {
    struct statvfs status {};
    return fstatvfs(fd, &status) == 0 && (status.f_flag & ST_RDONLY) != 0;
}

std::string kindOf(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFLNK: return "a symbolic link";
        case S_IFIFO: return "a FIFO";
        case S_IFSOCK: return "a socket";
        case S_IFCHR:
        case S_IFBLK: return "a device";
        case S_IFDIR: return "a directory";
        default: return "not a regular file";
    }
}

std::string notAFileReason(mode_t mode) {
    const std::string kind = kindOf(mode);
    return kind == "not a regular file" ? kind : kind + ", not a regular file";
}

std::string canonicalHostPath(const std::string& path, int& hostErrno) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        hostErrno = errno;
        return {};
    }
    std::string result(resolved);
    std::free(resolved);
    hostErrno = 0;
    return result;
}

// The names of a host path below a root that holds it; nullopt otherwise.
// Both paths are canonical: absolute, no "." or "..", no doubled "/".
std::optional<std::vector<std::string>> namesBelowRoot(const std::string& root, const std::string& path) {
    std::string_view rest(path);
    if (root != "/") {
        if (rest.substr(0, root.size()) != root) return std::nullopt;
        rest.remove_prefix(root.size());
        if (!rest.empty() && rest.front() != '/') return std::nullopt;
    }
    std::vector<std::string> names;
    while (!rest.empty()) {
        rest.remove_prefix(1);  // the "/" before each name
        const std::size_t slash = rest.find('/');
        if (slash != 0) names.emplace_back(rest.substr(0, slash));
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash);
    }
    return names;
}

void requireHostNames(const DosPath& path) {
    for (const std::string& piece : path.pieces) {
        if (!isHostName(piece)) fail(DosError::BadFileName, "a name holds \"/\" or NUL");
    }
}

}  // namespace

// ---- start -----------------------------------------------------------------

LinuxFileSystem::LinuxFileSystem(std::vector<std::string> arguments, Environment environment,
                                 std::string workingDirectory)
    : arguments_(std::move(arguments)), environment_(std::move(environment)) {
    for (int drive = 0; drive < DriveCount; ++drive) {
        const std::string variable = std::string("QN_DRIVE_") + driveLetter(drive);
        const auto found = environment_.find(variable);
        if (found == environment_.end()) continue;
        const std::string& value = found->second;
        const std::string setting = variable + "=" + value;
        if (value.empty() || value.front() != '/') {
            throw RunFailure{DosError::BadFileName, "start", setting,
                             variable + " must be an absolute path to an existing directory"};
        }
        int hostErrno = 0;
        std::string root = canonicalHostPath(value, hostErrno);
        struct stat status {};
        if (hostErrno == 0 && stat(root.c_str(), &status) != 0) hostErrno = errno;
        if (hostErrno == 0 && !S_ISDIR(status.st_mode)) hostErrno = ENOTDIR;
        if (hostErrno != 0) {
            throw RunFailure{DosError::PathNotFound, "start", setting,
                             variable + " must name an existing directory: " + hostErrorText(hostErrno)};
        }
        drives_[static_cast<std::size_t>(drive)] = Drive{true, std::move(root), {}};
    }
    Drive& c = drives_[2];
    if (!c.mapped) c = Drive{true, "/", {}};

    int hostErrno = 0;
    const std::string working = canonicalHostPath(workingDirectory, hostErrno);
    if (hostErrno != 0) {
        throw RunFailure{DosError::PathNotFound, "start", workingDirectory,
                         "the working directory cannot be resolved: " + hostErrorText(hostErrno)};
    }

    // The drive whose root holds the working directory most closely; C: wins a tie.
    int best = -1;
    std::size_t bestLength = 0;
    std::vector<std::string> bestNames;
    for (int step = 0; step < DriveCount; ++step) {
        const int drive = step == 0 ? 2 : (step <= 2 ? step - 1 : step);
        const Drive& candidate = drives_[static_cast<std::size_t>(drive)];
        if (!candidate.mapped) continue;
        auto names = namesBelowRoot(candidate.hostRoot, working);
        if (!names || (best >= 0 && candidate.hostRoot.size() <= bestLength)) continue;
        best = drive;
        bestLength = candidate.hostRoot.size();
        bestNames = std::move(*names);
    }
    if (best < 0) {
        throw RunFailure{DosError::DeviceUnavailable, "start", working,
                         "no drive holds the working directory; map one with QN_DRIVE_X=/its/folder"};
    }
    for (const std::string& name : bestNames) {
        if (name.find('\\') != std::string::npos) {
            throw RunFailure{DosError::BadFileName, "start", working,
                             "the working directory's path holds a \"\\\", which a DOS path cannot name"};
        }
    }
    currentDrive_ = best;
    drives_[static_cast<std::size_t>(best)].current = std::move(bestNames);
}

// ---- the failure path ---------------------------------------------------------

template <typename Result, typename Body>
Result LinuxFileSystem::guarded(std::string_view operation, std::string_view path, Result fallback, Body body) {
    try {
        return body();
    } catch (OperationFailed& failed) {
        if (!trapping_) {
            if (!failed.operation.empty()) {
                throw RunFailure{failed.error, std::move(failed.operation), std::move(failed.path), std::move(failed.reason)};
            }
            throw RunFailure{failed.error, std::string(operation), std::string(path), std::move(failed.reason)};
        }
        lastError_ = failed.error;
        return fallback;
    }
}

template <typename Body>
void LinuxFileSystem::guardedVoid(std::string_view operation, std::string_view path, Body body) {
    guarded(operation, path, false, [&] {
        body();
        return true;
    });
}

void LinuxFileSystem::setErrorTrapping(bool on) {
    trapping_ = on;
    lastError_ = 0;
}

int LinuxFileSystem::lastError() const { return lastError_; }

// ---- drives and names ----------------------------------------------------------

int LinuxFileSystem::driveOfArgument(std::string_view drive) const {
    if (drive.empty()) return currentDrive_;
    const std::optional<int> index = driveIndex(drive[0]);
    if (!index || !(drive.size() == 1 || (drive.size() == 2 && drive[1] == ':'))) {
        fail(DosError::IllegalFunctionCall, "not a drive letter");
    }
    if (!drives_[static_cast<std::size_t>(*index)].mapped) {
        fail(DosError::DeviceUnavailable,
             std::string("no drive ") + driveLetter(*index) + ": (map it with QN_DRIVE_" + driveLetter(*index) + ")");
    }
    return *index;
}

int LinuxFileSystem::driveOfPath(const DosPath& path) const {
    if (!path.drive) return currentDrive_;
    const std::optional<int> index = driveIndex(*path.drive);
    if (!index) fail(DosError::DeviceUnavailable, "not a drive letter");
    return driveOfArgument(std::string_view(&*path.drive, 1));
}

std::vector<std::string> LinuxFileSystem::directoryNames(const DosPath& path, int drive, bool lastIsName) const {
    std::vector<std::string> base;
    if (!path.rooted) base = drives_[static_cast<std::size_t>(drive)].current;
    if (!lastIsName) return walkPieces(std::move(base), path.pieces);
    const std::vector<std::string> folders(path.pieces.begin(), path.pieces.end() - 1);
    return walkPieces(std::move(base), folders);
}

const LinuxFileSystem::Directory* LinuxFileSystem::tryOpenStoredDirectory(const std::string& key) {
    if (const auto found = directories_.find(key); found != directories_.end()) return &found->second;
    int fd = -1;
    const std::size_t slash = key.rfind('\\');
    if (slash == std::string::npos) {
        const Drive& drive = drives_[static_cast<std::size_t>(*driveIndex(key[0]))];
        fd = open(drive.hostRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    } else {
        const Directory* parent = tryOpenStoredDirectory(key.substr(0, slash));
        if (parent == nullptr) return nullptr;
        // Links among the folders of a path are followed.
        fd = openat(parent->fd.get(), key.c_str() + slash + 1, O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return nullptr;
        failHost(errno, ErrnoSite::Path);
    }
    FileDescriptor owned(fd);
    struct stat status {};
    if (fstat(fd, &status) != 0) failHost(errno, ErrnoSite::Path);
    return &directories_.emplace(key, Directory{std::move(owned), status.st_dev, status.st_ino}).first->second;
}

const LinuxFileSystem::Directory& LinuxFileSystem::openStoredDirectory(const std::string& key) {
    const Directory* directory = tryOpenStoredDirectory(key);
    if (directory == nullptr) fail(DosError::PathNotFound, hostErrorText(ENOENT));
    return *directory;
}

std::string LinuxFileSystem::directoryNameIn(const ResolvedDirectory& parent, const std::string& name) {
    if (tryOpenStoredDirectory(parent.key + '\\' + name) != nullptr) return name;
    // Not there as given: the first folder in byte order that differs only in case.
    std::optional<std::string> best;
    const int parentFd = parent.handle->fd.get();
    const int scanError = scanDirectory(parentFd, [&](std::string_view entry, mode_t type) {
        if (!equalIgnoringCase(entry, name) || (best && entry >= *best)) return true;
        if (type == S_IFDIR || type == S_IFLNK) {
            struct stat status {};
            const std::string candidate(entry);
            if (fstatat(parentFd, candidate.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode)) best = candidate;
        }
        return true;
    });
    if (scanError != 0) failHost(scanError, ErrnoSite::Path);
    if (!best) fail(DosError::PathNotFound, hostErrorText(ENOENT));
    return *best;
}

LinuxFileSystem::ResolvedDirectory LinuxFileSystem::resolveDirectory(int drive, const std::vector<std::string>& names) {
    const std::string givenKey = directoryKey(drive, names);
    // A name once resolved means the same folder for the rest of the run.
    if (const auto bound = directoryBindings_.find(givenKey); bound != directoryBindings_.end()) {
        return {bound->second, &openStoredDirectory(bound->second)};
    }
    if (names.empty()) return {givenKey, &openStoredDirectory(givenKey)};
    const std::vector<std::string> parentNames(names.begin(), names.end() - 1);
    const ResolvedDirectory parent = resolveDirectory(drive, parentNames);
    std::string key = parent.key + '\\' + directoryNameIn(parent, names.back());
    const Directory& handle = openStoredDirectory(key);
    directoryBindings_.emplace(givenKey, key);
    return {std::move(key), &handle};
}

LinuxFileSystem::FileLocation LinuxFileSystem::locateFile(std::string_view path) {
    const DosPath parsed = parseDosPath(path);
    const int drive = driveOfPath(parsed);
    requireHostNames(parsed);
    const std::vector<std::string> names = directoryNames(parsed, drive, true);
    return {resolveDirectory(drive, names), parsed.pieces.back()};
}

bool LinuxFileSystem::isStoredName(const std::string& directoryKey, const std::string& name) const {
    if (name == ScratchFileName) return true;
    return search_.active && search_.directoryKey == directoryKey &&
           std::binary_search(search_.names.begin(), search_.names.end(), name);
}

LinuxFileSystem::ChosenName LinuxFileSystem::chooseFileName(const ResolvedDirectory& directory, const std::string& name) {
    if (name.empty() || name == "." || name == "..") fail(DosError::BadFileName, "not a file name");
    // Names that came from the file system are used exactly as stored, even
    // one holding "*" or "?".
    if (isStoredName(directory.key, name)) return {name, std::nullopt};
    if (hasWildcards(name)) fail(DosError::BadFileName, "not a file name");
    if (const auto bound = fileBindings_.find(directory.key + '\\' + name); bound != fileBindings_.end()) {
        return {bound->second, std::nullopt};
    }
    const int directoryFd = directory.handle->fd.get();
    struct stat status {};
    if (fstatat(directoryFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISDIR(status.st_mode)) return {name, status.st_mode};
    } else if (errno != ENOENT) {
        failHost(errno, ErrnoSite::File);
    }
    // A typed name: the first entry in byte order that matches it but for case.
    std::optional<std::string> best;
    const int scanError = scanDirectory(directoryFd, [&](std::string_view entry, mode_t type) {
        if (type != 0 && type != S_IFDIR && (!best || entry < *best) && matchesDosPattern(name, entry)) {
            best = std::string(entry);
        }
        return true;
    });
    if (scanError != 0) failHost(scanError, ErrnoSite::Path);
    if (!best) return {name, std::nullopt};
    fileBindings_.emplace(directory.key + '\\' + name, *best);
    return {*best, std::nullopt};
}

// ---- searches -----------------------------------------------------------------

std::string LinuxFileSystem::findFirst(std::string_view spec) {
    return guarded("findFirst", spec, std::string(), [&] {
        search_ = Search{};
        const DosPath parsed = parseDosPath(spec);
        const int drive = driveOfPath(parsed);
        requireHostNames(parsed);
        const std::string pattern = parsed.pieces.back().empty() ? "*.*" : parsed.pieces.back();
        ResolvedDirectory directory;
        try {
            directory = resolveDirectory(drive, directoryNames(parsed, drive, true));
        } catch (const OperationFailed& failed) {
            if (failed.error != DosError::PathNotFound) throw;
            search_.active = true;  // a missing folder holds no names
            return std::string();
        }

        // Ordinary files only: no dot-files, links or other entries, and no
        // name that a DOS path could not spell ("\\" splits it, "*" and "?"
        // make it a pattern).
        std::vector<std::string> names;
        const int directoryFd = directory.handle->fd.get();
        const int scanError = scanDirectory(directoryFd, [&](std::string_view name, mode_t type) {
            if (type == S_IFREG && name.front() != '.' && name.find_first_of("\\*?") == std::string_view::npos &&
                matchesDosPattern(pattern, name)) {
                names.emplace_back(name);
            }
            return true;
        });
        if (scanError != 0) failHost(scanError, ErrnoSite::Path);
        std::sort(names.begin(), names.end());

        // Without wildcards a name names one file: the exact one, else the first.
        if (!hasWildcards(pattern) && names.size() > 1) {
            const bool exact = std::binary_search(names.begin(), names.end(), pattern);
            names = {exact ? pattern : names.front()};
        }
        names.shrink_to_fit();
        search_ = Search{true, directory.key, std::move(names), 0};
        return findNext();
    });
}

std::string LinuxFileSystem::findNext() {
    return guarded("findNext", "", std::string(), [&] {
        if (!search_.active) fail(DosError::IllegalFunctionCall, "no search was started");
        if (search_.next >= search_.names.size()) return std::string();
        return search_.names[search_.next++];
    });
}

bool LinuxFileSystem::fileExists(std::string_view pathOrPattern) {
    return guarded("fileExists", pathOrPattern, false, [&] {
        try {
            const FileLocation location = locateFile(pathOrPattern);
            const int directoryFd = location.directory.handle->fd.get();
            const bool stored = !location.name.empty() && isStoredName(location.directory.key, location.name);
            if (!stored && (location.name.empty() || hasWildcards(location.name))) {
                // Every entry but a folder counts: dot-files, links, FIFOs and devices too.
                bool found = false;
                const int scanError = scanDirectory(directoryFd, [&](std::string_view name, mode_t type) {
                    found = type != 0 && type != S_IFDIR && matchesDosPattern(location.name, name);
                    return !found;
                });
                if (scanError != 0) failHost(scanError, ErrnoSite::Path);
                return found;
            }
            const ChosenName chosen = chooseFileName(location.directory, location.name);
            if (chosen.knownMode) return true;
            struct stat status {};
            if (fstatat(directoryFd, chosen.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == EIO) failHost(errno, ErrnoSite::File);
                return false;
            }
            return !S_ISDIR(status.st_mode);
        } catch (const OperationFailed& failed) {
            // Only a failing device is an error here; anything missing is just not there.
            if (failed.error == DosError::DeviceIoError || failed.error == DosError::DiskNotReady) throw;
            return false;
        }
    });
}

// ---- files ----------------------------------------------------------------------

void LinuxFileSystem::requireFreeNumber(int number) const {
    if (number < 1 || number > MaxFileNumber) fail(DosError::BadFileNumber, "file number out of range");
    if (files_[static_cast<std::size_t>(number)]) fail(DosError::FileAlreadyOpen, "file number in use");
}

LinuxFileSystem::OpenFile& LinuxFileSystem::requireOpen(int number) {
    if (number < 1 || number > MaxFileNumber || !files_[static_cast<std::size_t>(number)]) {
        fail(DosError::BadFileNumber, "file number " + std::to_string(number) + " is not open");
    }
    return *files_[static_cast<std::size_t>(number)];
}

std::string LinuxFileSystem::pathOfNumber(int number) const {
    if (number < 1 || number > MaxFileNumber || !files_[static_cast<std::size_t>(number)]) return {};
    return files_[static_cast<std::size_t>(number)]->path;
}

bool LinuxFileSystem::isOpenFile(dev_t device, ino_t inode) const {
    return std::any_of(files_.begin(), files_.end(), [&](const std::optional<OpenFile>& file) {
        return file && file->device == device && file->inode == inode;
    });
}

void LinuxFileSystem::openBinary(std::string_view path, int number) {
    guardedVoid("openBinary", path, [&] {
        requireFreeNumber(number);
        const FileLocation location = locateFile(path);
        const std::string name = chooseFileName(location.directory, location.name).name;
        const int directoryFd = location.directory.handle->fd.get();

        bool openedReadOnly = false;
        int fd = openat(directoryFd, name.c_str(), O_RDWR | O_CREAT | SafeOpenFlags, NewFileMode);
        if (fd < 0 && errno == EACCES) {
            const int refused = errno;
            fd = openat(directoryFd, name.c_str(), O_RDONLY | SafeOpenFlags);
            if (fd < 0) failHost(refused, ErrnoSite::Path);
            openedReadOnly = true;
        }
        // With O_CREAT a missing entry can only be a missing folder.
        if (fd < 0) failHost(errno, ErrnoSite::Path);
        FileDescriptor file(fd);
        struct stat status {};
        if (fstat(fd, &status) != 0) failHost(errno, ErrnoSite::File);
        // What was opened decides, not what the search saw: a link or FIFO
        // swapped in since is never written through.
        if (!S_ISREG(status.st_mode)) fail(DosError::PathFileAccessError, notAFileReason(status.st_mode));
        const bool readOnly = isReadOnly(status.st_mode);
        if (openedReadOnly && !readOnly) failHost(EACCES, ErrnoSite::File);
        if (readOnly && !openedReadOnly) {
            // Root may write anything; a read-only file still opens for reading only.
            const int again = openat(directoryFd, name.c_str(), O_RDONLY | SafeOpenFlags);
            if (again < 0) failHost(errno, ErrnoSite::File);
            file = FileDescriptor(again);
            struct stat reopened {};
            if (fstat(again, &reopened) != 0) failHost(errno, ErrnoSite::File);
            if (reopened.st_dev != status.st_dev || reopened.st_ino != status.st_ino || !S_ISREG(reopened.st_mode)) {
                fail(DosError::PathFileAccessError, "the file was replaced while it was opened");
            }
        }
        lastClosed_.reset();
        files_[static_cast<std::size_t>(number)] =
            OpenFile{std::move(file),   readOnly,    static_cast<std::int64_t>(status.st_size),
                     status.st_dev,     status.st_ino, std::string(path),
                     location.directory.key, name,  status.st_mode};
    });
}

std::int64_t LinuxFileSystem::fileLength(int number) {
    return guarded("fileLength", pathOfNumber(number), std::int64_t{0}, [&] {
        // Kept from the open and our own writes: no system call per question.
        return requireOpen(number).size;
    });
}

void LinuxFileSystem::writeAt(int number, std::int64_t position, std::string_view bytes) {
    guardedVoid("writeAt", pathOfNumber(number), [&] {
        OpenFile& file = requireOpen(number);
        if (bytes.empty()) return;
        if (file.readOnly) fail(DosError::PathFileAccessError, "the file is read-only");
        const auto length = static_cast<std::int64_t>(bytes.size());
        if (position < 1 || position - 1 > std::numeric_limits<std::int64_t>::max() - length) {
            fail(DosError::IllegalFunctionCall, "position outside the file");
        }
        const std::int64_t offset = position - 1;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t written = pwrite(file.fd.get(), bytes.data() + done, bytes.size() - done,
                                           static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
            if (written < 0) {
                if (errno == EINTR) continue;
                failHost(errno, ErrnoSite::File);
            }
            if (written == 0) fail(DosError::DiskFull, "no byte could be written");
            done += static_cast<std::size_t>(written);
        }
        file.size = std::max(file.size, offset + length);
    });
}

void LinuxFileSystem::flushToDevice(int number) {
    guardedVoid("flushToDevice", pathOfNumber(number), [&] {
        OpenFile& file = requireOpen(number);
        if (fdatasync(file.fd.get()) != 0) failHost(errno, ErrnoSite::File);
    });
}

void LinuxFileSystem::closeFile(int number) {
    guardedVoid("closeFile", pathOfNumber(number), [&] {
        if (number < 1 || number > MaxFileNumber) return;
        std::optional<OpenFile>& slot = files_[static_cast<std::size_t>(number)];
        if (!slot) return;
        const int hostErrno = slot->fd.close();
        lastClosed_ = ClosedFile{std::move(slot->directoryKey), std::move(slot->name), slot->mode, slot->device,
                                 slot->inode};
        slot.reset();
        if (hostErrno != 0) failHost(hostErrno, ErrnoSite::File);
    });
}

void LinuxFileSystem::deleteFile(std::string_view path) {
    guardedVoid("deleteFile", path, [&] {
        const FileLocation location = locateFile(path);
        const std::string name = chooseFileName(location.directory, location.name).name;
        const int directoryFd = location.directory.handle->fd.get();
        struct stat status {};
        std::optional<ClosedFile> closed = std::exchange(lastClosed_, std::nullopt);
        if (closed && closed->directoryKey == location.directory.key && closed->name == name) {
            status.st_mode = closed->mode;
            status.st_dev = closed->device;
            status.st_ino = closed->inode;
        } else if (fstatat(directoryFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            const int hostErrno = errno;
            std::optional<FailedCreate> create = std::exchange(failedCreate_, std::nullopt);
            if (hostErrno == ENOENT && create && create->directoryKey == location.directory.key && create->name == name) {
                // The probe deletes what its trapped create could not make:
                // the create's cause is what the user needs to see.
                throw OperationFailed{create->error, std::move(create->reason), "createForOutput", std::string(path)};
            }
            // As unlink itself does, a read-only file system refuses before the name is looked at.
            failHost(hostErrno == ENOENT && isReadOnlyFileSystem(directoryFd) ? EROFS : hostErrno, ErrnoSite::File);
        }
        // Only ordinary files are deleted: never a folder, link, FIFO, device
        // or hidden file.
        if (!S_ISREG(status.st_mode)) fail(DosError::FileNotFound, notAFileReason(status.st_mode));
        if (name.front() == '.') fail(DosError::FileNotFound, "a hidden file");
        if (isReadOnly(status.st_mode)) fail(DosError::PathFileAccessError, "the file is read-only");
        if (isOpenFile(status.st_dev, status.st_ino)) fail(DosError::FileAlreadyOpen, "the file is open");
        if (unlinkat(directoryFd, name.c_str(), 0) != 0) failHost(errno, ErrnoSite::File);
        // The name keeps meaning the deleted file: a twin in another case is
        // not taken for it afterwards.
        if (!isStoredName(location.directory.key, location.name)) {
            fileBindings_.insert_or_assign(location.directory.key + '\\' + location.name, name);
        }
    });
}

void LinuxFileSystem::createForOutput(std::string_view path, int number) {
    guardedVoid("createForOutput", path, [&] {
        failedCreate_.reset();
        requireFreeNumber(number);
        const FileLocation location = locateFile(path);
        if (location.name.empty() || location.name == "." || location.name == ".." || hasWildcards(location.name)) {
            fail(DosError::BadFileName, "not a file name");
        }
        try {
            createFile(location, path, number);
        } catch (const OperationFailed& failed) {
            failedCreate_ = FailedCreate{location.directory.key, location.name, failed.error, failed.reason};
            throw;
        }
    });
}

void LinuxFileSystem::createFile(const FileLocation& location, std::string_view path, int number) {
    // The name exactly as given: a file that differs in case is another file.
    const std::string& name = location.name;
    const int directoryFd = location.directory.handle->fd.get();
    int fd = openat(directoryFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | SafeOpenFlags, NewFileMode);
    const bool created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = openat(directoryFd, name.c_str(), O_WRONLY | SafeOpenFlags);
    if (fd < 0) failHost(errno, ErrnoSite::Path);
    FileDescriptor file(fd);
    struct stat status {};
    if (fstat(fd, &status) != 0) failHost(errno, ErrnoSite::File);
    if (!created) {
        // Checked before cutting: a read-only file or a non-file is never cut.
        if (!S_ISREG(status.st_mode)) fail(DosError::PathFileAccessError, notAFileReason(status.st_mode));
        if (isReadOnly(status.st_mode)) fail(DosError::PathFileAccessError, "the file is read-only");
        if (status.st_size != 0 && ftruncate(fd, 0) != 0) failHost(errno, ErrnoSite::File);
    }
    lastClosed_.reset();
    failedCreate_.reset();
    files_[static_cast<std::size_t>(number)] = OpenFile{
        std::move(file), false, 0, status.st_dev, status.st_ino, std::string(path), location.directory.key, name,
        status.st_mode};
}

int LinuxFileSystem::freeFileNumber() {
    return guarded("freeFileNumber", "", 0, [&] {
        for (int number = 1; number <= MaxFileNumber; ++number) {
            if (!files_[static_cast<std::size_t>(number)]) return number;
        }
        fail(DosError::TooManyFiles, "every file number is in use");
    });
}

// ---- drives and directories ---------------------------------------------------------

std::string LinuxFileSystem::currentDirectory(std::string_view drive) {
    return guarded("currentDirectory", drive, std::string(), [&] {
        const int index = driveOfArgument(drive);
        return dosFormOfKey(directoryKey(index, drives_[static_cast<std::size_t>(index)].current));
    });
}

void LinuxFileSystem::changeDrive(std::string_view drive) {
    guardedVoid("changeDrive", drive, [&] {
        if (drive.empty()) return;
        currentDrive_ = driveOfArgument(drive);
    });
}

void LinuxFileSystem::changeDirectory(std::string_view path) {
    guardedVoid("changeDirectory", path, [&] {
        const DosPath parsed = parseDosPath(path);
        const int drive = driveOfPath(parsed);
        requireHostNames(parsed);
        const ResolvedDirectory directory = resolveDirectory(drive, directoryNames(parsed, drive, false));
        drives_[static_cast<std::size_t>(drive)].current = keyNames(directory.key);
    });
}

void LinuxFileSystem::deleteDirectory(std::string_view path) {
    guardedVoid("deleteDirectory", path, [&] {
        const DosPath parsed = parseDosPath(path);
        const int drive = driveOfPath(parsed);
        requireHostNames(parsed);
        const std::vector<std::string> names = directoryNames(parsed, drive, false);
        if (names.empty()) fail(DosError::PathFileAccessError, "the root of a drive is never removed");
        const ResolvedDirectory directory = resolveDirectory(drive, names);
        const std::size_t slash = directory.key.rfind('\\');
        const std::string name = directory.key.substr(slash + 1);
        const int parentFd = openStoredDirectory(directory.key.substr(0, slash)).fd.get();

        struct stat status {};
        if (fstatat(parentFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) failHost(errno, ErrnoSite::Path);
        if (!S_ISDIR(status.st_mode)) fail(DosError::PathFileAccessError, notAFileReason(status.st_mode));
        for (int other = 0; other < DriveCount; ++other) {
            const Drive& candidate = drives_[static_cast<std::size_t>(other)];
            if (!candidate.mapped) continue;
            const Directory* current = nullptr;
            try {
                current = tryOpenStoredDirectory(directoryKey(other, candidate.current));
            } catch (const OperationFailed&) {
                // A current directory that cannot be reached is not this one.
            }
            if (current != nullptr && current->device == status.st_dev && current->inode == status.st_ino) {
                fail(DosError::PathNotFound, std::string("it is the current directory of drive ") + driveLetter(other) + ":");
            }
        }
        lastClosed_.reset();
        if (unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0) failHost(errno, ErrnoSite::Path);
        // Folders below or through it may be gone with it; reopen on demand.
        directories_.clear();
    });
}

// ---- process ----------------------------------------------------------------------------

std::string LinuxFileSystem::environmentValue(std::string_view name) {
    const auto found = environment_.find(name);
    return found == environment_.end() ? std::string() : found->second;
}

std::string LinuxFileSystem::commandTail() {
    std::string tail;
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
        if (i > 0) tail += ' ';
        tail += arguments_[i];
    }
    tail.erase(0, std::min(tail.find_first_not_of(' '), tail.size()));
    tail.erase(std::min(tail.find_first_of(std::string_view("\r\0", 2)), tail.size()));
    for (char& c : tail) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return tail;
}

}  // namespace qn
