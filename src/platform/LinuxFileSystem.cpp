/*
 * Turns DOS paths into open host folders and file names on Linux, and keeps the drives, current
 * directories and process values behind that. The constructor maps the drives and picks the
 * current one from the working directory. A path is then parsed, walked from its drive's current
 * directory, respelled as typed and resolved folder by folder into a key of stored names. Each
 * such key leads to an open descriptor in directories_, and other members hold pointers into that
 * map. For this reason changes of drive, directory or folders first drop the remembered paths.
 */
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
#include "platform/LinuxFileSystemSteps.h"

namespace qn {

namespace {

// Passing nullptr makes realpath allocate the result, so the text is copied and the buffer freed
// here. The caller judges success by hostErrno, which is set on both ways out.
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
    // A root of "/" is left in place because its only character is also the "/" that the loop
    // below expects before the first name.
    if (root != "/") {
        if (rest.substr(0, root.size()) != root) return std::nullopt;
        rest.remove_prefix(root.size());
        // An equal prefix is not enough: below the root "/srv/a", the path "/srv/ab" leaves "b",
        // which belongs to a sibling folder. What is left must be empty or start with "/".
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

}  // namespace

using namespace linuxfs;

// ---- start -----------------------------------------------------------------

LinuxFileSystem::LinuxFileSystem(std::vector<std::string> arguments, Environment environment,
                                 const std::string& workingDirectory)
    : arguments_(std::move(arguments)), environment_(std::move(environment)) {
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
        if (i > 0) typedTail_ += ' ';
        typedTail_ += arguments_[i];
    }
    // For a tail of spaces alone find_first_not_of gives npos; the min turns that into the full
    // size, so the whole text goes.
    typedTail_.erase(0, std::min(typedTail_.find_first_not_of(' '), typedTail_.size()));
    // The tail ends at the first carriage return or NUL. The view needs its explicit length of 2,
    // since a plain literal would stop before the NUL. Only typedTail_ is cut; arguments_ stays as
    // it came.
    typedTail_.erase(std::min(typedTail_.find_first_of(std::string_view("\r\0", 2)), typedTail_.size()));
    for (int drive = 0; drive < DriveCount; ++drive) {
        const std::string variable = std::string("QN_DRIVE_") + driveLetter(drive);
        const auto found = environment_.find(variable);
        // A drive without a variable stays unmapped, and naming it later fails as unavailable. A
        // variable that is set but empty is an error instead.
        if (found == environment_.end()) continue;
        const std::string& value = found->second;
        std::string setting = variable;
        setting.append("=").append(value);
        if (value.empty() || value.front() != '/') {
            throw RunFailure{DosError::BadFileName, "start", setting,
                             variable + " must be an absolute path to an existing directory"};
        }
        int hostErrno = 0;
        std::string root = canonicalHostPath(value, hostErrno);
        struct stat status {};
        // Each check runs only while hostErrno is 0, so the report carries the first reason that
        // applied, with ENOTDIR standing in when the path exists but is no folder.
        if (hostErrno == 0 && stat(root.c_str(), &status) != 0) hostErrno = errno;
        if (hostErrno == 0 && !S_ISDIR(status.st_mode)) hostErrno = ENOTDIR;
        if (hostErrno != 0) {
            throw RunFailure{DosError::PathNotFound, "start", setting,
                             variable + " must name an existing directory: " + hostErrorText(hostErrno)};
        }
        drives_[static_cast<std::size_t>(drive)] = Drive{true, std::move(root), {}};
    }
    Drive& c = drives_[2];
    // This comes after the loop so that QN_DRIVE_C takes precedence over the default.
    if (!c.mapped) c = Drive{true, "/", {}};

