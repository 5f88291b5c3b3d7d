/*
 * Wraps the host's file calls and turns their failures into DosError. Opens for reading pass
 * through OpenRegular, which accepts regular files only. Replacements pass through
 * ReplaceFileWith, which writes a temporary file in the target's folder, adjusts its mode, flushes
 * it if asked, closes it and renames it over the target. WriteAll and KeepMode return an errno
 * value instead of throwing, which lets their callers remove an unfinished file first.
 */
#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/dos_error.h"

namespace platform {

int FileDescriptor::Close() {
    int rc = 0;
    if (fd_ >= 0) rc = ::close(fd_);
    // Cleared even when close fails: Linux has released the number by then, and a second close
    // could hit a descriptor opened since. Repeated calls are therefore harmless.
    fd_ = -1;
    return rc;
}

std::string RealPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result itself, hence the free below.
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return std::string();
    std::string out = real;
    std::free(real);
    return out;
}

// "/a/b" gives "/a", "/a" gives "/" and "a" gives ".".
std::string ParentFolder(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

int OpenErrorCode(int err, const std::string& path) {
    if (err == ENOENT) {
        struct stat st;
        // ENOENT does not say which part is missing, so the parent is tested: for "a/b/F" without
        // a folder "a/b" the answer is kPathNotFound. A bare name has no folder to miss and skips
        // the test.
        if (path.find('/') != std::string::npos && stat(ParentFolder(path).c_str(), &st) != 0)
            return dos::kPathNotFound;
        return dos::kFileNotFound;
    }
    return dos::ErrorFromErrno(err);
}

void ThrowOpenError(int err, const std::string& path, const std::string& operation) {
    throw dos::DosError(OpenErrorCode(err, path), operation);
}

std::string RealPathOf(int fd) {
    char link[64], buf[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, buf, sizeof buf - 1);
    // A pipe or socket has a name such as "pipe:[123]", without a leading slash, and gives the
    // empty string.
    if (n <= 0 || buf[0] != '/') return std::string();
    // readlink adds no terminating NUL, so the length must come from n.
    return std::string(buf, static_cast<std::size_t>(n));
}

namespace {

FileDescriptor OpenRegular(const std::string& path, int flags, const std::string& operation) {
    // O_NONBLOCK: opening a pipe for reading would wait for a writer.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | flags));
    if (!fd.valid()) {
        // ELOOP with O_NOFOLLOW: the name is a link.
        if (errno == EISDIR || (errno == ELOOP && (flags & O_NOFOLLOW)))
            throw dos::DosError(dos::kPathFileAccessError, operation);
        ThrowOpenError(errno, path, operation);
    }
    struct stat st;
    // The type is read from the open descriptor, so the file checked is the very file the caller
    // will read.
    if (fstat(fd.get(), &st) != 0) dos::ThrowErrno(errno, operation);
    if (!S_ISREG(st.st_mode)) throw dos::DosError(dos::kPathFileAccessError, operation);
    // Non-blocking mode was wanted for the open alone; the caller gets an ordinary blocking
    // descriptor.
    int status = fcntl(fd.get(), F_GETFL);
    if (status < 0 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) dos::ThrowErrno(errno, operation);
    return fd;
}

}  // namespace

FileDescriptor OpenRegularFile(const std::string& path, const std::string& operation) {
    return OpenRegular(path, 0, operation);
}

FileDescriptor OpenRegularFileNoFollow(const std::string& path, const std::string& operation) {
    return OpenRegular(path, O_NOFOLLOW, operation);
}

// A short write is continued from where it stopped: if 4 of 10 bytes are taken, the next call
// offers the remaining 6.
int WriteAll(int fd, const void* data, std::size_t size, WriteFunction write) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write ? write(fd, p, size) : ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno ? errno : EIO;
        }
        // Without this a write that keeps returning 0 would loop forever.
        if (n == 0) return ENOSPC;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

MappedFile::MappedFile(int fd, std::size_t size, const std::string& operation) : size_(size) {
    // mmap refuses a length of zero; data_ stays null, which view, Advise and the destructor each
    // test for.
    if (size == 0) return;
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) dos::ThrowErrno(errno, operation);
    data_ = static_cast<const char*>(p);
}

MappedFile::~MappedFile() {
    if (data_) munmap(const_cast<char*>(data_), size_);
}

void MappedFile::Advise(int advice) const {
    // The result is ignored because the advice is only a hint and the mapping reads the same
    // without it.
    if (data_) madvise(const_cast<char*>(data_), size_, advice);
}

