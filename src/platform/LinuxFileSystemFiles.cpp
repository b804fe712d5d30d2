// The searches and the file operations of LinuxFileSystem.

#include "platform/LinuxFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <utility>

#include "platform/DirectoryScan.h"
#include "platform/DosErrors.h"
#include "platform/DosPattern.h"
#include "platform/LinuxFileSystemSteps.h"

namespace qn {

using namespace linuxfs;

// ---- searches -----------------------------------------------------------------

namespace {

// No "\\", "*" or "?". A plain loop: find_first_of searches the set once per
// character.
bool dosCanSpell(std::string_view name) {
    return std::none_of(name.begin(), name.end(), [](char c) { return c == '\\' || c == '*' || c == '?'; });
}

}  // namespace

std::string LinuxFileSystem::findFirst(std::string_view spec) {
    return guarded("findFirst", spec, std::string(), [&] {
        search_ = Search{};
        forgetRecentFiles();
        const PathOnDrive target = parsePath(spec);
        beginTypedSpelling(target, spec);
        const std::string& last = target.path.pieces.back();
        const std::string pattern = last.empty() ? "*.*" : last;
        ResolvedDirectory directory;
        try {
            directory = resolveDirectory(target.drive, directoryNames(target.path, target.drive, LastPiece::FileName));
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
        const bool everyName = matchesEveryName(pattern);
        const SplitPattern split = splitPattern(pattern);
        const int scanError = scanDirectory(directoryFd, [&](std::string_view name, mode_t type) {
            if (type == S_IFREG && name.front() != '.' && dosCanSpell(name) &&
                (everyName || matchesDosPattern(split, name))) {
                names.emplace_back(name);
            }
            return true;
        });
        if (scanError != 0) failHost(scanError, ErrnoSite::Path);
        std::sort(names.begin(), names.end());

        // Without wildcards a name names one file, and the same file for the
        // rest of the run, even once it is gone.
        if (!hasWildcards(pattern)) {
            const NameLookup lookup{
                [&](const std::string& name) { return std::binary_search(names.begin(), names.end(), name); },
                [&]() -> std::optional<std::string> {
                    if (names.empty()) return std::nullopt;
                    return names.front();
                }};
            const std::optional<std::string> chosen =
                pickTypedName(directory.key, typedSpelling_.name, &fileBindings_, fileCapitalsBindings_, lookup);
            const bool present = chosen && std::binary_search(names.begin(), names.end(), *chosen);
            names = present ? std::vector<std::string>{*chosen} : std::vector<std::string>{};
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

namespace {

// Any entry but a folder; a failing device is the only error.
bool entryIsFile(int directoryFd, const std::string& name) {
    struct stat status {};
    if (fstatat(directoryFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == EIO) failHost(errno, ErrnoSite::File);
        return false;
    }
    return !S_ISDIR(status.st_mode);
}

}  // namespace

bool LinuxFileSystem::fileExists(std::string_view pathOrPattern) {
    return guarded("fileExists", pathOrPattern, false, [&] {
        try {
            if (lastDeleted_ && lastDeleted_->path == pathOrPattern) {
                const int directoryFd = openStoredDirectory(lastDeleted_->directoryKey).fd.get();
                return entryIsFile(directoryFd, lastDeleted_->name);
            }
            const FileLocation location = locateFile(pathOrPattern);
            const int directoryFd = location.directory.handle->fd.get();
            const bool stored = !location.name.empty() && isStoredName(location.directory.key, location.name);
            if (!stored && (location.name.empty() || hasWildcards(location.name))) {
                // Every entry but a folder counts: dot-files, links, FIFOs and devices too.
                bool found = false;
                const SplitPattern pattern = splitPattern(location.name);
                const int scanError = scanDirectory(directoryFd, [&](std::string_view name, mode_t type) {
                    found = type != 0 && type != S_IFDIR && matchesDosPattern(pattern, name);
                    return !found;
                });
                if (scanError != 0) failHost(scanError, ErrnoSite::Path);
                return found;
            }
            const ChosenName chosen = chooseFileName(location.directory, location.name);
            if (chosen.knownMode) return true;
            return entryIsFile(directoryFd, chosen.name);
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

std::string_view LinuxFileSystem::pathOfNumber(int number) const {
    if (number < 1 || number > MaxFileNumber || !files_[static_cast<std::size_t>(number)]) return {};
    return files_[static_cast<std::size_t>(number)]->path;
}

bool LinuxFileSystem::isOpenFile(dev_t device, ino_t inode) const {
    // Stops at the last open file: mostly none is, and the slots are large.
    int left = openCount_;
    for (std::size_t number = 1; left > 0 && number < files_.size(); ++number) {
        const std::optional<OpenFile>& file = files_[number];
        if (!file) continue;
        if (file->device == device && file->inode == inode) return true;
        --left;
    }
    return false;
}

void LinuxFileSystem::openBinary(std::string_view path, int number) {
    guardedVoid("openBinary", path, [&] {
        requireFreeNumber(number);
        const FileLocation location = locateFile(path);
        ChosenName chosen = chooseFileName(location.directory, location.name);
        const std::string& name = chosen.name;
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
        // The answer about its reach was for the file then under this name;
        // a plain erase asks none, and then builds no key to look for one.
        std::optional<ExtentMap> before;
        if (const auto assessed =
                assessed_.empty() ? assessed_.end() : assessed_.find(location.directory.key + '\\' + chosen.name);
            assessed != assessed_.end()) {
            AssessedFile answered = std::move(assessed->second);
            assessed_.erase(assessed);
            if (answered.device != status.st_dev || answered.inode != status.st_ino) {
                fail(DosError::PathFileAccessError, "the file was replaced while it was opened");
            }
            before = std::move(answered.before);
        }
        forgetRecentFiles();
        ++openCount_;
        files_[static_cast<std::size_t>(number)] = OpenFile{std::move(file),
                                                            readOnly,
                                                            static_cast<std::int64_t>(status.st_size),
                                                            status.st_dev,
                                                            status.st_ino,
                                                            std::string(path),
                                                            location.directory.key,
                                                            std::move(chosen.name),
                                                            status.st_mode,
                                                            chosen.stored,
                                                            {},
                                                            std::move(before)};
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
        askForPartialPages(file.ahead, file.fd.get(), offset, length, file.size);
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
        writebackBehind(file.ahead, file.fd.get(), offset + length);
    });
}

void LinuxFileSystem::startWriteback(int number) {
    guardedVoid("startWriteback", pathOfNumber(number), [&] {
        OpenFile& file = requireOpen(number);
        qn::startWriteback(file.ahead, file.fd.get(), file.size);
    });
}

void LinuxFileSystem::flushToDevice(int number) {
    guardedVoid("flushToDevice", pathOfNumber(number), [&] {
        OpenFile& file = requireOpen(number);
        if (fdatasync(file.fd.get()) != 0) failHost(errno, ErrnoSite::File);
        if (file.ahead.deferredErrno != 0) failHost(file.ahead.deferredErrno, ErrnoSite::File);
    });
}

void LinuxFileSystem::closeFile(int number) {
    // A copy: the close ends the open file that holds the path.
    const std::string path(pathOfNumber(number));
    guardedVoid("closeFile", path, [&] {
        if (number < 1 || number > MaxFileNumber) return;
        std::optional<OpenFile>& slot = files_[static_cast<std::size_t>(number)];
        if (!slot) return;
        const int hostErrno = slot->fd.close();
        lastClosed_ = ClosedFile{std::move(slot->path),
                                 slot->givenIsStored,
                                 std::move(slot->directoryKey),
                                 std::move(slot->name),
                                 slot->mode,
                                 slot->device,
                                 slot->inode};
        slot.reset();
        --openCount_;
        if (hostErrno != 0) failHost(hostErrno, ErrnoSite::File);
    });
}

void LinuxFileSystem::deleteFile(std::string_view path) {
    guardedVoid("deleteFile", path, [&] {
        std::optional<ClosedFile> closed = std::exchange(lastClosed_, std::nullopt);
        lastDeleted_.reset();
        // The file just closed, by the name its search gave: nothing to parse
        // or look up again.
        if (closed && closed->givenIsStored && closed->path == path) {
            const int directoryFd = openStoredDirectory(closed->directoryKey).fd.get();
            removeEntry(directoryFd, closed->name, closed->mode, closed->device, closed->inode);
            lastDeleted_ = DeletedFile{std::string(path), std::move(closed->directoryKey), std::move(closed->name)};
            return;
        }
        const FileLocation location = locateFile(path);
        const std::string name = chooseFileName(location.directory, location.name).name;
        const int directoryFd = location.directory.handle->fd.get();
        struct stat status {};
        if (closed && closed->directoryKey == location.directory.key && closed->name == name) {
            status.st_mode = closed->mode;
            status.st_dev = closed->device;
            status.st_ino = closed->inode;
        } else if (fstatat(directoryFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            const int hostErrno = errno;
            std::optional<FailedCreate> create = std::exchange(failedCreate_, std::nullopt);
            if (hostErrno == ENOENT && create && create->directoryKey == location.directory.key &&
                create->name == name) {
                // The probe deletes what its trapped create could not make:
                // the create's cause is what the user needs to see.
                throw OperationFailed{create->error, std::move(create->reason), "createForOutput", std::string(path)};
            }
            // As unlink itself does, a read-only file system refuses before the name is looked at.
            failHost(hostErrno == ENOENT && isReadOnlyFileSystem(directoryFd) ? EROFS : hostErrno, ErrnoSite::File);
        }
        removeEntry(directoryFd, name, status.st_mode, status.st_dev, status.st_ino);
        // The name keeps meaning the deleted file: a twin in another case is
        // not taken for it afterwards.
        if (!isStoredName(location.directory.key, location.name)) {
            fileBindings_.insert_or_assign(location.directory.key + '\\' + location.name, name);
        }
        lastDeleted_ = DeletedFile{std::string(path), location.directory.key, name};
    });
}

void LinuxFileSystem::removeEntry(int directoryFd, const std::string& name, mode_t mode, dev_t device, ino_t inode) {
    // Only ordinary files are deleted: never a folder, link, FIFO, device
    // or hidden file.
    if (!S_ISREG(mode)) fail(DosError::FileNotFound, notAFileReason(mode));
    if (name.front() == '.') fail(DosError::FileNotFound, "a hidden file");
    if (isReadOnly(mode)) fail(DosError::PathFileAccessError, "the file is read-only");
    if (isOpenFile(device, inode)) fail(DosError::FileAlreadyOpen, "the file is open");
    if (unlinkat(directoryFd, name.c_str(), 0) != 0) failHost(errno, ErrnoSite::File);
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
    // Exactly the name given, and only when nothing has it: an existing file
    // is never cut, and one that differs in case is another file, left alone.
    const std::string& name = location.name;
    const int directoryFd = location.directory.handle->fd.get();
    const int fd = openat(directoryFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | SafeOpenFlags, NewFileMode);
    if (fd < 0 && errno == EEXIST) fail(DosError::FileAlreadyExists, "an entry of that name exists");
    if (fd < 0) failHost(errno, ErrnoSite::Path);
    FileDescriptor file(fd);
    struct stat status {};
    if (fstat(fd, &status) != 0) failHost(errno, ErrnoSite::File);
    // The name now means this file, whatever twin the name found before.
    fileBindings_.insert_or_assign(location.directory.key + '\\' + name, name);
    forgetRecentFiles();
    failedCreate_.reset();
    ++openCount_;
    files_[static_cast<std::size_t>(number)] = OpenFile{std::move(file),        false,         0,
                                                        status.st_dev,          status.st_ino, std::string(path),
                                                        location.directory.key, name,          status.st_mode};
}

int LinuxFileSystem::freeFileNumber() {
    return guarded("freeFileNumber", "", 0, [&] {
        for (int number = 1; number <= MaxFileNumber; ++number) {
            if (!files_[static_cast<std::size_t>(number)]) return number;
        }
        fail(DosError::TooManyFiles, "every file number is in use");
    });
}

}  // namespace qn
