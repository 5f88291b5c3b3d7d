// DOS error numbers and their messages, and the one mapping from the
// platform's errno values onto them. Every failure that is not handled where
// it happens travels as a DosError up to the fatal error report.
#pragma once

#include <stdexcept>
#include <string>

namespace dos {

enum ErrorCode : int {
    kIllegalFunctionCall = 5,
    kOutOfMemory = 7,
    kOutOfStringSpace = 14,
    kDeviceIoError = 57,
    kDiskFull = 61,
    kInputPastEnd = 62,
    kBadFileName = 64,
    kTooManyFiles = 67,
    kPermissionDenied = 70,
    kDiskNotReady = 71,
    kDiskMediaError = 72,
    kPathFileAccessError = 75,
    kPathNotFound = 76,
    kFileNotFound = 53,
};

// The English message of a DOS error number ("File not found" for 53).
const char* ErrorMessage(int code);

// The DOS error number for an errno value. ENOENT gives "File not found";
// callers that know a folder of the path is missing use kPathNotFound.
int ErrorFromErrno(int err);

class DosError : public std::runtime_error {
public:
    // operation: the name of the failing operation, which the fatal report
    // turns into its unit name and code address.
    DosError(int code, std::string operation);
    // detail: a French line (UTF-8) that says what failed and why, for
    // standard error; the DOS message stays the report's own.
    DosError(int code, std::string operation, std::string detail);
    int code() const { return code_; }
    const std::string& operation() const { return operation_; }
    const std::string& detail() const { return detail_; }

private:
    int code_;
    std::string operation_;
    std::string detail_;
};

// Throws the DosError for errno value err in the named operation.
[[noreturn]] void ThrowErrno(int err, const std::string& operation);

}  // namespace dos
