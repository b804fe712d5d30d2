#pragma once
// The DOS file-system and process services the program runs on. Names are DOS
// names: optional drive letter and ":", "\" between directories.
//
// Every operation that can fail follows the error-trapping mode: with trapping
// off it throws RunFailure; with trapping on it records the DOS error number,
// returns the empty or zero value, and the caller goes on with its next step.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/OverwriteReach.h"
#include "platform/RunFailure.h"

namespace qn {

// Whether a failing operation ends the run or only records its error number.
enum class ErrorTrapping { Off, On };

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Searches of ordinary files (mask 0). findFirst takes a snapshot of the
    // matching names in byte order; findNext walks it. "" at the end.
    virtual std::string findFirst(std::string_view spec) = 0;
    virtual std::string findNext() = 0;

    // Any non-directory entry matches (mask 27h); never fails on a missing path.
    virtual bool fileExists(std::string_view pathOrPattern) = 0;

    // Files by number 1 to 255.
    virtual void openBinary(std::string_view path, int number) = 0;
    virtual std::int64_t fileLength(int number) = 0;
    // position is 1-based; an empty text writes nothing.
    virtual void writeAt(int number, std::int64_t position, std::string_view bytes) = 0;
    // Starts moving what was written towards the device without waiting
    // for it; the flush still decides. Failures show at the flush.
    virtual void startWriteback(int number) = 0;
    // Makes the written data reach the storage device.
    virtual void flushToDevice(int number) = 0;
    virtual void closeFile(int number) = 0;  // a number not open is ignored
    virtual void deleteFile(std::string_view path) = 0;
    // A new file of exactly that name, open for writing, only when no entry
    // has that name (else FileAlreadyExists, and nothing is touched); a file
    // that differs only in case is left alone. The name then means the new
    // file until it is deleted.
    virtual void createForOutput(std::string_view path, int number) = 0;

    // Whether overwriting the file in place would reach every copy of its
    // contents; the file is not opened for writing. With BeforeOverwrite the
    // answer holds for the next openBinary of the same name, which fails
    // when another file has taken the name since.
    virtual OverwriteReach overwriteReach(std::string_view path, ReachUse use) = 0;
    // After flushToDevice: whether the written bytes took the file's old
    // place (CopyOnWrite when they went elsewhere).
    virtual OverwriteReach overwriteLanded(int number) = 0;
    // After the delete of a file answered EveryCopyOnceJournalCleared:
    // clears the journal of the file system that held it.
    virtual OverwriteReach clearJournal(std::string_view path) = 0;
    virtual int freeFileNumber() = 0;

    // Drives and directories. currentDirectory("") is the current drive's.
    virtual std::string currentDirectory(std::string_view drive) = 0;
    virtual void changeDrive(std::string_view drive) = 0;
    virtual void changeDirectory(std::string_view path) = 0;
    virtual void deleteDirectory(std::string_view path) = 0;
    // The path with each folder name spelled as stored, resolved the way the
    // other operations resolve it; the drive, "\", "." and ".." as given, and
    // a name that leads nowhere, with all after it, as given. Never fails.
    virtual std::string storedSpelling(std::string_view path) = 0;

    // Process.
    virtual std::string environmentValue(std::string_view name) = 0;
    virtual std::string commandTail() = 0;
    // The arguments one by one, as typed, that the command tail joins with
    // one space each.
    virtual std::vector<std::string> commandArguments() = 0;
    // Ends the process with the status by unwinding to the entry point, so
    // every file is closed on the way out. Not virtual: nothing may return.
    [[noreturn]] void exitProcess(int status) { throw RunExit{status}; }

    virtual void setErrorTrapping(ErrorTrapping mode) = 0;  // also resets lastError to 0
    virtual int lastError() const = 0;
};

// The file system of this process: drives from QN_DRIVE_X (C: defaults to
// "/"), the current drive from the working directory, the arguments as the
// command tail. Throws RunFailure when no drive holds the working directory.
std::unique_ptr<FileSystem> openProcessFileSystem(int argc, char** argv);

}  // namespace qn
