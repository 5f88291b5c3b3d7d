// What a run of the generator leaves for the next one, in the page list
// beside GEDCOM.GED (never in the site, so never published): first the
// record of the run, the fingerprint of what the site was made from (the
// bytes of GEDCOM.GED, the year the living are counted from, and the
// generator itself), the counts the closing alert tells, and the digests of
// the home page and the style sheet as the run left them; then the picture
// files read; then every file the generator wrote, with what it wrote. A
// re-run whose fingerprint is the same, and whose home page and files are
// all still there as they were left, has nothing to rewrite.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host_file.h"

namespace pagegen {

// The generator's own file: what tells it apart without reading it (a
// digest of its device, inode, size and times of change and of making:
// rewritten or made again, the file has others), and the digest of its
// bytes. file is 0 when it could not be told.
struct ProgramMark {
    std::uint64_t file = 0, digest = 0;
};

struct SiteRecord {
    std::string fingerprint;
    std::size_t people = 0, families = 0, surnames = 0, missingPictures = 0;
    std::size_t living = 0;   // of people, held back as living
    std::uint64_t home = 0;   // digest of index.htm as left
    std::uint64_t sheet = 0;  // digest of the style sheet as left (0: none written)
    ProgramMark program;      // of the generator that made the fingerprint (file 0: none told)
};

// A picture file as a run read it: the path the tree's name led to, and
// where it really was, every link followed, both in the start folder (so
// that the drive may be moved); and what tells that its content changed
// without reading it.
// Listed after the record, one line each, so that a re-run sees whether the
// pictures are as they were.
struct PictureSource {
    std::string resolved, real;
    std::uint64_t device = 0, inode = 0, size = 0, modified = 0, changed = 0;  // times in ns
};

// The source of a file open as fd, from the host paths on drive C: that
// led to it.
PictureSource SourceOf(int fd, const std::string& resolved, const std::string& real);
// Whether the tree's name still leads to that same file on drive C:,
// unchanged.
bool StillTheSame(const PictureSource& source);

// The source's line in the page list, and a source read back from one.
std::string PictureLine(const PictureSource& source);
std::optional<PictureSource> ParsePictureLine(std::string_view line);

// A 64-bit digest of bytes (not for secrets: it tells changes apart).
std::uint64_t Digest(std::string_view bytes);
// Its first step: the bytes mixed into h eight at a time; the last ones,
// fewer than eight, are returned as a number for the caller to mix in.
std::uint64_t MixWords(std::uint64_t& h, std::string_view bytes);

// The fingerprint of a run on gedcom in year, for the site at siteAddress
// (hexadecimal). known: the mark an earlier run recorded (see ThisProgram).
std::string Fingerprint(std::string_view gedcom, int year, std::string_view siteAddress = {},
                        const ProgramMark& known = {});

// The mark of the file open as fd at the time now (seconds since 1970):
// its digest that of known when known is the mark of that very file, else
// the digest of its bytes read (0 when they cannot be). Its file is 0 (not
// told) when the file changed within a minute of now.
ProgramMark MarkOfFile(int fd, const ProgramMark& known, std::int64_t now);

// This program's mark, worked out once a process: the digest of its bytes
// read, unless known is the mark of this very file (the same device,
// inode, size and times), whose digest it then takes without reading it.
// A later call gives the first one's mark, whatever its known.
ProgramMark ThisProgram(const ProgramMark& known = {});
// The mark ThisProgram gave, when it has been called in this process (the
// fingerprint has been made); a mark with file 0 otherwise.
ProgramMark ThisProgramIfTold();

// The record's line ("#" first, so that no folder's line is taken for it),
// without its line end; and the record read back from such a line.
std::string RecordLine(const SiteRecord& record);
std::optional<SiteRecord> ParseRecordLine(std::string_view line);

// The part of a fingerprint that is not the tree: the generator, the year
// and the site's address.
std::uint64_t RunDigest(std::string_view fingerprint);

// A file the generator wrote: the key of its folder ("" for the site
// folder, "INDIV" ...), its name as written, and what it wrote there; for
// a page, the digest of what it was made from (pagegen/page_inputs.h; 0
// for none). An older list names its files only (known false), or gives
// no inputs.
struct WrittenFile {
    std::string key, name;
    std::uint64_t digest = 0, size = 0, inode = 0, inputs = 0;
    bool known = false;
};

// The file's line in the list ("KEY/NAME digest size inode [inputs]"), and
// a file read back from one (an older list's "KEY/NAME" as well).
std::string FileLine(const WrittenFile& file);
std::optional<WrittenFile> ParseFileLine(std::string_view line);

// Files of page lists, a few bytes each (the list of a large site names
// hundreds of thousands): each folder key once, the names in one text,
// each followed by a 0 byte, and what was written in a row of numbers. The
// keys of app::kSiteFolders come first, in its order, so that a folder's
// key is its place there.
class FileTable {
public:
    struct Row {
        std::uint64_t digest = 0, size = 0, inode = 0, inputs = 0;
        std::uint32_t name = 0;  // in the names' text
        std::uint16_t nameSize = 0;
        std::uint8_t key = 0;  // of keys()
        bool known = false;
    };
    FileTable();
    // False when the file cannot be held (its name longer than any path,
    // more folder keys than a byte counts, more names than the text holds):
    // it is then left out, which keeps the file it names.
    bool Add(const WrittenFile& file);
    // The same, for the key of folder (its place in app::kSiteFolders).
    bool Add(std::size_t folder, std::string_view name, std::uint64_t digest, std::uint64_t size, std::uint64_t inode,
             std::uint64_t inputs);
    // The file of a line as FileLine writes most (nothing escaped, what
    // was written given, each number of sixteen digits), read and added as
    // ParseFileLine then Add would, without a WrittenFile made; false when
    // the line is not of that form (it is then for ParseFileLine), true
    // when it is, even when the file could not be held.
    bool AddPlainLine(std::string_view line);
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const Row& operator[](std::size_t i) const { return rows_[i]; }
    std::string_view Key(const Row& row) const { return keys_[row.key]; }
    // Ends with a 0 byte.
    const char* Name(const Row& row) const { return names_.data() + row.name; }
    std::string_view NameView(const Row& row) const { return std::string_view(Name(row), row.nameSize); }
    WrittenFile File(const Row& row) const;
    // The file's line (FileLine), with its line end.
    void AppendLine(std::string& out, const Row& row) const;
    // The rows in order of compare, those equal in the order they were
    // added (sorted in place, beside them only a number and a place for
    // each). compare(table, a, b): below 0 when a comes first, 0 when
    // neither does; prefix(table, row): a number in that order (a's below
    // b's when a comes first, a's the same or below when a comes first),
    // which rows are sorted by before compare is asked.
    template <typename Compare, typename Prefix>
    void Sort(const Compare& compare, const Prefix& prefix) {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> order(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i)
            order[i] = {prefix(*this, rows_[i]), static_cast<std::uint32_t>(i)};
        // The rows' names stand in their text in the order the rows were
        // added.
        std::sort(order.begin(), order.end(), [&](const auto& x, const auto& y) {
            if (x.first != y.first) return x.first < y.first;
            const Row &a = rows_[x.second], &b = rows_[y.second];
            int c = compare(*this, a, b);
            return c < 0 || (c == 0 && a.name < b.name);
        });
        // Each row moved to its place, one cycle of places at a time.
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (order[i].second == i) continue;
            const Row held = rows_[i];
            for (std::size_t at = i;;) {
                std::size_t from = order[at].second;
                order[at].second = static_cast<std::uint32_t>(at);
                if (from == i) {
                    rows_[at] = held;
                    break;
                }
                rows_[at] = rows_[from];
                at = from;
            }
        }
    }
    const std::vector<std::string>& keys() const { return keys_; }
    void Reserve(std::size_t rows) { rows_.reserve(rows); }
    // Once all are added: the names' text no larger than it needs.
    void Shrink() { names_.shrink_to_fit(); }

private:
    // The place of key in keys_, added when new; false when there is no
    // room for it.
    bool KeyPlace(std::string_view key, std::size_t& place);
    std::vector<std::string> keys_;
    std::vector<Row> rows_;
    std::string names_;
    std::size_t lastKey_ = 0;  // the key found last: a list names a folder's files together
};

