#include "pagegen/site/page_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>

#include "pagegen/generator.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"
#include "text/helpers.h"

namespace pagegen {

namespace {

// What ReplaceFileAt leaves of a page when the run is killed between the
// write and the rename: ".NAME.htm.XXXXXX" (or .html, .css, .js, .xml).
bool IsLeftOver(const std::string& name) {
    if (name.size() < 13 || name[0] != '.' || name[name.size() - 7] != '.') return false;
    for (std::size_t i = name.size() - 6; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    std::string_view stem(name.data(), name.size() - 7);
    return stem.ends_with(".htm") || stem.ends_with(".html") || stem.ends_with(".css") || stem.ends_with(".js") ||
           stem.ends_with(".xml");
}

// Whether name, of size bytes, is capitals once its small letters a to z
// are made capitals.
bool SameInCapitals(const char* name, std::size_t size, const std::string& capitals) {
    if (size != capitals.size()) return false;
    for (std::size_t i = 0; i < size; ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != capitals[i]) return false;
    }
    return true;
}

constexpr std::size_t kFirstSlots = 16;

}  // namespace

std::size_t PageFolder::SlotOf(const std::string& capitals, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        std::uint32_t place = slots_[at];
        if (place == 0) return at;
        const char* name = names_.data() + place - 1;
        if (SameInCapitals(name, std::strlen(name), capitals)) return at;
    }
}

std::optional<std::string_view> PageFolder::Spelling(const std::string& capitals) const {
    std::uint32_t place = slots_[SlotOf(capitals, HashOf(capitals))];
    if (place == 0) return std::nullopt;
    return std::string_view(names_.data() + place - 1);
}

void PageFolder::SetSpelling(const std::string& capitals, std::size_t hash, std::string_view name) {
    std::size_t at = SlotOf(capitals, hash);
    std::uint32_t place = slots_[at];
    if (place != 0 && std::string_view(names_.data() + place - 1) == name) return;
    if (names_.size() + name.size() + 1 >= std::numeric_limits<std::uint32_t>::max())
        throw dos::DosError(dos::kOutOfMemory, "OpenSiteFolder");
    slots_[at] = static_cast<std::uint32_t>(names_.size() + 1);
    names_ += name;
    names_ += '\0';
    if (place != 0 || ++named_ * 2 <= slots_.size()) return;
    // Twice as many slots, each name put again where its hash leads.
    std::vector<std::uint32_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint32_t p : old) {
        if (p == 0) continue;
        std::size_t to = HashOf(text::UpperAscii(names_.data() + p - 1)) & mask;
        while (slots_[to] != 0) to = (to + 1) & mask;
        slots_[to] = p;
    }
}

PageFolder::PageFolder(std::string hostPath) : path_(std::move(hostPath)), slots_(kFirstSlots, 0) {
    dir_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR) throw dos::DosError(dos::kPathNotFound, "OpenSiteFolder");
        dos::ThrowErrno(err, "OpenSiteFolder");
    }
    int copy = dup(dir_);
    DIR* d = copy >= 0 ? fdopendir(copy) : nullptr;
    if (!d) {
        if (copy >= 0) close(copy);
        dos::ThrowErrno(errno, "OpenSiteFolder");
    }
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (IsLeftOver(name)) {
            unlinkat(dir_, name.c_str(), 0);
            continue;
        }
        std::string key = text::UpperAscii(name);
        std::size_t hash = HashOf(key);
        atOpening_.push_back(hash);
        // Of two names the same in capitals, the first found stands.
        if (slots_[SlotOf(key, hash)] == 0) SetSpelling(key, hash, name);
    }
    closedir(d);
    std::sort(atOpening_.begin(), atOpening_.end());
    // Held the whole run: no larger than they need.
    atOpening_.shrink_to_fit();
    names_.shrink_to_fit();
}

PageFolder::~PageFolder() {
    if (dir_ >= 0) close(dir_);
}

bool PageFolder::Exists(const std::string& name) const { return Spelling(text::UpperAscii(name)).has_value(); }

