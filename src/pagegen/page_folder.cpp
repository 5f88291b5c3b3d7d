/*
 * Writes pages into one folder, treating names that differ only in the case of ASCII letters as
 * the same file. The folder is listed once, on construction, into a map from capitals to the
 * spelling on disk; lookups use that map alone and each finished write updates it, so files added
 * by others later go unnoticed. Failures are thrown as DOS errors.
 */
#include "pagegen/page_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_error.h"

namespace pagegen {

namespace {

// Only a to z change, so the bytes of accented letters in UTF-8 are left as they are.
std::string Capitals(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

}  // namespace

PageFolder::PageFolder(std::string hostPath) : path_(std::move(hostPath)) {
    dir_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR) throw dos::DosError(dos::kPathNotFound, "OpenSiteFolder");
        dos::ThrowErrno(err, "OpenSiteFolder");
    }
    // closedir also closes the descriptor it was given, so the listing uses a duplicate and dir_
    // stays open for the writes.
    int copy = dup(dir_);
    DIR* d = copy >= 0 ? fdopendir(copy) : nullptr;
    if (!d) {
        if (copy >= 0) close(copy);
        dos::ThrowErrno(errno, "OpenSiteFolder");
    }
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        existing_.emplace(Capitals(name), name);
    }
    closedir(d);
}

PageFolder::~PageFolder() {
    if (dir_ >= 0) close(dir_);
}

bool PageFolder::Exists(const std::string& name) const { return existing_.count(Capitals(name)) != 0; }

std::string PageFolder::OnDisk(const std::string& name) const {
    auto it = existing_.find(Capitals(name));
    return it == existing_.end() ? name : it->second;
}

void PageFolder::Write(const std::string& name, std::string_view content) {
    std::string key = Capitals(name);
    auto it = existing_.find(key);
    if (it != existing_.end() && it->second != name) {
        // The same DOS name spelt otherwise: that file is the one replaced.
        struct stat st;
        if (fstatat(dir_, it->second.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            throw dos::DosError(dos::kPathFileAccessError, "WritePage");
        if (unlinkat(dir_, it->second.c_str(), 0) != 0 && errno != ENOENT) dos::ThrowErrno(errno, "WritePage");
    }
    int fd = -1;
    // The second attempt serves only the case where the first met a symbolic link and removed it.
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        // O_TRUNC is left out so that nothing is emptied before the checks below, and O_NONBLOCK
        // keeps a pipe without a reader from blocking the open.
        fd = openat(dir_, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0 && errno == ELOOP && attempt == 0) {
            // A symbolic link: replaced by the page, its target left alone.
            if (unlinkat(dir_, name.c_str(), 0) != 0) dos::ThrowErrno(errno, "WritePage");
            continue;
        }
        if (fd < 0) {
            if (errno == EISDIR) throw dos::DosError(dos::kPathFileAccessError, "WritePage");
            dos::ThrowErrno(errno, "WritePage");
        }
    }
    struct stat st;
    // The write bits are tested because root can open a read-only file for writing.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) {
        close(fd);
        // A device, a pipe or a read-only file is not replaced.
        throw dos::DosError(dos::kPathFileAccessError, "WritePage");
    }
    if (st.st_size != 0 && ftruncate(fd, 0) != 0) {
        int err = errno;
        close(fd);
        dos::ThrowErrno(err, "WritePage");
    }
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            close(fd);
            dos::ThrowErrno(err, "WritePage");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so the name is recorded after it.
    if (close(fd) != 0) dos::ThrowErrno(errno, "WritePage");
    existing_[key] = name;
}

}  // namespace pagegen
