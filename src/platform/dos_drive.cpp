/*
 * Turns DOS paths on drive C: into host paths below one root folder, and changes, makes, deletes
 * or tests what they name. Components does the translation for these operations: it splits the
 * path, matches each name on disk and refuses folder links that lead outside. The current folder
 * is a list of host names below the root, which ChangeFolder replaces once the new folder has been
 * checked. OpenFile takes a host path instead and verifies the file after opening it. The process
 * shares one drive, made on first use from the working directory unless SetDriveRoot has set it.
 */
#include "platform/dos_drive.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/dos_error.h"
#include "platform/host_file.h"

namespace dos {

namespace {

// Folds ASCII letters only ('a', 97, becomes 'A', 65). Other bytes must be equal, so accented
// letters in UTF-8 remain case-sensitive.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The existing entry of folder dir whose name matches name without regard
// to case (the exact spelling first); name itself when there is none.
std::string MatchEntry(const std::string& dir, const std::string& name) {
    struct stat st;
    std::string exact = dir + "/" + name;
    // lstat rather than stat, so that a link whose target is missing still counts as an existing
    // entry.
    if (lstat(exact.c_str(), &st) == 0) return name;
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
    if (!d) return name;
    while (dirent* e = readdir(d.get())) {
        std::string entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        // When entries differ only in case, the first one readdir gives wins, and that order is up
        // to the file system.
        if (SameNameIgnoringCase(entry, name)) return entry;
    }
    return name;
}

std::string Join(const std::string& root, const std::vector<std::string>& parts) {
    std::string path = root;
    for (const std::string& p : parts) path += "/" + p;
    return path;
}

std::unique_ptr<Drive>& DriveSlot() {
    static std::unique_ptr<Drive> drive;
    return drive;
}

}  // namespace

Drive::Drive(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    // The drive itself may be reached through links.
    realRoot_ = platform::RealPath(root_);
    if (realRoot_.empty()) realRoot_ = root_;
}

bool Drive::Contains(const std::string& realPath) const {
    // The byte after the prefix must be a slash: with the root /srv/app, /srv/app/X is on the
    // drive but /srv/application is not.
    return realRoot_ == "/" || realPath == realRoot_ ||
           (realPath.size() > realRoot_.size() && realPath.compare(0, realRoot_.size(), realRoot_) == 0 &&
            realPath[realRoot_.size()] == '/');
}

platform::FileDescriptor Drive::OpenFile(const std::string& hostPath, const std::string& operation) const {
    platform::FileDescriptor fd = platform::OpenRegularFileNoFollow(hostPath, operation);
    // Asked of the open descriptor, not of the path, so a folder swapped for a link before the
    // open is still noticed.
    std::string real = platform::RealPathOf(fd.get());
    if (real.empty() || !Contains(real)) throw DosError(kPathFileAccessError, operation);
    return fd;
}

void Drive::RefuseFolderLinkOutside(const std::vector<std::string>& parts) const {
    const std::string path = Join(root_, parts);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
    // Dangling links and links to something other than a folder pass this check.
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    std::string target = platform::RealPath(path);
    if (target.empty() || Contains(target)) return;
    std::string dosName = "C:";
    for (const std::string& p : parts) dosName += "\\" + p;
    throw DosError(kPathFileAccessError, "ResolvePath",
                   "Le dossier " + dosName + " est un lien vers " + target +
                       ", hors du dossier de d\xC3\xA9part : il n'est pas suivi.");
}

std::vector<std::string> Drive::Components(const std::string& dosPath) const {
    std::string path = dosPath;
    if (path.size() >= 2 && path[1] == ':') {
        char d = path[0];
        if (d != 'c' && d != 'C') throw DosError(kDiskNotReady, "ResolvePath");
        path = path.substr(2);
    }
    std::vector<std::string> parts;
    // Both "X" and "C:X" start from the current folder, "\X" and "C:\X" from the root. With SITE
    // current, "..\DATA" gives just DATA.
    if (path.empty() || path[0] != '\\') parts = current_;
    std::string name;
    auto flush = [&] {
        if (name.empty() || name == ".") {
        } else if (name == "..") {
            // At the root ".." does nothing, which keeps the path from climbing above the drive.
            if (!parts.empty()) parts.pop_back();
        } else {
            // The parents are already in their host spelling here, so the lookup searches the real
            // folder. The link check follows at once, before a later name is looked up through
            // this one.
            parts.push_back(MatchEntry(Join(root_, parts), name));
            RefuseFolderLinkOutside(parts);
        }
        name.clear();
    };
    for (char c : path) {
        if (c == '/' || c == '\0') throw DosError(kBadFileName, "ResolvePath");
        if (c == '\\') flush();
        else name.push_back(c);
    }
    // The last name has no backslash after it, so it is still pending; after a trailing backslash
    // this call finds an empty name.
    flush();
    return parts;
}

std::string Drive::Resolve(const std::string& dosPath) const { return Join(root_, Components(dosPath)); }

std::string Drive::CurrentFolder() const {
    std::string out = "C:";
    if (current_.empty()) return out + "\\";
    for (const std::string& p : current_) out += "\\" + p;
    return out;
}

void Drive::ChangeFolder(const std::string& dosPath) {
    std::vector<std::string> parts = Components(dosPath);
    struct stat st;
    if (stat(Join(root_, parts).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw DosError(kPathNotFound, "ChangeFolder");
    // Set last, so a failed change leaves the old current folder in force.
    current_ = parts;
}

void Drive::MakeFolder(const std::string& dosPath) {
    std::vector<std::string> parts = Components(dosPath);
    if (parts.empty()) throw DosError(kPathFileAccessError, "MakeFolder");
    if (mkdir(Join(root_, parts).c_str(), 0777) != 0) {
        int err = errno;
        // For mkdir a missing entry means a missing parent folder, while ErrorFromErrno would
        // answer "File not found".
        if (err == ENOENT) throw DosError(kPathNotFound, "MakeFolder");
        ThrowErrno(err, "MakeFolder");
    }
}

void Drive::DeleteFile(const std::string& dosPath) {
    std::string path = Resolve(dosPath);
    struct stat st;
    // lstat and unlink both act on the entry itself: a link is removed and its target stays.
    if (lstat(path.c_str(), &st) != 0) throw DosError(kFileNotFound, "DeleteFile");
    if (S_ISDIR(st.st_mode)) throw DosError(kPathFileAccessError, "DeleteFile");
    if (unlink(path.c_str()) != 0) ThrowErrno(errno, "DeleteFile");
}

bool Drive::FileExists(const std::string& dosPath) const {
    struct stat st;
    return stat(Resolve(dosPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Drive& CurrentDrive() {
    std::unique_ptr<Drive>& slot = DriveSlot();
    if (!slot) {
        char buf[4096];
        slot = std::make_unique<Drive>(getcwd(buf, sizeof buf) ? std::string(buf) : std::string("."));
    }
    return *slot;
}

// Destroys the previous Drive along with its current folder, so a reference obtained from
// CurrentDrive must not be kept across this call.
void SetDriveRoot(const std::string& root) { DriveSlot() = std::make_unique<Drive>(root); }

}  // namespace dos
