// Drive C: of the DOS machine: the folder in which the program was started.
// DOS paths ("c:\SITE\PATRO", "GEDCOM.GED", "..\X") are resolved under it,
// "\" as separator, each name matched case-insensitively against what
// exists; a name that does not exist keeps its spelling. No path ever leaves
// the drive's root, and a folder on the way that is a link leading out of it
// is refused ("Path/File access error", saying which folder and where it
// leads).
#pragma once

#include <string>
#include <vector>

#include "platform/host_file.h"

namespace dos {

class Drive {
public:
    // root: an existing host folder, taken as C:\ .
    explicit Drive(std::string root);

    const std::string& root() const { return root_; }
    // The root with every link followed (the root itself when that fails).
    const std::string& realRoot() const { return realRoot_; }
    // realPath (every link followed) lies on the drive.
    bool Contains(const std::string& realPath) const;
    // Opens the regular file at hostPath for reading, once: a link in its
    // last name is not followed, and the file opened must lie on the drive
    // (whatever the folders on the way became meanwhile). Either refusal is
    // "Path/File access error"; a failed open throws its DOS error.
    platform::FileDescriptor OpenFile(const std::string& hostPath, const std::string& operation) const;

    // The host path of a DOS path. Throws DosError kBadFileName for a name
    // that holds a byte DOS forbids ("/" or NUL).
    std::string Resolve(const std::string& dosPath) const;

    // The current folder as DOS shows it: "C:\" or "C:\SITE".
    std::string CurrentFolder() const;
    // CHDIR: throws kPathNotFound when the folder does not exist (or a
    // name on the way is not a folder).
    void ChangeFolder(const std::string& dosPath);
    // MKDIR: throws the mapped DosError when the folder cannot be made.
    void MakeFolder(const std::string& dosPath);
    // KILL of one file: kFileNotFound when absent, the mapped error otherwise.
    void DeleteFile(const std::string& dosPath);
    bool FileExists(const std::string& dosPath) const;

private:
    std::vector<std::string> Components(const std::string& dosPath) const;
    void RefuseFolderLinkOutside(const std::vector<std::string>& parts) const;
    std::string root_;
    std::string realRoot_;
    std::vector<std::string> current_;  // host names below the root
};

// The drive of this run: the folder the program was started in.
Drive& CurrentDrive();
// Tests and tools point drive C: elsewhere.
void SetDriveRoot(const std::string& root);

}  // namespace dos
