/*
 * Translates errno values into DOS error codes and codes into message texts, and builds the
 * exceptions that carry them. ThrowErrno passes an errno through ErrorFromErrno into a DosError,
 * whose constructor takes its what() text from ErrorMessage. Both switches have a default, so an
 * unlisted number still gives a result.
 */
#include "platform/dos_error.h"

#include <cerrno>

namespace dos {

const char* ErrorMessage(int code) {
    switch (code) {
        case kIllegalFunctionCall: return "Illegal function call";
        case kOutOfMemory: return "Out of memory";
        case kOutOfStringSpace: return "Out of string space";
        case kFileNotFound: return "File not found";
        case kDeviceIoError: return "Device I/O error";
        case kDiskFull: return "Disk full";
        case kInputPastEnd: return "Input past end of file";
        case kBadFileName: return "Bad file name";
        case kTooManyFiles: return "Too many files";
        case kPermissionDenied: return "Permission denied";
        case kDiskNotReady: return "Disk not ready";
        case kDiskMediaError: return "Disk-media error";
        case kPathFileAccessError: return "Path/File access error";
        case kPathNotFound: return "Path not found";
        default: return "Unprintable error";
    }
}

// Several errno values share one code, so the original cause cannot be recovered from the result.
// EEXIST, for instance, gives 75, which is what making a folder that already exists reports.
int ErrorFromErrno(int err) {
    switch (err) {
        case ENOENT: return kFileNotFound;
        case ENOTDIR: return kPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EEXIST:
        case ENOTEMPTY:
        case ENOEXEC: return kPathFileAccessError;
        case EMEDIUMTYPE:
        case EBADMSG:
        case EUCLEAN: return kDiskMediaError;
        case EROFS:
        case EBUSY:
        case ETXTBSY: return kPermissionDenied;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
        case EFBIG: return kDiskFull;
        case EIO: return kDeviceIoError;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM: return kDiskNotReady;
        case EMFILE:
        case ENFILE: return kTooManyFiles;
        case ENAMETOOLONG:
        case EILSEQ: return kBadFileName;
        case ENOMEM: return kOutOfMemory;
        case ELOOP: return kPathNotFound;
        // Whatever is not listed, such as EINVAL, ends up as code 5.
        default: return kIllegalFunctionCall;
    }
}

// what() holds the DOS message alone; the operation is kept apart and the detail stays empty.
DosError::DosError(int code, std::string operation)
    : std::runtime_error(ErrorMessage(code)), code_(code), operation_(std::move(operation)) {}

DosError::DosError(int code, std::string operation, std::string detail)
    : std::runtime_error(ErrorMessage(code)),
      code_(code),
      operation_(std::move(operation)),
      detail_(std::move(detail)) {}

void ThrowErrno(int err, const std::string& operation) { throw DosError(ErrorFromErrno(err), operation); }

}  // namespace dos
