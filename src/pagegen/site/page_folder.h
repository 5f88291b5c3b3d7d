// One folder of the site, into which pages are written. Names are matched
// without regard to letter case, as on DOS: a page replaces the file of
// the same name in another case. A symbolic link in the folder is replaced
// by the page, never followed, so nothing is written outside the folder.
// A name the folder did not hold is made straight, not renamed into place.
// What a killed run left under a temporary name is removed on opening.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
    // Writes (or replaces) the file name, which holds no "/". A name the
    // folder does not hold is created exclusively and written at once (a
    // killed run may leave it short, under a name the page list records
    // first, and the next run writes it again); a file already there is
    // replaced under a temporary name renamed over it once whole, so that a
    // killed run leaves the old page or the new one, and a link (symbolic
    // or hard) in the way is replaced rather than written through. A file
    // that already holds content is left alone (false), so that its date
    // tells what changed.
    // made: the inode of the same content already made at that name (by
    // MadeAhead), which then only needs counting.
    // inode: given, set to the inode of the file as left.
    bool Write(const std::string& name, std::string_view content, std::optional<std::uint64_t> made = std::nullopt,
               std::uint64_t* inode = nullptr);
    // Called before a file is made or replaced in the folder (not before a
    // page left as it was, nor one made ahead).
    void SetBeforeChange(std::function<void()> call) { beforeChange_ = std::move(call); }
    // For a page written on another thread while this folder is written,
    // once its name is in the page list: the file made with content, when
    // the folder held no file of that name on opening and none has come
    // since; its inode then, nothing otherwise (Write then does it all).
    // Only reads what the opening found.
    std::optional<std::uint64_t> MadeAhead(const std::string& name, std::string_view content) const;
    // Only when the folder has no file of that name in any case.
    bool Exists(const std::string& name) const;
    // The spelling on disk of a file of that name in any case, or name.
    std::string OnDisk(const std::string& name) const;
    int fd() const { return dir_; }

private:
    bool Holds(const std::string& name, std::string_view content) const;
    // The names of the folder, as on disk: one table of a few bytes a name,
    // a folder holding hundreds of thousands of pages. Each spelling is in
    // names_, followed by a 0 byte; slots_ finds it by the hash of the name
    // in capitals (its place in names_ plus one; 0 for an empty slot), at
    // most half full. A name spelt anew is added again, its slot led to it.
    static std::size_t HashOf(const std::string& capitals) { return std::hash<std::string>()(capitals); }
    // The slot of the name in capitals: the one holding it, or the empty
    // one where it goes.
    std::size_t SlotOf(const std::string& capitals, std::size_t hash) const;
    // The spelling on disk of the name in capitals, if the folder has it.
    std::optional<std::string_view> Spelling(const std::string& capitals) const;
    void SetSpelling(const std::string& capitals, std::size_t hash, std::string_view name);
    std::string path_;
    int dir_ = -1;
    std::string names_;
    std::vector<std::uint32_t> slots_;
    std::size_t named_ = 0;  // of slots_, those in use
    // The hashes of the names on opening, in order: a name
    // whose hash is among them is taken as there (a rare false match only
    // costs the longer way).
    std::vector<std::size_t> atOpening_;
    std::function<void()> beforeChange_;
};

}  // namespace pagegen
