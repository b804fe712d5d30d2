/*
 * Turns a failure into a one-line report: the DOS error number is looked up in a fixed table, then
 * the operation is added, and the path and reason where there are any.
 */
#include "platform/RunFailure.h"

namespace qn {

namespace {

struct ErrorText {
    int error;
    std::string_view text;
};

constexpr ErrorText ErrorTexts[] = {
    {DosError::IllegalFunctionCall, "Illegal function call"},
    {DosError::BadFileNumber, "Bad file name or number"},
    {DosError::FileNotFound, "File not found"},
    {DosError::FileAlreadyOpen, "File already open"},
    {DosError::FileAlreadyExists, "File already exists"},
    {DosError::DeviceIoError, "Device I/O error"},
    {DosError::DiskFull, "Disk full"},
    {DosError::BadFileName, "Bad file name"},
    {DosError::TooManyFiles, "Too many files"},
    {DosError::DeviceUnavailable, "Device unavailable"},
    {DosError::PermissionDenied, "Permission denied"},
    {DosError::DiskNotReady, "Disk not ready"},
    {DosError::DiskMediaError, "Disk-media error"},
    {DosError::PathFileAccessError, "Path/File access error"},
    {DosError::PathNotFound, "Path not found"},
};

}  // namespace

// The view returned points at a string literal, so it stays valid for the whole run.
std::string_view dosErrorText(int error) {
    for (const ErrorText& entry : ErrorTexts) {
        if (entry.error == error) return entry.text;
    }
    return "Device I/O error";
}

std::string failureReportText(const RunFailure& failure) {
    std::string text(dosErrorText(failure.error));
    text += " in ";
    text += failure.operation;
    // An empty part drops its space or brackets too: error 53 in "deleteFile" with path "A.TXT"
    // and no reason gives "File not found in deleteFile A.TXT".
    if (!failure.path.empty()) text += " " + failure.path;
    if (!failure.reason.empty()) text += " (" + failure.reason + ")";
    return text;
}

}  // namespace qn