    int hostErrno = 0;
    // The working directory is made canonical just like the roots; otherwise a symbolic link in
    // either would spoil the textual prefix test.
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
        // Visits the drives in the order 2, 0, 1, 3, 4 and so on, so C: is looked at before A: and
        // B:.
        const int drive = step == 0 ? 2 : (step <= 2 ? step - 1 : step);
        const Drive& candidate = drives_[static_cast<std::size_t>(drive)];
        if (!candidate.mapped) continue;
        auto names = namesBelowRoot(candidate.hostRoot, working);
        // Only a strictly longer root replaces the best so far. With C: at "/" and D: at "/srv",
        // the working directory "/srv/x" selects D: with the name "x"; with equal roots the drive
        // visited first stays.
        if (!names || (best >= 0 && candidate.hostRoot.size() <= bestLength)) continue;
        best = drive;
        bestLength = candidate.hostRoot.size();
        bestNames = std::move(*names);
    }
    if (best < 0) {
        throw RunFailure{DosError::DeviceUnavailable, "start", working,
                         "no drive holds the working directory; map one with QN_DRIVE_X=/its/folder"};
    }
    // Keys join names with "\", so a name holding one would read back as two folders. Only the
    // names below the chosen root are tested, as the root itself never becomes part of a key.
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

void LinuxFileSystem::setErrorTrapping(ErrorTrapping mode) {
    trapping_ = mode == ErrorTrapping::On;
    lastError_ = 0;
}

int LinuxFileSystem::lastError() const { return lastError_; }

// ---- drives and names ----------------------------------------------------------

int LinuxFileSystem::driveOfArgument(std::string_view drive) const {
    if (drive.empty()) return currentDrive_;
    const std::optional<int> index = driveIndex(drive[0]);
    // Takes "C" and "C:" but not "C:\" or a longer text. The lines below use the index without
    // another test, so they depend on fail not returning.
    if (!index || !(drive.size() == 1 || (drive.size() == 2 && hasDrivePrefix(drive)))) {
        fail(DosError::IllegalFunctionCall, "not a drive letter");
    }
    if (!drives_[static_cast<std::size_t>(*index)].mapped) {
        fail(DosError::DeviceUnavailable,
             std::string("no drive ") + driveLetter(*index) + ": (map it with QN_DRIVE_" + driveLetter(*index) + ")");
    }
    return *index;
}

// A bad letter in a path is reported as an unavailable device, whereas driveOfArgument calls it an
// illegal function call. That is why the letter is tested here first; driveOfArgument then adds
// the test that the drive is mapped.
int LinuxFileSystem::driveOfPath(const DosPath& path) const {
    if (!path.drive) return currentDrive_;
    const std::optional<int> index = driveIndex(*path.drive);
    if (!index) fail(DosError::DeviceUnavailable, "not a drive letter");
    return driveOfArgument(std::string_view(&*path.drive, 1));
}

// The drive is checked before the names, so a path wrong in both respects reports its drive.
LinuxFileSystem::PathOnDrive LinuxFileSystem::parsePath(std::string_view path) const {
    PathOnDrive target{parseDosPath(path)};
    target.drive = driveOfPath(target.path);
    requireHostNames(target.path);
    return target;
}

// Respelling comes after the walk because the typed spelling is kept as walked folders: "." and
// ".." must be gone before the two lists can be compared.
std::vector<std::string> LinuxFileSystem::directoryNames(const DosPath& path, int drive, LastPiece last) const {
    std::vector<std::string> names = walkedNames(path, drive, last);
    spellAsTyped(drive, names);
    return names;
}

// A relative path starts from its own drive's current directory. With "X" current, "A\F.TXT" gives
// X, A for FileName and X, A, F.TXT for Folder.
std::vector<std::string> LinuxFileSystem::walkedNames(const DosPath& path, int drive, LastPiece last) const {
    std::vector<std::string> base;
    if (!path.rooted) base = drives_[static_cast<std::size_t>(drive)].current;
    if (last == LastPiece::Folder) return walkPieces(std::move(base), path.pieces);
    // Stepping back from the end needs at least one piece; the split provides it, giving one empty
    // text even for an empty path.
    const std::vector<std::string> folders(path.pieces.begin(), path.pieces.end() - 1);
    return walkPieces(std::move(base), folders);
}

// Opens the folder for a key of stored names by opening its parents first: "C:\A\B" asks for
// "C:\A", which asks for "C:". Each one found is cached. The result is null only when the folder
// does not exist or is not a folder; other host errors are raised.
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
    // Ownership is taken before fstat, so a failure there still closes the descriptor.
    FileDescriptor owned(fd);
    struct stat status {};
    if (fstat(fd, &status) != 0) failHost(errno, ErrnoSite::Path);
    // A std::map never moves its elements, so this pointer survives later insertions, including
    // those of the recursion. It ends when directories_ is cleared. Device and inode are kept to
    // recognise the same folder under another key.
    return &directories_.emplace(key, Directory{std::move(owned), status.st_dev, status.st_ino}).first->second;
}

