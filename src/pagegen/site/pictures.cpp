#include "pagegen/site/pictures.h"

#include <sys/stat.h>

#include <cstdio>
#include <tuple>
#include <unordered_map>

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

}  // namespace

std::size_t GatherPictures(PublicTree& tree, const PictureSink& sink) {
    dos::Drive& drive = dos::CurrentDrive();
    std::unordered_map<std::string, Copied> copied;  // by real host path
    FileNamer names;
    std::size_t missing = 0;
    for (std::size_t i = 0; i < tree.people.size(); ++i) {
        PublicPerson& person = tree.people[i];
        if (person.living) continue;
        for (std::size_t k = 0; k < person.record.media.size(); ++k) {
            const gedcom::Media& m = person.record.media[k];
            std::string dos = DosPath(m.file);
            // Opened once, by the name the tree gives, a link in its last
            // name not followed; then what was opened must lie inside the
            // drive, whatever a folder on the way became meanwhile.
            platform::FileDescriptor fd;
            std::string resolved, real;
            if (!dos.empty()) {
                try {
                    resolved = drive.Resolve(dos);
                    if (sink.opening) sink.opening(resolved);
                    fd = drive.OpenFile(resolved, "ReadPicture");
                    real = platform::RealPathOf(fd.get());
                } catch (const dos::DosError&) {
                    real.clear();
                }
            }
            if (real.empty()) {
                ++missing;
                if (sink.missing) sink.missing(m.file);
                continue;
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
            person.pictures[k] = {it->second.name, it->second.thumbnail, it->second.width, it->second.height};
            if (it->second.name.empty()) {
                ++missing;
                if (sink.missing) sink.missing(m.file);
            }
        }
    }
    return missing;
}

}  // namespace pagegen
