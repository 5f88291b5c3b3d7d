// One folder of the site, into which pages are written. Names are matched
// without regard to letter case, as on DOS: a page replaces the file of
// the same name in another case. A symbolic link in the folder is replaced
// by the page, never followed, so nothing is written outside the folder.
// What a killed run left under a temporary name is removed on opening.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host_file.h"

namespace pagegen {

class PageFolder {
public:
    // hostPath: an existing folder. Throws dos::DosError.
    explicit PageFolder(std::string hostPath);
    ~PageFolder();
    PageFolder(const PageFolder&) = delete;
    PageFolder& operator=(const PageFolder&) = delete;

    const std::string& path() const { return path_; }
    // Writes (or replaces) the file name, which holds no "/": under a
    // temporary name, renamed over the old file once whole, so that a
    // killed run leaves the old page or the new one, and a link (symbolic
    // or hard) in the way is replaced rather than written through. A file
    // that already holds content is left alone (false), so that its date
    // tells what changed.
    // unnamed: the same content already in an unnamed file of this folder
    // (from Unnamed), which then only needs its name.
    // inode: given, set to the inode of the file as left; a value it holds
    // on the call is the inode of unnamed.
    bool Write(const std::string& name, std::string_view content,
               platform::FileDescriptor unnamed = platform::FileDescriptor(), std::uint64_t* inode = nullptr);
    // Called before a file is made or replaced in the folder (not before a
    // page left as it was).
    void SetBeforeChange(std::function<void()> call) { beforeChange_ = std::move(call); }
    // For a page made on another thread while this folder is written: its
    // content in an unnamed file of the folder, when the folder held no file
    // of that name on opening; invalid otherwise, or when it cannot be made
    // (Write then does it all). Only reads what the opening found.
    platform::FileDescriptor Unnamed(const std::string& name, std::string_view content) const;
    // Only when the folder has no file of that name in any case.
    bool Exists(const std::string& name) const;
    // The spelling on disk of a file of that name in any case, or name.
    std::string OnDisk(const std::string& name) const;
    int fd() const { return dir_; }

private:
    bool Holds(const std::string& name, std::string_view content) const;
    std::string path_;
    int dir_ = -1;
    std::unordered_map<std::string, std::string> existing_;  // name in capitals -> name on disk
    // The hashes of the names of existing_ on opening, in order: a name
    // whose hash is among them is taken as there (a rare false match only
    // costs the longer way).
    std::vector<std::size_t> atOpening_;
    std::function<void()> beforeChange_;
};

}  // namespace pagegen