const LinuxFileSystem::Directory& LinuxFileSystem::openStoredDirectory(const std::string& key) {
    const Directory* directory = tryOpenStoredDirectory(key);
    if (directory == nullptr) fail(DosError::PathNotFound, hostErrorText(ENOENT));
    return *directory;
}

// Finds the stored spelling of one folder name. The first lookup function tries an exact spelling,
// and by opening the folder also caches it for the caller; the second scans the parent for a
// spelling that differs only in case.
std::string LinuxFileSystem::directoryNameIn(const ResolvedDirectory& parent, const std::string& name) {
    const int parentFd = parent.handle->fd.get();
    const NameLookup lookup{
        [&](const std::string& candidate) { return tryOpenStoredDirectory(parent.key + '\\' + candidate) != nullptr; },
        [&] {
            std::optional<std::string> best;
            const int scanError = scanDirectory(parentFd, [&](std::string_view entry, mode_t type) {
                // Of several matches the lowest in byte order wins, whatever order the host lists
                // them in: for "DOCS", "Docs" beats "docs". Entries that could not win are passed
                // over before the costlier fstatat.
                if (!equalIgnoringCase(entry, name) || (best && entry >= *best)) return true;
                if (type == S_IFDIR || type == S_IFLNK) {
                    struct stat status {};
                    const std::string candidate(entry);
                    // Flag 0 follows links, so a symbolic link counts as a folder when its target
                    // is one.
                    if (fstatat(parentFd, candidate.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode)) {
                        best = candidate;
                    }
                }
                return true;
            });
            if (scanError != 0) failHost(scanError, ErrnoSite::Path);
            return best;
        }};
    // The spelling's own binding is the caller's, by the whole path.
    const std::optional<std::string> chosen = pickTypedName(parent.key, name, nullptr, folderCapitalsBindings_, lookup);
    if (!chosen) fail(DosError::PathNotFound, hostErrorText(ENOENT));
    return *chosen;
}

// Resolves from the root down by recursing on the parent: for DOCS, OLD on C:, "C:\DOCS" may
// become "C:\Docs", and OLD is then looked up inside that folder. The key returned holds stored
// names, while the binding is filed under the names as given.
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
    // Recorded only after the folder has opened, so a failed lookup is not remembered and a later
    // call tries again.
    directoryBindings_.emplace(givenKey, key);
    return {std::move(key), &handle};
}

LinuxFileSystem::FileLocation LinuxFileSystem::locateFile(std::string_view path) {
    // Mostly a name in the folder of the path before, as the enumeration
    // gives them: the folder needs no second parse or lookup.
    if (lastFolder_ && path.size() > lastFolder_->text.size() && path.starts_with(lastFolder_->text)) {
        // The size test above leaves at least one character for the name. After "C:\A\X.TXT" the
        // remembered text is "C:\A\", so "C:\A\Y.TXT" needs only its last piece, while
        // "C:\A\B\Y.TXT" still holds a "\" and takes the full way.
        const std::string_view name = path.substr(lastFolder_->text.size());
        if (name.find('\\') == std::string_view::npos && isHostName(name)) {
            return {lastFolder_->directory, std::string(name)};
        }
    }
    const PathOnDrive target = parsePath(path);
    const std::vector<std::string> names = directoryNames(target.path, target.drive, LastPiece::FileName);
    FileLocation location{resolveDirectory(target.drive, names), target.path.pieces.back()};
    // Only a folder part that ends in "\\" is kept: what follows it can then
    // be neither a drive nor a folder.
    const std::size_t slash = path.rfind('\\');
    if (slash != std::string_view::npos)
        lastFolder_ = KnownFolder{std::string(path.substr(0, slash + 1)), location.directory};
    return location;
}