// A page list read back: the record (when the run that left it wrote
// everything), the pictures it read, and the files, in order. A name may
// stand more than once: a run appends each file it writes to the list of
// the runs before it.
struct PageList {
    std::optional<SiteRecord> record;
    std::vector<PictureSource> pictures;
    std::vector<WrittenFile> files;
};
// file: given, each file goes to it instead of the list, until it answers
// false.
PageList ParsePageList(std::string_view text, const std::function<bool(const WrittenFile&)>& file = nullptr);

// A page list read a piece at a time, never whole in memory: each piece
// given to Feed as it comes (a line may be cut between two), then End.
// The files go to file, as with ParsePageList, the record and the pictures
// to list.
class PageListReader {
public:
    explicit PageListReader(std::function<bool(const WrittenFile&)> file) : file_(std::move(file)) {}
    // The files added to table instead (those it cannot hold left out).
    explicit PageListReader(FileTable& table) : table_(&table) {}
    // False once file has answered false: the rest is not read.
    bool Feed(std::string_view piece);
    PageList End();

private:
    bool Lines(std::string_view text);
    std::function<bool(const WrittenFile&)> file_;
    FileTable* table_ = nullptr;
    PageList list_;
    std::string cut_;  // the start of a line the last piece cut
    bool first_ = true, stopped_ = false;
};
// The page list of the file open as fd, read with a reader; lines, given,
// is told first how many lines it has at most (so that room for them is
// made once).
PageList ReadPageListFile(int fd, const std::function<bool(const WrittenFile&)>& file,
                          const std::function<void(std::size_t)>& lines = nullptr);