std::string PageFolder::OnDisk(const std::string& name) const {
    std::optional<std::string_view> disk = Spelling(text::UpperAscii(name));
    return disk ? std::string(*disk) : name;
}

bool PageFolder::Holds(const std::string& name, std::string_view content) const {
    platform::FileDescriptor fd(openat(dir_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return false;
    std::string buf(content.size() + 1, '\0');
    std::size_t got = 0;
    while (got < buf.size()) {
        ssize_t n = read(fd.get(), buf.data() + got, buf.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got == content.size() && std::string_view(buf.data(), got) == content;
}

std::optional<std::uint64_t> PageFolder::MadeAhead(const std::string& name, std::string_view content) const {
    if (std::binary_search(atOpening_.begin(), atOpening_.end(), HashOf(text::UpperAscii(name)))) return std::nullopt;
    std::uint64_t inode = 0;
    try {
        if (platform::CreateNewFileAt(dir_, name, content, "WritePage", &inode)) return inode;
    } catch (const dos::DosError&) {
        // Write tries again, and tells.
    }
    return std::nullopt;
}

bool PageFolder::Write(const std::string& name, std::string_view content, std::optional<std::uint64_t> made,
                       std::uint64_t* inode) {
    std::string key = text::UpperAscii(name);
    const std::size_t hash = HashOf(key);
    // As on disk, copied: the table may grow before it is last used.
    std::optional<std::string> held;
    if (std::uint32_t place = slots_[SlotOf(key, hash)]) held.emplace(names_.data() + place - 1);
    mode_t mode = platform::NewFileMode();
    bool otherSpelling = held && *held != name;
    if (made) {
        if (inode) *inode = *made;
    } else {
        bool respell = false;
        if (held) {
            struct stat st;
            if (fstatat(dir_, held->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                // A folder, a device, a pipe or a read-only file is not
                // replaced; a symbolic link or a second name of another file
                // is.
                if (S_ISREG(st.st_mode)) {
                    if ((st.st_mode & 0222) == 0) throw dos::DosError(dos::kPathFileAccessError, "WritePage");
                    mode = st.st_mode & 07777;
                    // The same page again: left as it is, with its date.
                    if (!otherSpelling && static_cast<std::size_t>(st.st_size) == content.size() && st.st_nlink == 1 &&
                        Holds(name, content)) {
                        if (inode) *inode = static_cast<std::uint64_t>(st.st_ino);
                        return false;
                    }
                } else if (!S_ISLNK(st.st_mode)) {
                    throw dos::DosError(dos::kPathFileAccessError, "WritePage");
                }
                respell = otherSpelling;
            }
        }
        if (beforeChange_) beforeChange_();
        // The same DOS name spelt otherwise: first given this spelling, then
        // replaced as any page. On a file system that ignores letter case
        // (FAT) both spellings are one entry, which the rename leaves as it is.
        if (respell && renameat(dir_, held->c_str(), dir_, name.c_str()) != 0 && errno != ENOENT)
            dos::ThrowErrno(errno, "WritePage");
        // A name not in the folder: made straight, unless one came
        // meanwhile; else put in place of what is there.
        std::uint64_t madeInode = 0;
        if (!held && platform::CreateNewFileAt(dir_, name, content, "WritePage", &madeInode)) {
            made = madeInode;
            if (inode) *inode = madeInode;
        } else {
            platform::ReplaceFileAt(dir_, name, content, mode, false, "WritePage");
        }
    }
    // Made ahead under this spelling while another one is known: that one
    // goes (made ahead means created new, which a file system that ignores
    // letter case refuses while the other spelling is there).
    if (otherSpelling && made && unlinkat(dir_, held->c_str(), 0) != 0 && errno != ENOENT)
        dos::ThrowErrno(errno, "WritePage");
    SetSpelling(key, hash, name);
    if (inode && !made) {
        struct stat st;
        *inode = fstatat(dir_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
    }
    return true;
}

}  // namespace pagegen