bool LinuxFileSystem::isStoredName(const std::string& directoryKey, const std::string& name) const {
    // A name counts as stored only in the folder that was searched; the same text in another
    // folder goes through the normal lookup.
    if (!search_.active || search_.directoryKey != directoryKey) return false;
    // Mostly the name the search gave last: no search of the whole list.
    if (search_.next > 0 && search_.names[search_.next - 1] == name) return true;
    // Depends on the search keeping its names in byte order.
    return std::binary_search(search_.names.begin(), search_.names.end(), name);
}

void LinuxFileSystem::forgetRecentFiles() {
    lastClosed_.reset();
    lastDeleted_.reset();
}

void LinuxFileSystem::forgetFolders() {
    forgetRecentFiles();
    lastFolder_.reset();
}

// Decides which entry a file name means, without requiring that one exists. When nothing matches,
// the name comes back as given, and the caller settles whether that is an error or a new file.
LinuxFileSystem::ChosenName LinuxFileSystem::chooseFileName(const ResolvedDirectory& directory,
                                                            const std::string& name) {
    // An empty name comes from a path that ends in "\" or is empty itself.
    if (name.empty() || name == "." || name == "..") fail(DosError::BadFileName, "not a file name");
    // Names that came from the file system are used exactly as stored, even
    // one holding "*" or "?".
    if (isStoredName(directory.key, name)) return {name, std::nullopt, true};
    if (hasWildcards(name)) fail(DosError::BadFileName, "not a file name");
    const int directoryFd = directory.handle->fd.get();
    std::optional<mode_t> givenMode;  // of the entry spelled exactly as given
    const NameLookup lookup{
        [&](const std::string& candidate) {
            struct stat status {};
            // The entry itself is examined, not a link's target, so a link to a folder still
            // counts as a file name here.
            if (fstatat(directoryFd, candidate.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) failHost(errno, ErrnoSite::File);
                return false;
            }
            if (S_ISDIR(status.st_mode)) return false;
            if (candidate == name) givenMode = status.st_mode;
            return true;
        },
        [&] {
            std::optional<std::string> best;
            // Wildcards were refused above, so this compares letters regardless of case. Splitting
            // at the last "." also makes "README" match a stored "readme.", because both have an
            // empty extension.
            const SplitPattern pattern = splitPattern(name);
            const int scanError = scanDirectory(directoryFd, [&](std::string_view entry, mode_t type) {
                if (type != 0 && type != S_IFDIR && (!best || entry < *best) && matchesDosPattern(pattern, entry)) {
                    best = std::string(entry);
                }
                return true;
            });
            if (scanError != 0) failHost(scanError, ErrnoSite::Path);
            return best;
        }};
    const std::optional<std::string> chosen =
        pickTypedName(directory.key, name, &fileBindings_, fileCapitalsBindings_, lookup);
    if (!chosen) return {name, std::nullopt};
    // The mode is handed on only when the chosen entry is the one spelled as given; for another
    // spelling the caller has to look itself.
    return {*chosen, *chosen == name ? givenMode : std::nullopt};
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
        // A relative folder text such as "SUB\" now refers to another drive, so what was
        // remembered for it no longer holds.
        forgetFolders();
    });
}

void LinuxFileSystem::changeDirectory(std::string_view path) {
    guardedVoid("changeDirectory", path, [&] {
        const PathOnDrive target = parsePath(path);
        // The folder is resolved and opened before anything is changed, so a failure leaves the
        // current directory as it was. A path on another drive sets that drive's directory and not
        // the current drive.
        const ResolvedDirectory directory =
            resolveDirectory(target.drive, directoryNames(target.path, target.drive, LastPiece::Folder));
        // The names are read back from the stored key, so the current directory shows the spelling
        // on disk and not the one given.
        drives_[static_cast<std::size_t>(target.drive)].current = keyNames(directory.key);
        forgetFolders();
    });
}