namespace {

// ReplaceFileAt with what write(fd) writes in the new file (0, or the
// errno of its failure).
void ReplaceFileWith(int dir, const std::string& name, const std::function<int(int)>& write, mode_t mode, bool flush,
                     const std::string& operation) {
    // Split so that the dot lands before the last name: "a/b.txt" becomes "a/.b.txt." and a
    // suffix, in the same folder as the target.
    std::string::size_type slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // A hidden name of its own beside the file: made with O_EXCL, so no
    // link planted under that name is ever written through.
    // Only a spread of names: O_EXCL is what makes the file this call's own.
    static std::atomic<unsigned long long> counter{0};
    static const unsigned long long process = static_cast<unsigned long long>(getpid()) << 20;
    std::string temp;
    FileDescriptor fd;
    for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
        unsigned long long n = process ^ ++counter ^ (reinterpret_cast<std::uintptr_t>(&temp) >> 4) * 2654435761u;
        static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::string suffix;
        // Six base-62 digits, the lowest first, which allows 62^6 or about 56.8 billion suffixes.
        for (int i = 0; i < 6; ++i, n /= 62) suffix += kDigits[n % 62];
        temp = folder + "." + base + "." + suffix;
        fd.Reset(openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        // A name already taken leads to another attempt, up to 100 in all; a different failure
        // would only repeat and ends the call.
        if (!fd.valid() && errno != EEXIST) dos::ThrowErrno(errno, operation);
    }
    if (!fd.valid()) dos::ThrowErrno(EEXIST, operation);
    auto discard = [&] {
        fd.Close();
        unlinkat(dir, temp.c_str(), 0);
    };
    // err is passed by value, so the errno of the failed step survives the close and unlink in
    // discard.
    auto fail = [&](int err) {
        discard();
        dos::ThrowErrno(err, operation);
    };
    int written;
    // The callback may run the caller's own code, which can throw; the temporary file is removed
    // before the exception goes on.
    try {
        written = write(fd.get());
    } catch (...) {
        discard();
        throw;
    }
    if (written) fail(written);
    // Made with the mode a new file gets; changed only when another is asked.
    if (mode != NewFileMode())
        if (int err = KeepMode(fd.get(), mode)) fail(err);
    // Before the rename, so that after a system crash the target's name does not lead to data that
    // never reached the disk.
    if (flush && fsync(fd.get()) != 0) fail(errno);
    // Some file systems report a write error only at close, so the old file is not replaced until
    // the close has succeeded.
    if (fd.Close() != 0) fail(errno);
    if (renameat(dir, temp.c_str(), dir, name.c_str()) != 0) fail(errno);
}

}  // namespace

void ReplaceFileAt(int dir, const std::string& name, std::string_view content, mode_t mode, bool flush,
                   const std::string& operation) {
    ReplaceFileWith(
        dir, name, [content](int fd) { return WriteAll(fd, content.data(), content.size()); }, mode, flush, operation);
}

void ReplaceFileAt(int dir, const std::string& name, const std::function<bool(std::string&)>& next, mode_t mode,
                   bool flush, const std::string& operation) {
    ReplaceFileWith(
        dir, name,
        [&next](int fd) {
            std::string piece;
            // Text left in the piece when next answers false is not written.
            while (next(piece)) {
                if (int err = WriteAll(fd, piece.data(), piece.size())) return err;
                piece.clear();
            }
            return 0;
        },
        mode, flush, operation);
}

void ReplaceFile(const std::string& path, std::string_view content, mode_t mode, const std::string& operation) {
    ReplaceFileAt(AT_FDCWD, path, content, mode, true, operation);
}

bool CreateNewFileAt(int dir, const std::string& name, std::string_view content, const std::string& operation,
                     std::uint64_t* inode) {
    // O_EXCL: a name that appeared meanwhile, a link among them, is never
    // opened; the new file gets the mode a new file gets.
    FileDescriptor fd(openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        if (errno == EEXIST) return false;
        dos::ThrowErrno(errno, operation);
    }
    struct stat st;
    int err = WriteAll(fd.get(), content.data(), content.size());
    // st is filled only when the inode was asked for, the same condition under which it is read
    // below.
    if (!err && inode) err = fstat(fd.get(), &st) == 0 ? 0 : errno;
    // A failed Close has already cleared the descriptor, so the Close in the error branch does
    // nothing then.
    if (!err && fd.Close() != 0) err = errno;
    if (err) {
        fd.Close();
        unlinkat(dir, name.c_str(), 0);
        dos::ThrowErrno(err, operation);
    }
    if (inode) *inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

mode_t NewFileMode() {
    static const mode_t mode = [] {
        // The umask can be read only by setting it, so it is put back at once. It belongs to the
        // whole process, hence a single reading: a mask of 022 gives 0644, and later changes of
        // the umask are not seen.
        mode_t mask = umask(022);
        umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

int KeepMode(int fd, mode_t mode, ModeFunction change) {
    if ((change ? change(fd, mode) : fchmod(fd, mode)) == 0) return 0;
    int err = errno;
    // The file is this process's own: a refusal is the file system's.
    // (ENOTSUP and EOPNOTSUPP are one value on Linux, two elsewhere.)
    // NOLINTNEXTLINE(misc-redundant-expression)
    if (err == ENOSYS || err == EPERM || err == ENOTSUP || err == EOPNOTSUPP) return 0;
    return err;
}

std::string ReadWholeFile(int fd, const std::string& operation, ReadFunction read) {
    struct stat before;
    if (fstat(fd, &before) != 0) dos::ThrowErrno(errno, operation);
    std::size_t size = static_cast<std::size_t>(before.st_size);
    std::string content;
    content.resize(size + 1);  // one byte more: a file that grew is seen
    std::size_t got = 0;
    while (got < content.size()) {
        // Reads at an explicit offset, so the descriptor's own position is neither used nor moved.
        ssize_t n = read ? read(fd, content.data() + got, content.size() - got, static_cast<off_t>(got))
                         : pread(fd, content.data() + got, content.size() - got, static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            dos::ThrowErrno(errno, operation);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    struct stat after;
    if (fstat(fd, &after) != 0) dos::ThrowErrno(errno, operation);
    // For a file of 100 bytes the buffer has 101: growth gives 101 and truncation fewer than 100.
    // The modification time covers a rewrite of the same length.
    if (got != size || after.st_size != before.st_size || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
        throw dos::DosError(dos::kDeviceIoError, operation);
    // Drops the extra byte that served to detect growth.
    content.resize(size);
    return content;
}

}  // namespace platform
