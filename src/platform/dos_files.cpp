#include "platform/dos_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"

namespace dos {

namespace {

constexpr int kMaxOpenFiles = 15;

void CheckNumber(int number, const char* operation) {
    if (number < 1 || number > 255) throw DosError(kBadFileName, operation);
}

}  // namespace

Files::~Files() {
    for (auto& [n, f] : open_)
        if (f.stream) std::fclose(f.stream);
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
    File file;
    file.input = std::make_unique<platform::TextFileReader>(path, "OpenForInput");
    file.name = path;
    open_[number] = std::move(file);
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
    if (!f) platform::ThrowOpenError(errno, path, "OpenForOutput");
    File file;
    file.stream = f;
    file.output = true;
    file.name = path;
    open_[number] = std::move(file);
}

bool Files::AtEnd(int number) {
    File& f = Get(number, "AtEnd");
    if (f.output) return true;
    return f.input->AtEnd();
}

std::string Files::ReadLine(int number) {
    File& f = Get(number, "ReadLine");
    if (f.output) throw DosError(kBadFileName, "ReadLine");
    std::string line;
    if (!f.input->Next(line)) throw DosError(kInputPastEnd, "ReadLine");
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
    if (f && std::fclose(f) != 0) ThrowErrno(errno ? errno : EIO, "CloseFile");
}

void Files::CloseAll() {
    int firstError = 0;
    for (auto& [n, f] : open_) {
        errno = 0;
        if (f.stream && std::fclose(f.stream) != 0 && firstError == 0) firstError = errno ? errno : EIO;
    }
    open_.clear();
    if (firstError) ThrowErrno(firstError, "CloseAllFiles");
}

Files& OpenFiles() {
    static Files files;
    return files;
}

}  // namespace dos
