#include "platform/dos_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_drive.h"
#include "platform/dos_error.h"

namespace dos {

namespace {

constexpr int kMaxOpenFiles = 15;

// The DOS error for a failed open: a missing folder on the way is "Path not
// found", a missing file "File not found", a folder "Path/File access error".
int OpenError(int err, const std::string& hostPath) {
    if (err == ENOENT) {
        std::string::size_type slash = hostPath.rfind('/');
        struct stat st;
        if (slash != std::string::npos && slash > 0 && stat(hostPath.substr(0, slash).c_str(), &st) != 0)
            return kPathNotFound;
        return kFileNotFound;
    }
    return ErrorFromErrno(err);
}

void CheckNumber(int number, const char* operation) {
    if (number < 1 || number > 255) throw DosError(kBadFileName, operation);
}

}  // namespace

Files::~Files() {
    for (auto& [n, f] : open_) std::fclose(f.stream);
}

Files::File& Files::Get(int number, const char* operation) {
    auto it = open_.find(number);
    if (it == open_.end()) throw DosError(kBadFileName, operation);
    return it->second;
}

void Files::OpenForInput(int number, const std::string& dosPath) {
    CheckNumber(number, "OpenForInput");
    if (open_.count(number)) throw DosError(kPathFileAccessError, "OpenForInput");
    if (OpenCount() >= kMaxOpenFiles) throw DosError(kTooManyFiles, "OpenForInput");
    std::string path = CurrentDrive().Resolve(dosPath);
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw DosError(kPathFileAccessError, "OpenForInput");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw DosError(OpenError(errno, path), "OpenForInput");
    open_[number] = File{f, false, path};
}

void Files::OpenForOutput(int number, const std::string& dosPath) {
    CheckNumber(number, "OpenForOutput");
    if (open_.count(number)) throw DosError(kPathFileAccessError, "OpenForOutput");
    if (OpenCount() >= kMaxOpenFiles) throw DosError(kTooManyFiles, "OpenForOutput");
    std::string path = CurrentDrive().Resolve(dosPath);
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw DosError(kPathFileAccessError, "OpenForOutput");
        // A read-only file is not replaced, also when running as root.
        if ((st.st_mode & 0222) == 0) throw DosError(kPathFileAccessError, "OpenForOutput");
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw DosError(OpenError(errno, path), "OpenForOutput");
    open_[number] = File{f, true, path};
}

bool Files::AtEnd(int number) {
    File& f = Get(number, "AtEnd");
    if (f.output) return true;
    int c = std::getc(f.stream);
    if (c == EOF) {
        if (std::ferror(f.stream)) throw DosError(kDeviceIoError, "AtEnd");
        return true;
    }
    std::ungetc(c, f.stream);
    return false;
}

std::string Files::ReadLine(int number) {
    File& f = Get(number, "ReadLine");
    if (f.output) throw DosError(kBadFileName, "ReadLine");
    std::string line;
    int c = std::getc(f.stream);
    if (c == EOF) {
        if (std::ferror(f.stream)) throw DosError(kDeviceIoError, "ReadLine");
        throw DosError(kInputPastEnd, "ReadLine");
    }
    for (; c != EOF; c = std::getc(f.stream)) {
        if (c == '\n') break;
        if (c == '\r') {
            int next = std::getc(f.stream);
            if (next != '\n' && next != EOF) std::ungetc(next, f.stream);
            break;
        }
        if (c != 0) line.push_back(static_cast<char>(c));
    }
    if (std::ferror(f.stream)) throw DosError(kDeviceIoError, "ReadLine");
    return line;
}

void Files::WriteLine(int number, const std::string& line) {
    File& f = Get(number, "WriteLine");
    if (!f.output) throw DosError(kBadFileName, "WriteLine");
    if (std::fwrite(line.data(), 1, line.size(), f.stream) != line.size() || std::fwrite("\r\n", 1, 2, f.stream) != 2)
        ThrowErrno(errno ? errno : EIO, "WriteLine");
}

void Files::Close(int number) {
    auto it = open_.find(number);
    if (it == open_.end()) return;
    std::FILE* f = it->second.stream;
    open_.erase(it);
    errno = 0;
    if (std::fclose(f) != 0) ThrowErrno(errno ? errno : EIO, "CloseFile");
}

void Files::CloseAll() {
    int firstError = 0;
    for (auto& [n, f] : open_) {
        errno = 0;
        if (std::fclose(f.stream) != 0 && firstError == 0) firstError = errno ? errno : EIO;
    }
    open_.clear();
    if (firstError) ThrowErrno(firstError, "CloseAllFiles");
}

Files& OpenFiles() {
    static Files files;
    return files;
}

}  // namespace dos
