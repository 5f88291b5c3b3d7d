#include "pagegen/site/site_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <limits.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <system_error>

#include "app/fatal_report.h"
#include "app/site_layout.h"
#include "pagegen/page_inputs.h"
#include "pagegen/page_kinds.h"
#include "pagegen/pages.h"
#include "pagegen/search_script.h"
#include "pagegen/site/background_image.h"
#include "pagegen/site/missing_pictures.h"
#include "pagegen/site/page_folder.h"
#include "pagegen/site/pictures.h"
#include "pagegen/site/render_ahead.h"
#include "pagegen/site/site_record.h"
#include "pagegen/site/sitemap.h"
#include "pagegen/site/style_sheet.h"
#include "pagegen/two_threads.h"
#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"
#include "text/helpers.h"

namespace pagegen {

namespace {

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string LastName(const std::string& hostPath) { return hostPath.substr(hostPath.rfind('/') + 1); }

// The reason of a failed write, in French.
std::string Reason(int code) { return app::FailureReason(code); }

// Why a folder could not be made or opened: its drive is read-only, or the
// reason of the error.
std::string WhyNot(int code, const std::string& host) {
    struct statvfs fs;
    if (statvfs(host.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY)) return "le disque est en lecture seule";
    return Reason(code);
}

// A folder of the site, checked before anything is written in it: it must
// be in the start folder (which may itself be reached through links).
// Sub-folders are made when they are missing.
std::unique_ptr<PageFolder> OpenSiteFolder(const app::SiteFolder& f, bool make) {
    dos::Drive& drive = dos::CurrentDrive();
    std::string host = drive.Resolve(f.dosName);
    std::string dos = "C:" + std::string(f.dosName).substr(2);
    bool making = make && !IsFolder(host);
    std::unique_ptr<PageFolder> folder;
    try {
        if (making) {
            // Spelt in small letters, as TILBERON makes the site's folders.
            drive.MakeFolder(text::LowerAscii(app::DosName(app::Folder::kSite)) + "\\" + f.name);
            host = drive.Resolve(f.dosName);
        }
        folder = std::make_unique<PageFolder>(host);
    } catch (const dos::DosError& e) {
        if (!e.detail().empty()) throw;
        throw dos::DosError(e.code(), e.operation(),
                            "Dossier " + dos +
                                (making ? " : impossible de le créer (" : " : impossible de l'ouvrir (") +
                                WhyNot(e.code(), making ? platform::ParentFolder(host) : host) + ").");
    }
    // Checked again on the folder as opened: the drive has refused a link
    // out of it on the way, but not what changed since.
    std::string real = platform::RealPathOf(folder->fd());
    if (real.empty()) real = platform::RealPath(host);
    if (real.empty() || !drive.Contains(real)) {
        struct stat st;
        bool link = lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        throw dos::DosError(
            dos::kPathFileAccessError, "OpenSiteFolder",
            "Dossier " + dos +
                " refusé : " + (link ? std::string("c'est un lien symbolique qui mène") : std::string("il est")) +
                " hors du dossier de départ (" + (real.empty() ? host : real) + "), rien n'y est écrit.");
    }
    return folder;
}

// A regular file of folder, at most limit bytes; nothing when it is
// missing, larger, cannot be read or is a link.
std::optional<std::string> FileOf(const PageFolder& folder, const std::string& name, off_t limit = 64 << 20) {
    platform::FileDescriptor fd(openat(folder.fd(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (!fd.valid()) return std::nullopt;
    struct stat st;
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit) return std::nullopt;
    try {
        return platform::ReadWholeFile(fd.get(), "ReadPage");
    } catch (const dos::DosError&) {
        return std::nullopt;
    }
}

// The page list beside GEDCOM.GED, as an earlier run left it (nothing when
// it is missing, is not a regular file of the drive, or cannot be read),
// however long it is.
std::optional<std::string> ReadPageList() {
    dos::Drive& drive = dos::CurrentDrive();
    try {
        platform::FileDescriptor fd = drive.OpenFile(drive.Resolve(app::kPageList), "ReadPageList");
        return platform::ReadWholeFile(fd.get(), "ReadPageList");
    } catch (const dos::DosError&) {
        return std::nullopt;
    }
}

// The record of the run that left the page list beside GEDCOM.GED, from
// its first line alone; nothing when there is none, or it cannot be read.
std::optional<SiteRecord> EarlierRecord() {
    dos::Drive& drive = dos::CurrentDrive();
    try {
        platform::FileDescriptor fd = drive.OpenFile(drive.Resolve(app::kPageList), "ReadPageList");
        char line[4096];
        ssize_t n;
        do n = pread(fd.get(), line, sizeof line, 0);
        while (n < 0 && errno == EINTR);
        if (n <= 0) return std::nullopt;
        std::string_view text(line, static_cast<std::size_t>(n));
        std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        return ParseRecordLine(text.substr(0, end));
    } catch (const dos::DosError&) {
        return std::nullopt;
    }
}

// The digest of a file of folder; 0 when it cannot be read (or is a link).
std::uint64_t DigestOfFile(const PageFolder& folder, const std::string& name) {
    std::optional<std::string> bytes = FileOf(folder, name);
    return bytes ? Digest(*bytes) : 0;
}

// Whether the file name of the folder open as dir is still the one a run
// wrote and listed with that inode and size: a regular file (not a link),
// of that inode and size, with no other name.
bool StillWritten(int dir, const char* name, std::uint64_t inode, std::uint64_t size) {
    struct stat st;
    return fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
           static_cast<std::uint64_t>(st.st_ino) == inode && static_cast<std::uint64_t>(st.st_size) == size;
}

// The summary of a site that has nothing to rewrite: the page list of the
// earlier run bears the same fingerprint, the home page is as that run left
// it, and every file it lists is still the one it wrote (StillWritten).
// Nothing otherwise.
std::optional<SiteSummary> UnchangedSite(const std::string& fingerprint) {
    std::optional<std::string> text = ReadPageList();
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    std::optional<SiteRecord> record = ParseRecordLine(rest.substr(0, rest.find('\n')));
    // A picture missing then may be there now.
    if (!record || record->fingerprint != fingerprint || record->missingPictures) return std::nullopt;
    // Only read here: a folder the full run would refuse, it refuses and
    // tells of once.
    std::unique_ptr<PageFolder> site;
    try {
        site = std::make_unique<PageFolder>(dos::CurrentDrive().Resolve(app::DosName(app::Folder::kSite)));
    } catch (const dos::DosError&) {
        return std::nullopt;
    }
    // An older list is read, and removed, by a full run.
    if (site->Exists(app::kOldPageList)) return std::nullopt;
    if (DigestOfFile(*site, site->OnDisk(app::kIndexPage)) != record->home) return std::nullopt;
    // Each file looked at as it was left, the list's lines read in two
    // halves side by side (the list of a large site being long).
    std::array<platform::FileDescriptor, app::kFolderCount> folders;
    for (std::size_t i = 0; i < app::kFolderCount; ++i)
        folders[i].Reset(i == 0 ? dup(site->fd())
                                : open(dos::CurrentDrive().Resolve(app::kSiteFolders[i].dosName).c_str(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::size_t body = std::min(rest.size(), rest.find('\n') + 1);
    std::size_t cut = rest.find('\n', body + (rest.size() - body) / 2);
    cut = cut == std::string_view::npos ? rest.size() : cut + 1;
    const std::string_view halves[2] = {rest.substr(body, cut - body), rest.substr(cut)};
    std::size_t files[2] = {0, 0};
    std::vector<PictureSource> pictures[2];
    std::atomic<bool> same{true};
    auto check = [&](std::size_t half) {
        PageListReader reader([&](const WrittenFile& f) {
            std::size_t i = 0;
            while (i < app::kFolderCount && f.key != app::kSiteFolders[i].key) ++i;
            if (i == app::kFolderCount || !f.known || !folders[i].valid() ||
                !StillWritten(folders[i].get(), f.name.c_str(), f.inode, f.size))
                same.store(false, std::memory_order_relaxed);
            ++files[half];
            return same.load(std::memory_order_relaxed);
        });
        reader.Feed(halves[half]);
        pictures[half] = reader.End().pictures;
    };
    SideBySide([&] { check(0); }, [&] { check(1); });
    if (!same.load()) return std::nullopt;
    SiteSummary summary;
    summary.unchanged = files[0] + files[1];
    // The pictures are files of their own, which the fingerprint does not
    // cover: each must be as it was read.
    for (const std::vector<PictureSource>& half : pictures)
        for (const PictureSource& picture : half) {
            if (!StillTheSame(picture)) return std::nullopt;
            ++summary.picturesCopied;
        }
    ++summary.unchanged;  // the home page
    summary.people = record->people;
    summary.families = record->families;
    summary.surnames = record->surnames;
    summary.missingPictures = record->missingPictures;
    summary.living = record->living;
    summary.homePage = site->path() + "/" + site->OnDisk(app::kIndexPage);
    return summary;
}

// The page list beside GEDCOM.GED read a piece at a time, its files added
// to files, and the file as it was read in read; false when it is missing,
// is not a regular file of the drive, or cannot be read (files may hold
// some of its files then).
bool ReadPageList(std::optional<SiteRecord>& record, FileTable& files, std::optional<ListAsRead>& read) {
    dos::Drive& drive = dos::CurrentDrive();
    try {
        platform::FileDescriptor fd = drive.OpenFile(drive.Resolve(app::kPageList), "ReadPageList");
        PageListReader reader(files);
        record = ReadPageListFile(fd.get(), reader, [&files](std::size_t lines) { files.Reserve(lines); }).record;
        read = ListOfFile(fd.get());
        return true;
    } catch (const dos::DosError&) {
        return false;
    }
}

// The order of the files of a page list: by folder, then by name in
// capitals, so that the names of one file in any letters stand together.
// Below 0 when a comes first, 0 for the same file.
int CompareFiles(std::string_view aKey, std::string_view aName, std::string_view bKey, std::string_view bName) {
    if (aKey != bKey) return aKey < bKey ? -1 : 1;
    std::size_t n = std::min(aName.size(), bName.size());
    for (std::size_t i = 0; i < n; ++i) {
        char x = aName[i], y = bName[i];
        if (x == y) continue;
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return x < y ? -1 : 1;
    }
    return aName.size() < bName.size() ? -1 : aName.size() > bName.size() ? 1 : 0;
}
bool SameFileBefore(std::string_view aKey, std::string_view aName, std::string_view bKey, std::string_view bName) {
    return CompareFiles(aKey, aName, bKey, bName) < 0;
}
bool SameFileBefore(const FileTable& t, const FileTable::Row& a, const FileTable::Row& b) {
    return SameFileBefore(t.Key(a), t.NameView(a), t.Key(b), t.NameView(b));
}

void ReadingProgress(void* context, std::size_t done, std::size_t total) {
    auto* sink = static_cast<ProgressSink*>(context);
    (void)total;
    sink->Advance(Stage::kReading, done);
}

}  // namespace

std::string UnwrittenReason(int code) { return Reason(code); }

std::string KeptLine(const SiteSummary& s) {
    // Each reason as a part of the line, for one file and for more, and as
    // the whole line when it is the only one.
    struct Why {
        std::size_t count;
        const char *one, *many, *onlyOne, *onlyMany;
    };
    const Why whys[] = {
        {s.keptChanged, "ne l'est plus tel que le générateur l'a écrit",
         "ne le sont plus tels que le générateur les a écrits",
         "fichier qui n'est plus tel que le générateur l'a écrit est laissé en place.",
         "fichiers qui ne sont plus tels que le générateur les a écrits sont laissés en place."},
        {s.keptNotFile, "n'est plus un fichier ordinaire", "ne sont plus des fichiers ordinaires",
         "fichier d'une génération précédente qui n'est plus un fichier ordinaire est laissé en place.",
         "fichiers d'une génération précédente qui ne sont plus des fichiers ordinaires sont laissés en place."},
        {s.keptUnrecorded, "est nommé par une liste ancienne qui ne dit pas ce qui y fut écrit",
         "sont nommés par une liste ancienne qui ne dit pas ce qui y fut écrit",
         "fichier qu'une liste ancienne nomme sans dire ce qui y fut écrit est laissé en place.",
         "fichiers qu'une liste ancienne nomme sans dire ce qui y fut écrit sont laissés en place."},
    };
    auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n > 1 ? many : one);
    };
    std::size_t total = s.keptChanged + s.keptNotFile + s.keptUnrecorded;
    if (total == 0) return std::string();
    for (const Why& w : whys)
        if (w.count == total) return count(total, w.onlyOne, w.onlyMany);
    std::string line = count(total, "fichier d'une génération précédente est laissé en place :",
                             "fichiers d'une génération précédente sont laissés en place :");
    const char* sep = " ";
    for (const Why& w : whys) {
        if (!w.count) continue;
        line += sep + count(w.count, w.one, w.many);
        sep = ", ";
    }
    return line + ".";
}

std::vector<std::string> UnwrittenLines(const SiteSummary& summary, std::size_t limit) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < summary.unwritten.size() && i < limit; ++i)
        lines.push_back(summary.unwritten[i].path + " : " + Reason(summary.unwritten[i].code));
    if (summary.unwritten.size() > limit) {
        std::size_t more = summary.unwritten.size() - limit;
        lines.push_back("et " + std::to_string(more) + (more > 1 ? " autres fichiers" : " autre fichier") +
                        " non écrit" + (more > 1 ? "s" : ""));
    }
    return lines;
}

SiteWriter::SiteWriter(PublicTree& tree, ProgressSink* sink, std::string fingerprint,
                       std::optional<std::string> siteAddress)
    : tree_(tree), sink_(sink), fingerprint_(std::move(fingerprint)), siteAddress_(std::move(siteAddress)) {}

SiteWriter::~SiteWriter() = default;

void SiteWriter::OpenFolders() {
    siteHost_ = dos::CurrentDrive().Resolve(app::DosName(app::Folder::kSite));
    // The site folder is TILBERON's to make; the others, when missing, ours.
    for (const app::SiteFolder& f : app::kSiteFolders)
        folders_[static_cast<std::size_t>(f.id)] = OpenSiteFolder(f, f.id != app::Folder::kSite);
}

SiteNames SiteWriter::NamesOnDisk() const {
    SiteNames names;
    for (const app::SiteFolder& f : app::kSiteFolders) names[f.id] = LastName(Opened(f.id).path());
    const PageFolder& site = Opened(app::Folder::kSite);
    names.searchScript = site.OnDisk(app::kSearchScriptFile);
    names.home = site.OnDisk(app::kIndexPage);
    names.styleSheet = site.OnDisk(app::kStyleSheetFile);
    names.frontDoor = site.OnDisk(app::kServerIndexPage);
    return names;
}

const char* SiteWriter::KeyOf(const PageFolder& folder) const {
    for (const app::SiteFolder& f : app::kSiteFolders)
        if (&Opened(f.id) == &folder) return f.key;
    return "";
}

PageFolder* SiteWriter::FolderOf(const FileTable::Row& line) const {
    return line.key < app::kFolderCount ? &Opened(app::kSiteFolders[line.key].id) : nullptr;
}

void SiteWriter::ReadEarlierLists() {
    PageFolder& site = Opened(app::Folder::kSite);
    // Each file held in a few bytes as it is read, the list never whole in
    // memory (a large site's is long).
    auto add = [this](const WrittenFile& f) {
        earlier_.Add(f);
        return true;
    };
    if (!ReadPageList(before_, earlier_, listRead_)) {
        earlier_ = FileTable();
        listRead_.reset();
    }
    // The list older runs kept in the site: read once, removed once this
    // run's list is in its place.
    if (site.Exists(app::kOldPageList)) {
        // Its files are not in the list beside GEDCOM.GED.
        oldList_ = true;
        listRead_.reset();
        if (std::optional<std::string> text =
                FileOf(site, site.OnDisk(app::kOldPageList), std::numeric_limits<off_t>::max())) {
            PageList old = ParsePageList(*text, add);
            if (!before_) before_ = old.record;
        }
    }
    earlier_.Shrink();
    // Sorted first by the place of the folder's key among the keys and the
    // name's first seven letters, in capitals (as CompareFiles orders
    // them: a byte's sign turned, so that the numbers compare as the
    // letters do).
    std::vector<std::uint64_t> keyRank(earlier_.keys().size());
    for (std::size_t k = 0; k < keyRank.size(); ++k)
        for (const std::string& other : earlier_.keys()) keyRank[k] += other < earlier_.keys()[k];
    earlier_.Sort(
        [](const FileTable& t, const FileTable::Row& a, const FileTable::Row& b) {
            return a.key == b.key ? CompareFiles({}, t.NameView(a), {}, t.NameView(b))
                                  : CompareFiles(t.Key(a), t.NameView(a), t.Key(b), t.NameView(b));
        },
        [&keyRank](const FileTable& t, const FileTable::Row& row) {
            std::uint64_t prefix = keyRank[row.key];
            std::string_view name = t.NameView(row);
            for (std::size_t i = 0; i < 7; ++i) {
                char c = i < name.size() ? name[i] : '\0';
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                prefix = prefix << 8 | (i < name.size() ? static_cast<std::uint8_t>(c) ^ 0x80u : 0u);
            }
            return prefix;
        });
    kept_.assign(earlier_.size(), false);
    // The last line of each file, by its spelling there, for the pages
    // looked up one by one.
    if (earlier_.empty() || earlier_.size() >= kNoLine / 2) return;
    std::size_t slots = 2;
    while (slots < 2 * earlier_.size()) slots *= 2;
    lastOf_.assign(slots, kNoLine);
    for (std::size_t i = 0; i < earlier_.size(); ++i) {
        if (i + 1 < earlier_.size() && !SameFileBefore(earlier_, earlier_[i], earlier_[i + 1])) continue;
        std::size_t at = SpeltHash(earlier_.Key(earlier_[i]), earlier_.NameView(earlier_[i])) & (slots - 1);
        while (lastOf_[at] != kNoLine) at = (at + 1) & (slots - 1);
        lastOf_[at] = static_cast<std::uint32_t>(i);
    }
}

std::uint32_t SiteWriter::LastSpelt(std::string_view key, std::string_view name) const {
    if (lastOf_.empty()) return kNoLine;
    for (std::size_t at = SpeltHash(key, name) & (lastOf_.size() - 1); lastOf_[at] != kNoLine;
         at = (at + 1) & (lastOf_.size() - 1)) {
        const FileTable::Row& f = earlier_[lastOf_[at]];
        if (earlier_.NameView(f) == name && earlier_.Key(f) == key) return lastOf_[at];
    }
    return kNoLine;
}

void SiteWriter::StartPageList() {
    std::string host = dos::CurrentDrive().Resolve(app::kPageList);
    try {
        journal_ = std::make_unique<PageJournal>(host, earlier_, listRead_);
    } catch (const dos::DosError& e) {
        throw dos::DosError(e.code(), e.operation(),
                            std::string("Liste des pages C:\\") + app::kPageList + " : impossible de l'écrire (" +
                                WhyNot(e.code(), platform::ParentFolder(host)) + ").");
    }
    // What a file is to hold is in the list before the file is.
    for (const auto& folder : folders_) folder->SetBeforeChange([this] { journal_->Flush(); });
}

std::pair<std::size_t, std::size_t> SiteWriter::Earlier(std::string_view key, std::string_view name) const {
    // The first line not before the file, then the first after it.
    auto bound = [&](bool after) {
        std::size_t lo = 0, hi = earlier_.size();
        while (lo < hi) {
            std::size_t mid = lo + (hi - lo) / 2;
            const FileTable::Row& r = earlier_[mid];
            bool left = after ? !SameFileBefore(key, name, earlier_.Key(r), earlier_.NameView(r))
                              : SameFileBefore(earlier_.Key(r), earlier_.NameView(r), key, name);
            if (left) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    };
    return {bound(false), bound(true)};
}

bool SiteWriter::WrittenBefore(const PageFolder& folder, const std::string& name, bool olderCounts) const {
    std::optional<std::string> bytes;
    auto [from, to] = Earlier(KeyOf(folder), name);
    for (std::size_t i = from; i < to; ++i) {
        const FileTable::Row& f = earlier_[i];
        if (!f.known) {
            if (olderCounts) return true;
            continue;
        }
        if (!bytes && !(bytes = FileOf(folder, folder.OnDisk(name), std::numeric_limits<off_t>::max()))) return false;
        if (bytes->size() == f.size && Digest(*bytes) == f.digest) return true;
    }
    return false;
}

std::uint32_t SiteWriter::MadeBefore(const PageFolder& folder, const std::string& name, std::uint64_t inputs) const {
    // The last run that named it tells what is in it (one killed while
    // writing it names it without its inode).
    std::uint32_t found = LastSpelt(KeyOf(folder), name);
    if (found == kNoLine) return kNoLine;
    const FileTable::Row& last = earlier_[found];
    if (!last.known || last.inputs != inputs || last.inode == 0) return kNoLine;
    return found;
}

void SiteWriter::LookAtEarlierPages() {
    asLeft_.assign(earlier_.size(), 0);
    // Only a line that may keep its page is looked at (see MadeBefore: one
    // that tells what its page was made from), in the order of the inodes,
    // which is about the order of the files on the disk (each with its
    // line, so that the sort reads no row).
    std::vector<std::pair<std::uint64_t, std::uint32_t>> lines;
    lines.reserve(earlier_.size());
    for (std::uint32_t at : lastOf_) {
        if (at == kNoLine) continue;
        const FileTable::Row& f = earlier_[at];
        if (f.known && f.inode != 0 && f.inputs != 0 && FolderOf(f)) lines.emplace_back(f.inode, at);
    }
    std::sort(lines.begin(), lines.end());
    for (const auto& [inode, at] : lines) {
        const FileTable::Row& f = earlier_[at];
        asLeft_[at] = StillWritten(FolderOf(f)->fd(), earlier_.Name(f), inode, f.size);
    }
}

void SiteWriter::KeepPage(std::uint32_t before) {
    // Counted as written by this run, for the removal of the stale ones.
    kept_[before] = true;
    ++summary_.unchanged;
    if (sink_) sink_->Files(summary_.written, summary_.unchanged);
    listed_.push_back(before);
}

void SiteWriter::List(const WrittenFile& file) {
    std::uint32_t at = static_cast<std::uint32_t>(written_.size());
    if (written_.Add(file)) listed_.push_back(kWritten | at);
}

void SiteWriter::CopyPictures() {
    PageFolder& images = Opened(app::Folder::kImages);
    PictureSink sink;
    // The lists are waited for before the first picture is written: what
    // stops them stops the run, not only that picture.
    struct ListsFailed {
        std::exception_ptr error;
    };
    sink.write = [&](const std::string& name, std::string_view bytes) {
        try {
            WaitForLists();
        } catch (...) {
            throw ListsFailed{std::current_exception()};
        }
        Put(images, name, bytes);
    };
    sink.read = [&](const PictureSource& source) { pictureSources_.push_back(source); };
    sink.missing = [&](const std::string& file) {
        std::vector<std::string>& names = summary_.missingPictureFiles;
        if (std::find(names.begin(), names.end(), file) == names.end()) names.push_back(file);
    };
    sink.earlier = [&](const std::string& name) -> std::optional<std::string> {
        if (!images.Exists(name)) return std::nullopt;
        return FileOf(images, images.OnDisk(name), 1 << 20);
    };
    try {
        summary_.missingPictures = GatherPictures(tree_, sink);
    } catch (const ListsFailed& failed) {
        std::rethrow_exception(failed.error);
    }
    summary_.picturesCopied = pictureSources_.size();
}

void SiteWriter::WritePages(const PageInputs& inputs, const std::function<void()>& digestsReady) {
    // Each kind's pages, where they go, and where they stand in the
    // progress: its stage, which begins with the first kind of it, and the
    // steps of the kinds before it in that stage.
    struct Run {
        PageFolder* folder;
        std::string path;  // of the folder in the site, for the map: "indiv/", or "" for the site's own
        bool mapped;
        PageSet set;
        Stage stage;
        bool beginsStage;
        std::size_t stageSteps = 0;  // of the whole stage, for the kind that begins it
        std::size_t stepsBefore = 0;
        std::uint64_t seed = 0;  // of its pages' inputs: the run's and the kind's; 0 when none is kept
    };
    // What every page is made from: the generator, the year, the folders'
    // names. Without a fingerprint, no page is kept, now or next time.
    std::uint64_t global = 0;
    if (!fingerprint_.empty()) {
        InputHash h(RunDigest(fingerprint_));
        for (const std::string& folder : inputs.names.folders) h.Text(folder);
        h.Text(inputs.names.home)
            .Text(inputs.names.styleSheet)
            .Text(inputs.names.searchScript)
            .Text(inputs.names.frontDoor);
        global = h.value();
    }
    std::vector<Run> runs;
    const std::span<const PageKind> kinds = PageKinds();
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const PageKind& kind = kinds[k];
        Stage stage = StageOf(k);
        bool begins = k == 0 || StageOf(k - 1) != stage;
        std::string path = kind.folder == app::Folder::kSite ? std::string() : inputs.names[kind.folder] + "/";
        runs.push_back(Run{&Opened(kind.folder), std::move(path), kind.mapped, kind.pages(inputs), stage, begins});
        Run& run = runs.back();
        if (global && run.set.inputs) run.seed = InputHash(global).Text(kind.name).value();
        if (!begins) {
            Run* first = &runs[runs.size() - 2];
            while (!first->beginsStage) --first;
            run.stepsBefore = runs[runs.size() - 2].stepsBefore + runs[runs.size() - 2].set.Steps();
            first->stageSteps += run.set.Steps();
        } else {
            run.stageSteps = run.set.Steps();
        }
    }

    digestsReady();
    WaitForLists();
    // Every page, in the order written. They are made on a second thread
    // while this one writes them, the lists and indexes as well as the
    // person pages: on two processors the writing, which waits on the
    // folders, is the longer half.
    std::vector<std::size_t> first;  // the first page of each run, counted over all
    std::size_t total = 0;
    for (const Run& r : runs) {
        first.push_back(total);
        total += r.set.count;
    }
    auto runOf = [&](std::size_t g) {
        return static_cast<std::size_t>(std::upper_bound(first.begin(), first.end(), g) - first.begin()) - 1;
    };
    // Each stage begins before its first page, or in its turn when it has
    // none.
    std::size_t begun = 0;
    auto beginUpTo = [&](std::size_t run) {
        for (; begun <= run && begun < runs.size(); ++begun)
            if (runs[begun].beginsStage) Begin(runs[begun].stage, runs[begun].stageSteps);
    };
    // A page as made: its content, and the inode of its file when the
    // second thread made it too (see help below).
    // A page made from what an earlier run made it from is not made again
    // (before: what that run wrote), unless its file changed since.
    struct MadePage {
        std::string name, content;
        Known known;
        std::optional<std::uint64_t> made;
        std::uint32_t before = kNoLine;
        void clear() {
            content.clear();
            made.reset();
            known = Known();
            before = kNoLine;
        }
        std::size_t size() const { return content.size(); }
    };
    auto make = [&](MadePage& out, std::size_t r, std::size_t k) {
        runs[r].set.make(out.content, k);
        out.known.digest = Digest(out.content);
    };
    // What each page is made from, and the pages an earlier run made from
    // the same and left as they are, worked out ahead for all of them (in
    // halves on two threads where there is room for a second one): those
    // are not made again.
    std::vector<std::uint64_t> inputsOf(total, 0);
    std::vector<std::uint32_t> keptBefore(total, kNoLine);
    auto decide = [&](std::size_t from, std::size_t to) {
        for (std::size_t g = from; g < to; ++g) {
            std::size_t r = runOf(g), k = g - first[r];
            if (!runs[r].seed) continue;
            inputsOf[g] = InputHash(runs[r].seed).Num(runs[r].set.inputs(k)).value();
            if (earlier_.empty()) continue;
            std::string name = runs[r].set.name(k);
            std::uint32_t before = MadeBefore(*runs[r].folder, name, inputsOf[g]);
            if (before != kNoLine && StillAsLeft(before)) keptBefore[g] = before;
        }
    };
    InHalves(total, 1024, decide);
    // What the pages are made from is not needed once that is decided.
    digests_.reset();
    // Room for the line of every page, and of the few files after them.
    // (Those kept are lines of earlier_ already.)
    const auto made = static_cast<std::size_t>(std::count(keptBefore.begin(), keptBefore.end(), kNoLine));
    listed_.reserve(listed_.size() + total + 256);
    written_.Reserve(written_.size() + made + 256);
    RenderAhead<MadePage>(
        total,
        [&](MadePage& out, std::size_t g) {
            std::size_t r = runOf(g), k = g - first[r];
            out.known.inputs = inputsOf[g];
            // One kept goes by the name it was left under, the same.
            if ((out.before = keptBefore[g]) != kNoLine) return;
            out.name = runs[r].set.name(k);
            make(out, r, k);
        },
        [&](std::size_t g, MadePage& made) {
            // An empty run has the same start as the next: the last of
            // them holds the page.
            std::size_t r = runOf(g), k = g - first[r];
            beginUpTo(r);
            const Run& run = runs[r];
            bool kept = made.before != kNoLine;
            if (kept) KeepPage(made.before);
            made.known.listed = journal_ != nullptr;
            if ((kept || Put(*run.folder, made.name, made.content, made.made, made.known)) && siteAddress_ &&
                run.mapped && (!run.set.published || run.set.published(k)))
                mapped_.push_back(run.path +
                                  (kept ? std::string(earlier_.NameView(earlier_[made.before])) : made.name));
            Advance(run.stage, run.stepsBefore + run.set.StepsDone(k));
        },
        [&](std::size_t from, const MadePage* made, std::size_t n) {
            // The pages made are in the page list before the first of them
            // is written: one write to it for many pages.
            if (!journal_) return;
            for (std::size_t i = 0; i < n; ++i) {
                // One kept is in the list already, as the earlier run left it.
                if (made[i].before != kNoLine) continue;
                std::size_t r = runOf(from + i);
                journal_->Add(WrittenFile{KeyOf(*runs[r].folder), made[i].name, made[i].known.digest,
                                          made[i].content.size(), 0, made[i].known.inputs, true});
            }
            try {
                journal_->Flush();
            } catch (const dos::DosError&) {
                // Told by the first page it stops being written.
            }
        },
        [&](std::size_t g, MadePage& made) {
            // Once listed, a new page's file may be made on the second
            // thread while this one writes the others (one kept is not
            // written).
            if (journal_ && made.before == kNoLine)
                made.made = runs[runOf(g)].folder->MadeAhead(made.name, made.content);
        });
    beginUpTo(runs.size());
}

bool SiteWriter::Put(PageFolder& folder, const std::string& name, std::string_view content,
                     std::optional<std::uint64_t> made, std::optional<Known> known) {
    WaitForLists();
    Wrote(folder, name);
    WrittenFile file{
        KeyOf(folder), name, known ? known->digest : Digest(content), content.size(), 0, known ? known->inputs : 0,
        true};
    if (journal_ && !(known && known->listed)) journal_->Add(file);
    try {
        if (folder.Write(name, content, made, &file.inode)) ++summary_.written;
        else ++summary_.unchanged;
        if (sink_) sink_->Files(summary_.written, summary_.unchanged);
        List(file);
        return true;
    } catch (const dos::DosError& e) {
        failed_.push_back(file);
        summary_.unwritten.push_back({folder.path() + "/" + folder.OnDisk(name), e.code()});
        return false;
    }
}

bool SiteWriter::UpdateHomePage(PageFolder& site, const SiteNames& names) {
    std::string name = site.OnDisk(app::kIndexPage);
    std::string path = site.path() + "/" + name;
    std::string page;
    mode_t mode = 0644;
    {
        // A symbolic link is never read into the published page, nor
        // written through: it is replaced by a page of the generator's own
        // block alone, and the user told.
        platform::FileDescriptor fd(openat(site.fd(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
        if (!fd.valid() && errno == ELOOP) {
            char target[PATH_MAX];
            ssize_t n = readlinkat(site.fd(), name.c_str(), target, sizeof target - 1);
            summary_.notes.push_back(
                "La page d'accueil C:\\SITE\\" + name + " était un lien" +
                (n > 0 ? " vers " + std::string(target, static_cast<std::size_t>(n)) : std::string()) +
                " : il n'a pas été suivi ; elle est remplacée par une page qui ne tient que les liens du site.");
        } else if (fd.valid()) {
            struct stat st;
            if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0)
                throw dos::DosError(dos::kPathFileAccessError, "UpdateHomePage");
            mode = st.st_mode & 07777;
            page = platform::ReadWholeFile(fd.get(), "UpdateHomePage");
        } else if (errno != ENOENT) {
            dos::ThrowErrno(errno, "UpdateHomePage");
        }
    }
    const std::string before = page;
    // What an earlier run added is replaced, not added again.
    std::size_t marker = page.find(app::kHomeMarker);
    if (marker != std::string::npos) {
        std::size_t lineStart = page.rfind('\n', marker);
        page.resize(lineStart == std::string::npos ? 0 : lineStart + 1);
    }
    if (!page.empty() && page.back() != '\n') page += "\r\n";
    std::size_t families = tree_.families.size(), people = tree_.people.size();
    page += app::kHomeMarker;
    page += "\r\n<P ALIGN=\"CENTER\">";
    const char* between = "";
    for (const PageKind& kind : PageKinds()) {
        if (!kind.homeLink) continue;
        page += between;
        page += "<A HREF=\"" + names[kind.folder] + "/" + app::kIndexPage + "\">" + kind.homeLink + "</A>";
        between = " - ";
    }
    page += "</P>\r\n";
    page += "<DIV ALIGN=\"CENTER\">" + SearchForm("", names, false) + "</DIV>\r\n";
    page += "<P ALIGN=\"CENTER\">" + std::to_string(people) + (people > 1 ? " individus" : " individu") + " et " +
            std::to_string(families) + (families > 1 ? " familles" : " famille") + "</P>\r\n";

    homeDigest_ = Digest(page);
    // The same page again: left as it is, with its date.
    if (page == before) return false;
    // Written beside it and renamed over it only when complete.
    platform::ReplaceFileAt(site.fd(), name, page, mode, true, "UpdateHomePage");
    return true;
}

void SiteWriter::Prepare() {
    OpenFolders();
    prepared_ = true;
}

void SiteWriter::ReadLists() {
    ReadEarlierLists();
    StartPageList();
    LookAtEarlierPages();
}

void SiteWriter::ReadListsAside() {
    if (listsRead_) return;
    listsRead_ = true;
    try {
        lists_ = std::async(std::launch::async, [this] { ReadLists(); });
    } catch (const std::system_error&) {
        ReadLists();
    }
}

void SiteWriter::WaitForLists() {
    if (!listsRead_) {
        listsRead_ = true;
        ReadLists();
    }
    if (lists_.valid()) lists_.get();
}

SiteSummary SiteWriter::Run() {
    if (!prepared_) Prepare();
    // What only reads the folders and the tree runs while the lists are
    // read (the folders' names, the pictures found, the renderers made);
    // the first file written, or the first page decided, waits for them.
    const SiteNames names = NamesOnDisk();
    // The pictures first: the person pages show those copied.
    CopyPictures();
    summary_.living = static_cast<std::size_t>(
        std::count_if(tree_.people.begin(), tree_.people.end(), [](const PublicPerson& p) { return p.living; }));
    pages_ = std::make_unique<const PageRenderer>(tree_, names);
    const PageRenderer& pages = *pages_;
    // The records' digests worked out on a second thread while the kinds
    // count their pages (the search index and the relationship finder's
    // files are made then), by this one when there is no room for it.
    digests_ = std::make_unique<PageDigests>(pages);
    PageDigests& digests = *digests_;
    std::future<void> computed;
    try {
        computed = std::async(std::launch::async, [&digests] { digests.Compute(); });
    } catch (const std::system_error&) {}
    WritePages(PageInputs{tree_, pages, names, digests}, [&] {
        if (computed.valid()) computed.get();
        else digests.Compute();
    });

    SiteRecord record;
    WriteStyleSheet(record);
    WriteBackground();
    bool homeLeft = WriteHomePage(names);
    WriteFrontDoor(pages, names);
    WriteSitemap(names, homeLeft);
    RemoveStalePages();
    WritePageList(record, pages.NamedSurnames(), homeLeft);

    summary_.people = tree_.people.size();
    summary_.families = tree_.families.size();
    summary_.surnames = pages.NamedSurnames();
    summary_.homePage = siteHost_ + "/" + Opened(app::Folder::kSite).OnDisk(app::kIndexPage);
    return std::move(summary_);
}

void SiteWriter::WriteStyleSheet(SiteRecord& record) {
    // Written when missing, and brought up to date when it is the one an
    // earlier run left; a sheet the user changed stays.
    PageFolder& site = Opened(app::Folder::kSite);
    std::string name = site.OnDisk(app::kStyleSheetFile);
    if (!site.Exists(app::kStyleSheetFile) ||
        (before_ && before_->sheet != 0 && DigestOfFile(site, name) == before_->sheet) ||
        WrittenBefore(site, name, false)) {
        Put(site, name, StyleSheet());
        record.sheet = Digest(StyleSheet());
    } else {
        Wrote(site, app::kStyleSheetFile);
        ++summary_.unchanged;
    }
}

void SiteWriter::WriteBackground() {
    // Written when missing, when an earlier run left it, or when it holds
    // the very image this run writes (a run may have left it unlisted),
    // and so listed again each run as the generator's (an image left as it
    // is is not written again); an image the user chose stays.
    PageFolder& site = Opened(app::Folder::kSite);
    const std::string name = site.OnDisk(app::kBackgroundImage);
    const std::string image = BackgroundImage();
    if (!site.Exists(app::kBackgroundImage) || WrittenBefore(site, name, false) ||
        DigestOfFile(site, name) == Digest(image)) {
        Put(site, name, image);
    } else {
        Wrote(site, app::kBackgroundImage);
        ++summary_.unchanged;
    }
}

bool SiteWriter::WriteHomePage(const SiteNames& names) {
    PageFolder& site = Opened(app::Folder::kSite);
    // Never a stale page, whatever a list says.
    Wrote(site, app::kIndexPage);
    try {
        if (UpdateHomePage(site, names)) ++summary_.written;
        else ++summary_.unchanged;
        return true;
    } catch (const dos::DosError& e) {
        // A home page that is a link or a folder, or that cannot be read,
        // is kept as it is; the pages stay written.
        summary_.unwritten.push_back({siteHost_ + "/" + site.OnDisk(app::kIndexPage), e.code()});
        return false;
    }
}

void SiteWriter::WriteFrontDoor(const PageRenderer& pages, const SiteNames& names) {
    // One the user made stays: only one that is missing, or that an earlier
    // run wrote and is still as written, is written. It says what the home
    // page says, as left.
    PageFolder& site = Opened(app::Folder::kSite);
    if (site.Exists(app::kServerIndexPage) && !WrittenBefore(site, names.frontDoor, true)) {
        Wrote(site, app::kServerIndexPage);
        return;
    }
    std::string door;
    pages.FrontDoor(door, ReadHomeDetails(FileOf(site, names.home).value_or(std::string())));
    if (Put(site, names.frontDoor, door) && siteAddress_) mapped_.push_back(names.frontDoor);
}

void SiteWriter::WriteSitemap(const SiteNames& names, bool homeLeft) {
    // When the site's address is known: the home page and the public pages
    // written.
    if (!siteAddress_) return;
    PageFolder& site = Opened(app::Folder::kSite);
    if (homeLeft) mapped_.insert(mapped_.begin(), names.home);
    // Each with the date it has on disk: the date of its last change.
    std::vector<MappedPage> pages;
    pages.reserve(mapped_.size());
    for (std::string& path : mapped_) {
        struct stat st;
        long long modified =
            fstatat(site.fd(), path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? static_cast<long long>(st.st_mtime) : 0;
        pages.push_back(MappedPage{std::move(path), modified});
    }
    for (const auto& [name, content] : SitemapFiles(*siteAddress_, pages)) Put(site, site.OnDisk(name), content);
    summary_.sitemapWritten = true;
}

std::uint64_t SiteWriter::WroteDigest(const PageFolder& folder, const std::string& name) const {
    return Digest(std::string(KeyOf(folder)) + "/" + text::UpperAscii(name));
}

void SiteWriter::Wrote(const PageFolder& folder, const std::string& name) {
    wrote_.push_back(WroteDigest(folder, name));
}

void SiteWriter::RemoveStalePages() {
    std::sort(wrote_.begin(), wrote_.end());
    // A person or a family gone from the tree, a surname no longer borne:
    // removed when it is still a regular file of a folder of the site, with
    // the bytes a run wrote in it, and this run did not write it.
    for (std::size_t i = 0, j; i < earlier_.size(); i = j) {
        for (j = i + 1; j < earlier_.size() && !SameFileBefore(earlier_, earlier_[i], earlier_[j]);) ++j;
        auto anyKnown = [&] {
            for (std::size_t e = i; e < j; ++e)
                if (earlier_[e].known) return true;
            return false;
        };
        const FileTable::Row& last = earlier_[j - 1];
        PageFolder* folder = FolderOf(last);
        const std::string name(earlier_.NameView(last));
        if (!folder || name.empty() || name.find('/') != std::string::npos || name[0] == '.') continue;
        if (std::find(kept_.begin() + static_cast<std::ptrdiff_t>(i), kept_.begin() + static_cast<std::ptrdiff_t>(j),
                      true) != kept_.begin() + static_cast<std::ptrdiff_t>(j))
            continue;
        if (std::binary_search(wrote_.begin(), wrote_.end(), WroteDigest(*folder, name)) || !folder->Exists(name))
            continue;
        std::string disk = folder->OnDisk(name);
        struct stat st;
        if (fstatat(folder->fd(), disk.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Left empty, by a run killed as it began to write it: removing it
        // loses nothing.
        bool begun = S_ISREG(st.st_mode) && st.st_size == 0 && anyKnown();
        if (!S_ISREG(st.st_mode)) {
            ++summary_.keptNotFile;
        } else if (!begun && !WrittenBefore(*folder, disk, false)) {
            ++(anyKnown() ? summary_.keptChanged : summary_.keptUnrecorded);
        } else if (unlinkat(folder->fd(), disk.c_str(), 0) == 0) {
            ++summary_.removed;
        } else {
            // Still the generator's: a later run tries again.
            for (std::size_t e = i; e < j; ++e)
                if (earlier_[e].known) List(earlier_.File(earlier_[e]));
        }
    }
    if (std::string line = KeptLine(summary_); !line.empty()) summary_.notes.push_back(line);
}

void SiteWriter::WritePageList(SiteRecord record, std::size_t surnames, bool homeLeft) {
    std::string list;
    // What the next run needs to see that nothing changed; only a run that
    // wrote everything it had to leaves it.
    if (!fingerprint_.empty() && homeLeft && summary_.unwritten.empty()) {
        record.fingerprint = fingerprint_;
        record.program = ThisProgramIfTold();
        record.people = tree_.people.size();
        record.families = tree_.families.size();
        record.surnames = surnames;
        record.missingPictures = summary_.missingPictures;
        record.living = summary_.living;
        record.home = homeDigest_;
        list += RecordLine(record) + "\n";
        for (const PictureSource& source : pictureSources_) list += PictureLine(source) + "\n";
    }
    // A file this run tried and could not write: what earlier runs wrote
    // in it stays listed.
    for (const WrittenFile& failed : failed_) {
        auto [from, to] = Earlier(failed.key, failed.name);
        for (std::size_t i = from; i < to; ++i)
            if (earlier_[i].known) earlier_.AppendLine(list, earlier_[i]);
    }
    // Then the lines of this run, made a piece at a time as they are
    // written, two pieces at once on two threads: the next one is held
    // while this one is written.
    auto line = [this](std::string& piece, std::uint32_t listed) {
        if (!(listed & kWritten)) earlier_.AppendLine(piece, earlier_[listed]);
        else written_.AppendLine(piece, written_[listed & ~kWritten]);
    };
    auto make = [&](std::string& piece, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) line(piece, listed_[i]);
    };
    constexpr std::size_t kPieceLines = 8192;  // below two pieces, a thread costs more than it saves
    std::size_t at = 0;
    std::string ahead;
    auto pieces = [&](std::string& piece) {
        if (!ahead.empty()) {
            piece.swap(ahead);
            return true;
        }
        if (!list.empty()) piece.swap(list);
        if (listed_.size() - at >= 2 * kPieceLines) {
            const std::size_t mid = at + kPieceLines, end = mid + kPieceLines;
            SideBySide([&] { make(ahead, mid, end); }, [&] { make(piece, at, mid); });
            at = end;
        } else {
            make(piece, at, listed_.size());
            at = listed_.size();
        }
        return !piece.empty();
    };
    try {
        journal_->Finish(pieces);
        // The older list in the site has been read: it goes.
        PageFolder& site = Opened(app::Folder::kSite);
        struct stat st;
        std::string old = site.OnDisk(app::kOldPageList);
        if (oldList_ && fstatat(site.fd(), old.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            unlinkat(site.fd(), old.c_str(), 0);
    } catch (const dos::DosError& e) {
        summary_.unwritten.push_back({journal_->path(), e.code()});
    }
}

SiteSummary GenerateSite(ProgressSink* sink, bool processEnds) {
    dos::Drive& drive = dos::CurrentDrive();
    // Both inputs are checked before anything is written.
    // Read, not mapped: a file cut short by someone else while it is read
    // is "Device I/O error", never a signal.
    std::string gedcom;
    const std::string& start = drive.root();
    try {
        platform::FileDescriptor fd = platform::OpenRegularFile(drive.Resolve(app::kGedcomFile), "ReadGedcom");
        gedcom = platform::ReadWholeFile(fd.get(), "ReadGedcom");
    } catch (const dos::DosError& e) {
        throw app::WithInputFileDetail(e, app::kGedcomFile, start);
    }
    std::string siteHost = drive.Resolve(app::DosName(app::Folder::kSite));
    if (!IsFolder(siteHost))
        throw dos::DosError(dos::kPathNotFound, "OpenSiteFolder",
                            "Dossier site introuvable dans le dossier " + start +
                                " : il est fait par tilberon (« Création du site »), qui lance ensuite tilbero1.");

    // The site's address, for its map.
    std::string why;
    std::optional<std::string> address = ReadSiteAddress(why);
    std::vector<std::string> notes;
    if (!why.empty())
        notes.push_back(std::string("Adresse du site ignorée (") + app::kSiteAddressFile + ") : " + why + " ; " +
                        app::kSitemapFile + " n'est pas écrit.");

    // Nothing changed since the last run: nothing to make again.
    const int year = ThisYear();
    std::optional<SiteRecord> earlier = EarlierRecord();
    std::string fingerprint =
        Fingerprint(gedcom, year, address.value_or(std::string()), earlier ? earlier->program : ProgramMark{});
    std::optional<SiteSummary> summary = UnchangedSite(fingerprint);
    if (summary) {
        summary->sitemapWritten = address.has_value();
        if (sink) sink->Files(summary->written, summary->unchanged);
    } else {
        if (sink) sink->Begin(Stage::kReading, gedcom.size());
        auto publishedHeld = std::make_unique<PublicTree>();
        PublicTree& published = *publishedHeld;
        auto writerHeld = std::make_unique<SiteWriter>(published, sink, fingerprint, address);
        SiteWriter& writer = *writerHeld;
        // The site's folders, long in a large site, read on a second thread
        // while this one reads the tree (by this one afterwards when there
        // is no room for it); the earlier lists once the tree is read.
        std::future<void> prepared;
        try {
            prepared = std::async(std::launch::async, [&writer] { writer.Prepare(); });
        } catch (const std::system_error&) {}
        // The file's bytes and the tree read are let go once the public
        // tree is made: the pages are made from it alone.
        published = ReadPublicTree(gedcom, year, sink ? ReadingProgress : nullptr, sink);
        try {
            if (prepared.valid()) prepared.get();
            writer.ReadListsAside();
            summary = writer.Run();
        } catch (const dos::DosError& e) {
            // The run ends as a failure: its notes go with it, before what
            // it says of its own.
            if (notes.empty()) throw;
            std::string detail;
            for (const std::string& note : notes) detail += (detail.empty() ? "" : "\n") + note;
            if (!e.detail().empty()) detail += "\n" + e.detail();
            throw dos::DosError(e.code(), e.operation(), detail);
        }
        if (processEnds) {
            // The tree and the pages' lists are let go with the process, all
            // at once, not freed piece by piece; still within reach, so that
            // a leak check finds nothing lost (the list itself is never
            // freed: freed at the exit, it would leave them out of reach).
            static auto* const kept = new std::vector<const void*>;
            kept->push_back(writerHeld.release());
            kept->push_back(publishedHeld.release());
        }
    }
    summary->siteAddressRefused = !why.empty();
    ListMissingPictures(*summary);
    // What was told before the run, then what the run tells.
    notes.insert(notes.end(), summary->notes.begin(), summary->notes.end());
    summary->notes = std::move(notes);
    return std::move(*summary);
}

}  // namespace pagegen
