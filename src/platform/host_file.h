// Files of the host system, below the DOS view of them: an owned file
// descriptor, a regular file opened for reading without ever blocking, a
// read-only mapping, the write-everything loop, the exclusive creation of a
// new file, the replacement of a file through a temporary name, and the DOS
// error of a failed open.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    // close(2)'s result; 0 when nothing was open.
    int Close();

private:
    int fd_;
};

// The DOS error number of a failed open of path: a missing folder on the way
// is "Path not found", a missing file "File not found", else by errno.
int OpenErrorCode(int err, const std::string& path);
[[noreturn]] void ThrowOpenError(int err, const std::string& path, const std::string& operation);

// Opens path for reading when it is a regular file. A pipe, a device or a
// folder is refused at once with "Path/File access error" (it is never
// waited on); a failed open throws its DOS error. Both under operation.
FileDescriptor OpenRegularFile(const std::string& path, const std::string& operation);
// The same without following a link in the last name of path: such a link
// is refused as a pipe is ("Path/File access error").
FileDescriptor OpenRegularFileNoFollow(const std::string& path, const std::string& operation);

// Where the file or folder open as fd really is (its name in /proc), every
// link on the way followed; empty when it cannot be told.
std::string RealPathOf(int fd);

// A replacement for write(2), for tests that make writes fail.
using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);

// Writes every byte, retrying after a signal. Gives 0, or the errno of the
// failure (ENOSPC when the system wrote nothing and said nothing).
int WriteAll(int fd, const void* data, std::size_t size, WriteFunction write = nullptr);

// A whole file mapped read-only (nothing mapped for an empty one).
class MappedFile {
public:
    MappedFile(int fd, std::size_t size, const std::string& operation);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    std::string_view view() const { return data_ ? std::string_view(data_, size_) : std::string_view(); }
    void Advise(int advice) const;

private:
    const char* data_ = nullptr;
    std::size_t size_;
};

// The folder part of a path ("." when it has none).
std::string ParentFolder(const std::string& path);

// Where path really is, every link followed; empty when it cannot be told
// (it is missing, or a folder on the way cannot be read).
std::string RealPath(const std::string& path);

// Replaces the file at path by content: written beside it under a hidden
// temporary name, given mode, flushed to disk and renamed over it, so that
// the old file stays whole until the new one is, and a link in the way is
// replaced rather than written through. Throws the DOS error under
// operation, with the temporary file removed.
void ReplaceFile(const std::string& path, std::string_view content, mode_t mode, const std::string& operation);

// The same in the folder open as dir (AT_FDCWD: the current folder), name
// holding no "/" (or, with AT_FDCWD, any path). Without flush the new file is
// not forced to the disk: a killed program still leaves the old file or the
// new one whole, which is what pages written by the thousand need.
void ReplaceFileAt(int dir, const std::string& name, std::string_view content, mode_t mode, bool flush,
                   const std::string& operation);
// The same with the content given piece by piece, so that a long one is
// never held whole: next fills its string (given empty) with the next
// piece, and answers false once there is none left.
void ReplaceFileAt(int dir, const std::string& name, const std::function<bool(std::string&)>& next, mode_t mode,
                   bool flush, const std::string& operation);

// Makes the file name, which holds no "/", in the folder open as dir, with
// content, when nothing of that name is there: created exclusively, so that
// no link in the way is followed and no other file is touched, and written
// at once. A program killed meanwhile may leave it shorter than content
// (the caller records the name first); a failed write removes it. False
// when something of that name exists (it is left alone); throws the DOS
// error of another failure under operation. inode, given, is set to the
// new file's.
bool CreateNewFileAt(int dir, const std::string& name, std::string_view content, const std::string& operation,
                     std::uint64_t* inode = nullptr);

// The permissions a new file gets from this process (0666 less the umask).
mode_t NewFileMode();

// A replacement for fchmod(2), for tests that play a file system without
// modes.
using ModeFunction = int (*)(int fd, mode_t mode);

// Gives the open file fd the permissions mode where its file system keeps
// modes: one that refuses every change (ENOSYS, EPERM, ENOTSUP, as FAT
// does) leaves the file as it was made, which is no failure. Gives 0, or
// the errno of another failure.
int KeepMode(int fd, mode_t mode, ModeFunction change = nullptr);

// The whole content of an open regular file, read rather than mapped. A file
// that changes size or is modified while it is read is "Device I/O error",
// never a signal.
using ReadFunction = ssize_t (*)(int fd, void* data, std::size_t size, off_t offset);
std::string ReadWholeFile(int fd, const std::string& operation, ReadFunction read = nullptr);

}  // namespace platform
