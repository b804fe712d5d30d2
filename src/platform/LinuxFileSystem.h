#pragma once
// The DOS file-system services on Linux. Drives are host folders (C: is "/"
// unless QN_DRIVE_C maps it; any QN_DRIVE_X maps drive X); each drive keeps
// its current directory here, the process's own working directory is never
// changed. Directories once resolved stay open (as O_PATH descriptors) for
// the run, so each file costs a constant number of system calls.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DosPath.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/StorageReach.h"
#include "platform/TypedNames.h"
#include "platform/WriteAhead.h"

namespace qn {

using Environment = std::map<std::string, std::string, std::less<>>;

class LinuxFileSystem final : public FileSystem {
public:
    // arguments: the words behind the program's name; environment: the
    // value of each name; workingDirectory: an absolute host path. Throws
    // RunFailure when a QN_DRIVE_X value is unusable or no drive holds the
    // working directory.
    LinuxFileSystem(std::vector<std::string> arguments, Environment environment, const std::string& workingDirectory);

    std::string findFirst(std::string_view spec) override;
    std::string findNext() override;
    bool fileExists(std::string_view pathOrPattern) override;

    void openBinary(std::string_view path, int number) override;
    std::int64_t fileLength(int number) override;
    void writeAt(int number, std::int64_t position, std::string_view bytes) override;
    void startWriteback(int number) override;
    void flushToDevice(int number) override;
    void closeFile(int number) override;
    void deleteFile(std::string_view path) override;
    void createForOutput(std::string_view path, int number) override;
    int freeFileNumber() override;

    OverwriteReach overwriteReach(std::string_view path, ReachUse use) override;
    OverwriteReach overwriteLanded(int number) override;
    OverwriteReach clearJournal(std::string_view path) override;

    std::string currentDirectory(std::string_view drive) override;
    void changeDrive(std::string_view drive) override;
    void changeDirectory(std::string_view path) override;
    void deleteDirectory(std::string_view path) override;
    std::string storedSpelling(std::string_view path) override;

    std::string environmentValue(std::string_view name) override;
    std::string commandTail() override;
    std::vector<std::string> commandArguments() override;

    void setErrorTrapping(ErrorTrapping mode) override;
    int lastError() const override;

private:
    static constexpr int MaxFileNumber = 255;

    struct Drive {
        bool mapped = false;
        std::string hostRoot;              // canonical host path
        std::vector<std::string> current;  // names below the root, as stored
    };
    struct Directory {
        FileDescriptor fd;  // O_PATH
        dev_t device = 0;
        ino_t inode = 0;
    };
    struct ResolvedDirectory {
        std::string key;  // drive and names as stored, see directoryKey()
        const Directory* handle = nullptr;
    };
    struct FileLocation {
        ResolvedDirectory directory;
        std::string name;  // the last piece as given
    };
    struct ChosenName {
        std::string name;                 // as stored, or as given when nothing matched
        std::optional<mode_t> knownMode;  // when the choice already looked at the entry
        bool stored = false;              // the name given is one the search gave
    };
    struct OpenFile {
        FileDescriptor fd;
        bool readOnly = false;
        std::int64_t size = 0;
        dev_t device = 0;
        ino_t inode = 0;
        std::string path;  // as given to the open, for reports
        std::string directoryKey;
        std::string name;  // as stored
        mode_t mode = 0;
        bool givenIsStored = false;  // the name in path is one the search gave
        WriteAhead ahead = {};
        std::optional<ExtentMap> before = {};  // from overwriteReach, for overwriteLanded
    };
    // A file answered before its overwrite, until its name is opened.
    struct AssessedFile {
        dev_t device = 0;
        ino_t inode = 0;
        std::optional<ExtentMap> before;
    };
    // The file closed last, as its open saw it: the delete that follows the
    // close of the same path needs no second parse, lookup or look.
    struct ClosedFile {
        std::string path;  // as given to the open
        bool givenIsStored = false;
        std::string directoryKey;
        std::string name;
        mode_t mode = 0;
        dev_t device = 0;
        ino_t inode = 0;
    };
    struct Search {
        bool active = false;
        std::string directoryKey;
        std::vector<std::string> names;  // byte order
        std::size_t next = 0;
    };

    template <typename Result, typename Body>
    Result guarded(std::string_view operation, std::string_view path, Result fallback, Body body);
    template <typename Body>
    void guardedVoid(std::string_view operation, std::string_view path, Body body);