// The same with a reader of one's own.
PageList ReadPageListFile(int fd, PageListReader& reader, const std::function<void(std::size_t)>& lines = nullptr);

// The page list's file as a run read it: what tells that it is still that
// very file, as read (its device, inode and size), how long its record's
// line is with its line end (0 when it has none), and whether its last
// line ends.
struct ListAsRead {
    std::uint64_t device = 0, inode = 0, size = 0, recordLine = 0;
    bool lineEnded = true;
};
// That of the list open as fd, just read whole; nothing when it cannot be
// told.
std::optional<ListAsRead> ListOfFile(int fd);

// The page list of a run as it goes: before the run writes anything in the
// site, it holds the files of every earlier run and no record (a run killed
// from then on is never taken for a finished one); each file is added
// before it is made, and the additions are written out (Flush) before a
// file is made, so that a killed run leaves a list naming every file it may
// have written. Finish puts the list of the finished run in its place.
// About how many bytes of a page list are written at a time.
inline constexpr std::size_t kListPiece = 1 << 20;

class PageJournal {
public:
    // hostPath: the list's file. read: given when the earlier files are
    // all those of that file, as it was read: when it is still so (and a
    // regular file of one name, which the owner may write), it is
    // continued in place, its record's line blanked (its lines left as
    // they are); otherwise it is replaced by a list of the earlier files.
    // Throws dos::DosError.
    PageJournal(std::string hostPath, const FileTable& earlier, const std::optional<ListAsRead>& read = std::nullopt);
    void Add(const WrittenFile& file);
    // Throws dos::DosError.
    void Flush();
    // The list of the finished run, given piece by piece as
    // platform::ReplaceFileAt takes it. Throws dos::DosError.
    void Finish(const std::function<bool(std::string&)>& next);
    const std::string& path() const { return path_; }

private:
    // The list as read continued, when it can be; false, nothing changed.
    bool Continue(const ListAsRead& read);
    std::string path_;
    platform::FileDescriptor fd_;
    std::string pending_;
};

}  // namespace pagegen