void LinuxFileSystem::deleteDirectory(std::string_view path) {
    guardedVoid("deleteDirectory", path, [&] {
        const PathOnDrive target = parsePath(path);
        const std::vector<std::string> names = directoryNames(target.path, target.drive, LastPiece::Folder);
        // This also guarantees that the key has a "\" to split at below.
        if (names.empty()) fail(DosError::PathFileAccessError, "the root of a drive is never removed");
        const ResolvedDirectory directory = resolveDirectory(target.drive, names);
        const std::size_t slash = directory.key.rfind('\\');
        const std::string name = directory.key.substr(slash + 1);
        const int parentFd = openStoredDirectory(directory.key.substr(0, slash)).fd.get();

        struct stat status {};
        // Without following links, a symbolic link to a folder is seen as a link and refused on
        // the next line.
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
            // Device and inode are compared, not keys, because two drives can reach one folder by
            // different paths: with C: at "/" and D: at "/srv", "C:\srv\a" and "D:\a" are the
            // same.
            if (current != nullptr && current->device == status.st_dev && current->inode == status.st_ino) {
                fail(DosError::PathNotFound,
                     std::string("it is the current directory of drive ") + driveLetter(other) + ":");
            }
        }
        // The remembered folder holds a pointer into directories_, so it has to go before the map
        // is cleared.
        forgetFolders();
        // AT_REMOVEDIR gives unlinkat the behaviour of rmdir, so a folder that still has entries
        // is not removed and the failure is raised. The parent's descriptor belongs to
        // directories_, which is why the map is cleared only afterwards.
        if (unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0) failHost(errno, ErrnoSite::Path);
        // Folders below or through it may be gone with it; reopen on demand.
        directories_.clear();
    });
}

// Rebuilds the path piece by piece, replacing each folder name that resolves. If "Docs" is stored
// and holds no "nix", "c:\DOCS\nix\B" gives "c:\Docs\nix\B". Failures are caught here, so
// lastError is not set by them.
std::string LinuxFileSystem::storedSpelling(std::string_view path) {
    std::string given(path);  // not const, so the fallback return moves it
    try {
        const PathOnDrive target = parsePath(path);
        const std::size_t driveLength = hasDrivePrefix(given) ? 2 : 0;
        std::string spelled = given.substr(0, driveLength + (target.path.rooted ? 1 : 0));
        std::vector<std::string> names;
        if (!target.path.rooted) names = drives_[static_cast<std::size_t>(target.drive)].current;
        bool resolving = true;
        for (std::size_t i = 0; i < target.path.pieces.size(); ++i) {
            const std::string& piece = target.path.pieces[i];
            if (i > 0) spelled += '\\';
            names = walkPieces(std::move(names), {piece});
            const bool isName = !piece.empty() && piece != "." && piece != "..";
            if (resolving && isName) {
                try {
                    // A copy is respelled and looked up; names must keep the spelling given, since
                    // the next piece is walked from it.
                    std::vector<std::string> lookup = names;
                    spellAsTyped(target.drive, lookup);
                    const std::string key = resolveDirectory(target.drive, lookup).key;
                    spelled += key.substr(key.rfind('\\') + 1);
                    continue;
                } catch (const OperationFailed&) {
                    // From the first name that fails, the remaining pieces are copied without a
                    // lookup.
                    resolving = false;
                }
            }
            // Empty pieces come through here as well, so doubled and trailing "\" are kept.
            spelled += piece;
        }
        return spelled;
    } catch (const OperationFailed&) {
        // Reached when the path as a whole is unusable, for instance because its drive is not
        // mapped.
        return given;
    }
}

// ---- process ----------------------------------------------------------------------------

std::string LinuxFileSystem::environmentValue(std::string_view name) {
    const auto found = environment_.find(name);
    // An unset variable and one set to nothing both give an empty text.
    return found == environment_.end() ? std::string() : found->second;
}

// Capitals are made on each call and typedTail_ is left alone, because searches look up the typed
// spelling in it.
std::string LinuxFileSystem::commandTail() { return upperAscii(typedTail_); }

std::vector<std::string> LinuxFileSystem::commandArguments() { return arguments_; }

}  // namespace qn
