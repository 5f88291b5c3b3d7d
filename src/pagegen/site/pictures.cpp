#include "pagegen/site/pictures.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "app/site_layout.h"
#include "gedcom/unicode.h"
#include "pagegen/public/file_names.h"
#include "pagegen/site/site_record.h"
#include "pagegen/site/thumbnail.h"
#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"

namespace pagegen {

namespace {

// No picture of a family site is larger; a larger file is not copied.
constexpr off_t kMaxPicture = 32 << 20;

// The DOS path of a FILE value, empty when it cannot be on drive C: (a URL,
// another drive).
std::string DosPath(std::string file) {
    if (file.empty() || file.find("://") != std::string::npos) return std::string();
    for (char& c : file)
        if (c == '/') c = '\\';
    if (file.size() >= 2 && file[1] == ':') {
        char d = file[0];
        if (d != 'c' && d != 'C') return std::string();
    }
    return file;
}

std::string StemOf(const std::string& dosPath) {
    std::size_t slash = dosPath.find_last_of("\\:");
    std::string name = dosPath.substr(slash == std::string::npos ? 0 : slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return SafeStem(name);
}

}  // namespace

std::string PictureKind(std::string_view b) {
    auto starts = [&](std::string_view magic) { return b.substr(0, magic.size()) == magic; };
    if (starts("\xFF\xD8\xFF")) return "jpg";
    if (starts("\x89PNG\r\n\x1A\n")) return "png";
    if (starts("GIF87a") || starts("GIF89a")) return "gif";
    if (b.size() >= 12 && starts("RIFF") && b.substr(8, 4) == "WEBP") return "webp";
    if (starts("BM") && b.size() > 26) return "bmp";
    return std::string();
}

namespace {

// Changed whenever thumbnails are made otherwise, so that those of earlier
// runs are made again.
constexpr std::uint64_t kThumbnailKind = 1;

struct Copied {
    std::string name;  // "" for unusable
    std::string thumbnail;
    int width = 0, height = 0;
};

// The thumbnail of a picture copied under stem, when it needs one.
void AddThumbnail(Copied& copied, const std::string& stem, std::string_view bytes, FileNamer& names,
                  const PictureSink& sink) {
    char tag[24];
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(Digest(bytes)) * 31 + kThumbnailKind);
    std::string name = names.Claim(stem + "-vignette-" + std::string(tag, 8)) + ".jpg";
    if (std::optional<std::string> kept = sink.earlier ? sink.earlier(name) : std::nullopt) {
        if (std::optional<std::pair<int, int>> size = JpegSize(*kept)) {
            sink.write(name, *kept);
            copied.thumbnail = name;
            std::tie(copied.width, copied.height) = *size;
            return;
        }
    }
    if (std::optional<Thumbnail> made = MakeThumbnail(bytes)) {
        sink.write(name, made->jpeg);
        copied.thumbnail = name;
        copied.width = made->width;
        copied.height = made->height;
    }
}

// Whether a FILE value names a place that is not on drive C: as it stands:
// an absolute path ("/home/...", "\\photos", "C:\\...", "D:\\..."), or a
// relative one that climbs above the folder of GEDCOM.GED.
bool AbsoluteOrOutside(const std::string& file) {
    if (file.empty() || file.find("://") != std::string::npos) return false;
    if (file[0] == '/' || file[0] == '\\' || (file.size() >= 2 && file[1] == ':')) return true;
    int depth = 0;
    std::size_t from = 0;
    while (from <= file.size()) {
        std::size_t end = file.find_first_of("/\\", from);
        std::string_view part =
            std::string_view(file).substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (part == "..") {
            if (--depth < 0) return true;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return false;
}

// The last name of a path, "/" or "\\" as separator.
std::string_view LastName(std::string_view path) {
    std::size_t slash = path.find_last_of("/\\:");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The regular files of drive C: by their name in capitals, the site folder
// left out (its copies are not the tree's pictures); made once, when a
// picture first needs it. Links are not followed, to a folder or a file.
class FilesByName {
public:
    // The host path of the one file of that name (letter case ignored);
    // empty when none or several have it.
    std::string Find(dos::Drive& drive, std::string_view name) {
        if (!made_) Make(drive);
        auto it = paths_.find(gedcom::UpperText(name));
        return it == paths_.end() || it->second.empty() ? std::string() : it->second;
    }

private:
    void Make(dos::Drive& drive) {
        made_ = true;
        std::string site;
        try {
            site = drive.Resolve(app::FolderOf(app::Folder::kSite).dosName);
        } catch (const dos::DosError&) {}
        std::vector<std::string> folders{drive.root()};
        while (!folders.empty()) {
            std::string folder = std::move(folders.back());
            folders.pop_back();
            std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(folder.c_str()), closedir);
            if (!d) continue;
            while (dirent* e = readdir(d.get())) {
                std::string entry = e->d_name;
                if (entry == "." || entry == "..") continue;
                std::string path = folder + "/" + entry;
                unsigned char type = e->d_type;
                if (type == DT_UNKNOWN) {
                    struct stat st;
                    if (lstat(path.c_str(), &st) != 0) continue;
                    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
                }
                if (type == DT_DIR && path != site) folders.push_back(std::move(path));
                else if (type == DT_REG) {
                    // A second file of the name makes it ambiguous: empty.
                    auto [it, added] = paths_.emplace(gedcom::UpperText(entry), path);
                    if (!added) it->second.clear();
                }
            }
        }
    }

    bool made_ = false;
    std::unordered_map<std::string, std::string> paths_;
};

// Opens a picture once, by its host path, a link in its last name not
// followed; what was opened must lie inside the drive, whatever a folder on
// the way became meanwhile. Gives the real path of what was opened, empty
// when it could not be.
std::string OpenPicture(dos::Drive& drive, const std::string& resolved, const PictureSink& sink,
                        platform::FileDescriptor& fd) {
    try {
        if (sink.opening) sink.opening(resolved);
        fd = drive.OpenFile(resolved, "ReadPicture");
        return platform::RealPathOf(fd.get());
    } catch (const dos::DosError&) {
        return std::string();
    }
}

}  // namespace

std::size_t GatherPictures(PublicTree& tree, const PictureSink& sink) {
    dos::Drive& drive = dos::CurrentDrive();
    std::unordered_map<std::string, Copied> copied;  // by real host path
    std::unordered_set<const PublicPicture*> done;   // a note's pictures are met with each page that shows it
    FilesByName byName;
    FileNamer names;
    std::size_t missing = 0;
    ForEachShownPicture(tree, [&](const gedcom::Media& m, PublicPicture& picture, PictureHome) {
        if (!done.insert(&picture).second) return;
        std::string dos = DosPath(m.file);
        platform::FileDescriptor fd;
        std::string resolved, real;
        if (!dos.empty()) {
            try {
                resolved = drive.Resolve(dos);
            } catch (const dos::DosError&) {
                resolved.clear();
            }
            if (!resolved.empty()) real = OpenPicture(drive, resolved, sink, fd);
        }
        // Named by a path of another machine, or out of the drive: the one
        // file of its name on the drive.
        if (real.empty() && AbsoluteOrOutside(m.file)) {
            std::string found = byName.Find(drive, LastName(m.file));
            if (!found.empty()) {
                resolved = found;
                dos = std::string(LastName(m.file));
                real = OpenPicture(drive, resolved, sink, fd);
            }
        }
        if (real.empty()) {
            ++missing;
            if (sink.missing) sink.missing(m.file);
            return;
        }
        auto it = copied.find(real);
        if (it == copied.end()) {
            Copied c;
            try {
                struct stat st;
                if (fstat(fd.get(), &st) == 0 && st.st_size <= kMaxPicture) {
                    std::string bytes = platform::ReadWholeFile(fd.get(), "ReadPicture");
                    std::string kind = PictureKind(bytes);
                    if (!kind.empty()) {
                        std::string stem = names.Claim(StemOf(dos));
                        c.name = stem + "." + kind;
                        sink.write(c.name, bytes);
                        AddThumbnail(c, stem, bytes, names, sink);
                        if (sink.read) sink.read(SourceOf(fd.get(), resolved, real));
                    }
                }
            } catch (const dos::DosError&) {
                c = Copied();
            }
            it = copied.emplace(real, c).first;
        }
        picture = {it->second.name, it->second.thumbnail, it->second.width, it->second.height};
        if (it->second.name.empty()) {
            ++missing;
            if (sink.missing) sink.missing(m.file);
        }
    });
    return missing;
}

}  // namespace pagegen
