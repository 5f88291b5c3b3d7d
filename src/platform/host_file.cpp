#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_error.h"

namespace platform {

int FileDescriptor::Close() {
    int rc = 0;
    if (fd_ >= 0) rc = ::close(fd_);
    fd_ = -1;
    return rc;
}

std::string ParentFolder(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

int OpenErrorCode(int err, const std::string& path) {
    if (err == ENOENT) {
        struct stat st;
        if (path.find('/') != std::string::npos && stat(ParentFolder(path).c_str(), &st) != 0) return dos::kPathNotFound;
        return dos::kFileNotFound;
    }
    return dos::ErrorFromErrno(err);
}

void ThrowOpenError(int err, const std::string& path, const std::string& operation) {
    throw dos::DosError(OpenErrorCode(err, path), operation);
}

FileDescriptor OpenRegularFile(const std::string& path, const std::string& operation) {
    // O_NONBLOCK: opening a pipe for reading would wait for a writer.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        if (errno == EISDIR) throw dos::DosError(dos::kPathFileAccessError, operation);
        ThrowOpenError(errno, path, operation);
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0) dos::ThrowErrno(errno, operation);
    if (!S_ISREG(st.st_mode)) throw dos::DosError(dos::kPathFileAccessError, operation);
    int flags = fcntl(fd.get(), F_GETFL);
    if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) dos::ThrowErrno(errno, operation);
    return fd;
}

int WriteAll(int fd, const void* data, std::size_t size, WriteFunction write) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write ? write(fd, p, size) : ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno ? errno : EIO;
        }
        if (n == 0) return ENOSPC;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

MappedFile::MappedFile(int fd, std::size_t size, const std::string& operation) : size_(size) {
    if (size == 0) return;
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) dos::ThrowErrno(errno, operation);
    data_ = static_cast<const char*>(p);
}

MappedFile::~MappedFile() {
    if (data_) munmap(const_cast<char*>(data_), size_);
}

void MappedFile::Advise(int advice) const {
    if (data_) madvise(const_cast<char*>(data_), size_, advice);
}

void ReplaceFile(const std::string& path, std::string_view content, mode_t mode, const std::string& operation) {
    std::string::size_type slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = folder + "." + name + ".XXXXXX";
    int raw = mkostemp(temp.data(), O_CLOEXEC);
    if (raw < 0) dos::ThrowErrno(errno, operation);
    FileDescriptor fd(raw);
    auto fail = [&](int err) {
        fd.Close();
        unlink(temp.c_str());
        dos::ThrowErrno(err, operation);
    };
    if (int err = WriteAll(fd.get(), content.data(), content.size())) fail(err);
    if (fchmod(fd.get(), mode) != 0 || fsync(fd.get()) != 0) fail(errno);
    if (fd.Close() != 0) fail(errno);
    if (rename(temp.c_str(), path.c_str()) != 0) fail(errno);
}

}  // namespace platform
