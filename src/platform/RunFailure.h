#pragma once
// The one failure path of the program: an untrapped platform failure and the
// end of the process both unwind to the entry point as exceptions, so every
// open file and the terminal are put back by destructors on the way out.

#include <string>
#include <string_view>

namespace qn {

// DOS error numbers the program knows; the texts are in dosErrorText().
namespace DosError {
inline constexpr int IllegalFunctionCall = 5;
inline constexpr int BadFileNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int DeviceIoError = 57;
inline constexpr int DiskFull = 61;
inline constexpr int BadFileName = 64;
inline constexpr int TooManyFiles = 67;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int DiskMediaError = 72;
inline constexpr int PathFileAccessError = 75;
inline constexpr int PathNotFound = 76;
}  // namespace DosError

// "Path not found" and the rest; unknown numbers read "Device I/O error".
std::string_view dosErrorText(int error);

// An operation that failed while error trapping was off.
struct RunFailure {
    int error = 0;          // DOS error number
    std::string operation;  // e.g. "deleteFile"
    std::string path;       // the DOS path the operation was given, may be empty
    std::string reason;     // the host's own reason, e.g. strerror text
};

// The report line without its line ends: text, " in ", operation, path, reason.
std::string failureReportText(const RunFailure& failure);

// Thrown by exitProcess: the process ends with this status once unwound.
struct RunExit {
    int status = 0;
};

}  // namespace qn