    int driveOfArgument(std::string_view drive) const;
    int driveOfPath(const DosPath& path) const;
    // A DOS path parsed, its drive checked and its names fit for the host.
    struct PathOnDrive {
        DosPath path;
        int drive = 0;
    };
    PathOnDrive parsePath(std::string_view path) const;
    // Whether a path's last piece names a file or is a folder itself.
    enum class LastPiece { FileName, Folder };
    std::vector<std::string> walkedNames(const DosPath& path, int drive, LastPiece last) const;
    // walkedNames in the spelling the user typed them (see TypedSpelling).
    std::vector<std::string> directoryNames(const DosPath& path, int drive, LastPiece last) const;

    // The command tail reaches the program in capitals, but a name is looked
    // up as typed. Each search starts a file-spec: its text is found in the
    // typed tail, and until the next search a path whose folders are the
    // spec's in capitals means the folders as typed.
    struct TypedSpelling {
        int drive = -1;
        std::vector<std::string> capitals;  // the spec's folders, walked, as given
        std::vector<std::string> typed;     // the same folders as typed
        std::string name;                   // the spec's last piece as typed
    };
    std::string typedSpecOf(std::string_view spec);
    void beginTypedSpelling(const PathOnDrive& target, std::string_view spec);
    void spellAsTyped(int drive, std::vector<std::string>& names) const;

    ResolvedDirectory resolveDirectory(int drive, const std::vector<std::string>& names);
    const Directory& openStoredDirectory(const std::string& key);
    const Directory* tryOpenStoredDirectory(const std::string& key);
    std::string directoryNameIn(const ResolvedDirectory& parent, const std::string& name);

    FileLocation locateFile(std::string_view path);
    ChosenName chooseFileName(const ResolvedDirectory& directory, const std::string& name);
    bool isStoredName(const std::string& directoryKey, const std::string& name) const;

    void createFile(const FileLocation& location, std::string_view path, int number);
    void removeEntry(int directoryFd, const std::string& name, mode_t mode, dev_t device, ino_t inode);
    void requireFreeNumber(int number) const;
    OpenFile& requireOpen(int number);
    // The path the number was opened by; valid while it stays open.
    std::string_view pathOfNumber(int number) const;
    bool isOpenFile(dev_t device, ino_t inode) const;

    std::vector<std::string> arguments_;
    std::string typedTail_;             // the command tail before it is upper-cased
    std::size_t typedTailScanned_ = 0;  // how far the searches have taken it
    TypedSpelling typedSpelling_;
    Environment environment_;
    std::array<Drive, DriveCount> drives_;
    int currentDrive_ = DriveC;
    std::map<std::string, Directory, std::less<>> directories_;          // stored key -> open directory
    std::map<std::string, std::string, std::less<>> directoryBindings_;  // key as given -> stored key
    NameBindings fileBindings_;                                          // stored key "\" name as given -> name
    NameBindings fileCapitalsBindings_;                                  // stored key "\" name in capitals -> name
    NameBindings folderCapitalsBindings_;                                // the same for folders
    std::array<std::optional<OpenFile>, MaxFileNumber + 1> files_;
    int openCount_ = 0;
    Search search_;
    std::optional<ClosedFile> lastClosed_;
    // The file deleted last, by the path it was deleted by: the existence
    // test that follows needs no second parse or lookup of the name.
    struct DeletedFile {
        std::string path;
        std::string directoryKey;
        std::string name;  // as stored
    };
    std::optional<DeletedFile> lastDeleted_;
    // Forgets what the last open, close and delete found: a path may mean
    // another file once folders or the search change.
    void forgetRecentFiles();
    // Forgets the folder of the last path as well: a folder text may mean
    // another folder once a drive or current directory changes or a folder
    // is removed.
    void forgetFolders();
    struct KnownFolder {
        std::string text;  // the path up to and including its last "\\"
        ResolvedDirectory directory;
    };
    std::optional<KnownFolder> lastFolder_;
    // The last create that failed once its folder was found: a delete of that
    // name that finds nothing then reports why the file never came to be.
    struct FailedCreate {
        std::string directoryKey;
        std::string name;
        int error = 0;
        std::string reason;
    };
    std::optional<FailedCreate> failedCreate_;
    StorageReach storage_;
    std::map<std::string, AssessedFile, std::less<>> assessed_;  // stored key "\" name as stored
    bool trapping_ = false;
    int lastError_ = 0;
};

}  // namespace qn
