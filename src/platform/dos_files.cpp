/*
 * Keeps a table from DOS file numbers to open text files, each either a line reader or an output
 * stream. Output goes to a temporary file beside its target, and CloseFile sets the mode and
 * renames it into place, so the target keeps its old content until then. Close, CloseAll and the
 * destructor all finish through CloseFile, but the destructor drops the error it gives.
 */
#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"

namespace dos {

namespace {

constexpr int kMaxOpenFiles = 15;

// Closes a file; an output file is then renamed over the one it replaces.
// Gives 0 or the errno of the first failure (the temporary file is then
// removed and the old file stays).
int CloseFile(Files::File& f) {
    // Input files have no stream and stop here; their reader is released with the File. A second
    // call on a closed output file stops here too.
    if (!f.stream) return 0;
    int err = 0;
    // mkostemp makes the file accessible to its owner only, so the wanted mode has to be set while
    // the descriptor is still open.
    if (f.output) err = platform::KeepMode(fileno(f.stream), f.mode);
    // Cleared so that an fclose that fails without setting errno is reported as EIO, not as some
    // older error.
    errno = 0;
    if (std::fclose(f.stream) != 0 && err == 0) err = errno ? errno : EIO;
    f.stream = nullptr;
    if (!f.output) return err;
    if (err == 0 && rename(f.temp.c_str(), f.name.c_str()) != 0) err = errno;
    if (err != 0) unlink(f.temp.c_str());
    return err;
}

void CheckNumber(int number, const char* operation) {
    if (number < 1 || number > 255) throw DosError(kBadFileName, operation);
}

}  // namespace

Files::~Files() {
    // A destructor must not throw, so failures are lost here; call CloseAll first to learn of
    // them.
    for (auto& [n, f] : open_) CloseFile(f);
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
    // Entered last: an exception further up leaves the number free.
    open_[number] = std::move(file);
}

void Files::OpenForOutput(int number, const std::string& dosPath) {
    CheckNumber(number, "OpenForOutput");
    if (open_.count(number)) throw DosError(kPathFileAccessError, "OpenForOutput");
    if (OpenCount() >= kMaxOpenFiles) throw DosError(kTooManyFiles, "OpenForOutput");
    std::string path = CurrentDrive().Resolve(dosPath);
    mode_t mode = platform::NewFileMode();
    struct stat st;
    // stat follows a link, so the type and mode examined are those of its target.
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) throw DosError(kPathFileAccessError, "OpenForOutput");
        // A read-only file is not replaced, also when running as root.
        if ((st.st_mode & 0222) == 0) throw DosError(kPathFileAccessError, "OpenForOutput");
        mode = st.st_mode & 07777;
    }
    // Written under a temporary name beside it and renamed over it when
    // closed, so that a link in the way is replaced, never written through.
    std::string temp = platform::ParentFolder(path) + "/." + path.substr(path.rfind('/') + 1) + ".XXXXXX";
    // Replaces the six X in place: /d/OUT.TXT may be written as /d/.OUT.TXT.aB3xYz. Sharing the
    // folder keeps the later rename within one file system.
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) platform::ThrowOpenError(errno, path, "OpenForOutput");
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        // Saved first, because close and unlink may overwrite errno.
        int err = errno;
        close(fd);
        unlink(temp.c_str());
        ThrowErrno(err, "OpenForOutput");
    }
    File file;
    file.stream = f;
    file.output = true;
    file.name = path;
    file.temp = temp;
    file.mode = mode;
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
    // fwrite may merely fill the stream's buffer, so a full disk can also show up as late as the
    // fclose in CloseFile.
    if (std::fwrite(line.data(), 1, line.size(), f.stream) != line.size() || std::fwrite("\r\n", 1, 2, f.stream) != 2)
        ThrowErrno(errno ? errno : EIO, "WriteLine");
}

void Files::Close(int number) {
    auto it = open_.find(number);
    if (it == open_.end()) return;
    // Taken out of the table before closing, so the number is free again even when the close
    // throws.
    File f = std::move(it->second);
    open_.erase(it);
    if (int err = CloseFile(f)) ThrowErrno(err, "CloseFile");
}

void Files::CloseAll() {
    int firstError = 0;
    // Goes on after a failure so that the remaining files are closed too; the error reported is
    // that of the lowest failing number, the map being in number order.
    for (auto& [n, f] : open_) {
        int err = CloseFile(f);
        if (err != 0 && firstError == 0) firstError = err;
    }
    open_.clear();
    if (firstError) ThrowErrno(firstError, "CloseAllFiles");
}

Files& OpenFiles() {
    static Files files;
    return files;
}

}  // namespace dos
