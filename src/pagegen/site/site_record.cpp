#include "pagegen/site/site_record.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "app/site_layout.h"
#include "pagegen/two_threads.h"
#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"

namespace pagegen {

namespace {

constexpr const char kTag[] = "#empreinte";
constexpr const char kPictureTag[] = "#image";
constexpr const char kOperation[] = "WritePageList";

void AppendHex(std::string& out, std::uint64_t v) {
    char buf[16];
    for (int i = 15; i >= 0; --i, v >>= 4) buf[i] = "0123456789abcdef"[v & 15];
    out.append(buf, 16);
}

std::string Hex(std::uint64_t v) {
    std::string out;
    AppendHex(out, v);
    return out;
}

bool ReadNumber(std::string_view& rest, std::uint64_t& out, int base) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), out, base);
    if (ec != std::errc() || end == rest.data()) return false;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    return true;
}

// What a word of a line escapes.
constexpr const char kEscaped[] = "% \n\r";

// A path as one word of a line: "%", blanks and line ends escaped.
std::string Word(const std::string& path) {
    if (path.find_first_of(kEscaped) == std::string::npos) return path;
    std::string out;
    for (char c : path) {
        if (c == '%' || c == ' ' || c == '\n' || c == '\r') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

bool ReadWord(std::string_view& rest, std::string& out) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::size_t end = rest.find(' ');
    std::string_view word = rest.substr(0, end);
    rest.remove_prefix(word.size());
    if (word.empty()) return false;
    out.clear();
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            out += word[i];
            continue;
        }
        unsigned value = 0;
        if (i + 2 >= word.size()) return false;
        auto [p, ec] = std::from_chars(word.data() + i + 1, word.data() + i + 3, value, 16);
        if (ec != std::errc() || p != word.data() + i + 3) return false;
        out += static_cast<char>(value);
        i += 2;
    }
    return true;
}

// A host path in folder, without the folder; empty when it is not in it.
std::string Within(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return std::string();
    if (folder.back() == '/') return path.substr(folder.size());
    if (path.size() <= folder.size() + 1 || path[folder.size()] != '/') return std::string();
    return path.substr(folder.size() + 1);
}

std::string InFolder(const std::string& folder, const std::string& relative) {
    return folder.back() == '/' ? folder + relative : folder + "/" + relative;
}

std::uint64_t Nanoseconds(const struct timespec& t) {
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(t.tv_nsec);
}

PictureSource FromStat(const struct stat& st, const std::string& resolved, const std::string& real) {
    PictureSource s;
    s.resolved = resolved;
    s.real = real;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.modified = Nanoseconds(st.st_mtim);
    s.changed = Nanoseconds(st.st_ctim);
    return s;
}

}  // namespace

PictureSource SourceOf(int fd, const std::string& resolved, const std::string& real) {
    const dos::Drive& drive = dos::CurrentDrive();
    struct stat st;
    if (fstat(fd, &st) != 0) st = {};
    return FromStat(st, Within(resolved, drive.root()), Within(real, drive.realRoot()));
}

bool StillTheSame(const PictureSource& source) {
    const std::string& root = dos::CurrentDrive().root();
    const std::string& realRoot = dos::CurrentDrive().realRoot();
    if (source.resolved.empty() || source.real.empty()) return false;
    std::string real = platform::RealPath(InFolder(root, source.resolved));
    if (real != InFolder(realRoot, source.real)) return false;
    struct stat st;
    if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    PictureSource now = FromStat(st, source.resolved, source.real);
    return now.device == source.device && now.inode == source.inode && now.size == source.size &&
           now.modified == source.modified && now.changed == source.changed;
}

std::string PictureLine(const PictureSource& s) {
    return std::string(kPictureTag) + " " + Hex(s.device) + " " + Hex(s.inode) + " " + Hex(s.size) + " " +
           Hex(s.modified) + " " + Hex(s.changed) + " " + Word(s.resolved) + " " + Word(s.real);
}

std::optional<PictureSource> ParsePictureLine(std::string_view line) {
    std::string_view tag(kPictureTag);
    if (line.substr(0, tag.size()) != tag || line.size() == tag.size() || line[tag.size()] != ' ') return std::nullopt;
    std::string_view rest = line.substr(tag.size());
    PictureSource s;
    if (!ReadNumber(rest, s.device, 16) || !ReadNumber(rest, s.inode, 16) || !ReadNumber(rest, s.size, 16) ||
        !ReadNumber(rest, s.modified, 16) || !ReadNumber(rest, s.changed, 16) || !ReadWord(rest, s.resolved) ||
        !ReadWord(rest, s.real))
        return std::nullopt;
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (!rest.empty()) return std::nullopt;
    return s;
}

std::uint64_t MixWords(std::uint64_t& h, std::string_view bytes) {
    // Eight bytes a step, each mixed in by a multiply and a shift.
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    std::uint64_t tail = 0;
    if (i < bytes.size()) std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
    return tail;
}

std::uint64_t Digest(std::string_view bytes) {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = 0x243F6A8885A308D3ull ^ bytes.size();
    std::uint64_t tail = MixWords(h, bytes);
    h = (h ^ tail) * kMul;
    h ^= h >> 32;
    h *= kMul;
    h ^= h >> 29;
    return h;
}

namespace {

// The tree's bytes digested in two halves side by side (the first a whole
// number of words), then the two digests.
std::uint64_t TreeDigest(std::string_view bytes) {
    std::uint64_t halves[2] = {0, 0};
    std::size_t middle = bytes.size() / 16 * 8;
    SideBySide([&] { halves[0] = Digest(bytes.substr(0, middle)); }, [&] { halves[1] = Digest(bytes.substr(middle)); });
    return Digest(std::string_view(reinterpret_cast<const char*>(halves), sizeof halves));
}

std::once_flag programOnce;
ProgramMark program;
std::atomic<bool> programTold{false};

// What tells the file open as fd apart from any other, and from itself
// rewritten: 0 when it cannot be told, or when the file changed less than
// a minute before now (a file system that keeps times to the second, or
// two, would give a file rewritten within that time the same ones).
std::uint64_t FileMark(int fd, std::int64_t now) {
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_INO) ||
        !(sx.stx_mask & STATX_CTIME) || sx.stx_ctime.tv_sec > now - 60)
        return 0;
    std::uint64_t fields[] = {sx.stx_dev_major,
                              sx.stx_dev_minor,
                              sx.stx_ino,
                              sx.stx_size,
                              static_cast<std::uint64_t>(sx.stx_mtime.tv_sec),
                              sx.stx_mtime.tv_nsec,
                              static_cast<std::uint64_t>(sx.stx_ctime.tv_sec),
                              sx.stx_ctime.tv_nsec,
                              (sx.stx_mask & STATX_BTIME) ? static_cast<std::uint64_t>(sx.stx_btime.tv_sec) : 0,
                              (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_nsec : 0};
    std::uint64_t mark = Digest(std::string_view(reinterpret_cast<const char*>(fields), sizeof fields));
    return mark ? mark : 1;
}

}  // namespace

ProgramMark MarkOfFile(int fd, const ProgramMark& known, std::int64_t now) {
    std::uint64_t file = FileMark(fd, now);
    if (file && known.file == file) return known;
    try {
        return ProgramMark{file, Digest(platform::ReadWholeFile(fd, "ReadProgram"))};
    } catch (...) {
        return {};
    }
}

ProgramMark ThisProgram(const ProgramMark& known) {
    std::call_once(programOnce, [&known] {
        // A new build of the program makes every page again.
        platform::FileDescriptor fd(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
        if (fd.valid()) program = MarkOfFile(fd.get(), known, std::time(nullptr));
        programTold.store(true);
    });
    return program;
}

ProgramMark ThisProgramIfTold() { return programTold.load() ? program : ProgramMark{}; }

std::string Fingerprint(std::string_view gedcom, int year, std::string_view siteAddress, const ProgramMark& known) {
    // The program's bytes (when they are read) and the tree's digested
    // side by side, the tree's in two halves.
    std::uint64_t self = 0, tree = 0;
    SideBySide([&self, &known] { self = ThisProgram(known).digest; }, [&tree, gedcom] { tree = TreeDigest(gedcom); });
    std::uint64_t own = self ^ (static_cast<std::uint64_t>(year) * 0x100000001B3ull);
    // Without an address, what it always was.
    if (!siteAddress.empty()) own ^= Digest(siteAddress) * 31;
    return Hex(tree) + Hex(own);
}

std::uint64_t RunDigest(std::string_view fingerprint) {
    return Digest(fingerprint.substr(std::min<std::size_t>(16, fingerprint.size())));
}

std::string RecordLine(const SiteRecord& r) {
    return std::string(kTag) + " " + r.fingerprint + " " + std::to_string(r.people) + " " + std::to_string(r.families) +
           " " + std::to_string(r.surnames) + " " + std::to_string(r.missingPictures) + " " + Hex(r.home) + " " +
           Hex(r.sheet) + " " + std::to_string(r.living) +
           (r.program.file ? " " + Hex(r.program.file) + " " + Hex(r.program.digest) : std::string());
}

std::optional<SiteRecord> ParseRecordLine(std::string_view line) {
    if (line.substr(0, sizeof kTag - 1) != kTag) return std::nullopt;
    std::string_view rest = line.substr(sizeof kTag - 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::size_t blank = rest.find(' ');
    if (blank == 0 || blank == std::string_view::npos) return std::nullopt;
    SiteRecord r;
    r.fingerprint = std::string(rest.substr(0, blank));
    rest.remove_prefix(blank);
    std::uint64_t people, families, surnames, missing, living;
    if (!ReadNumber(rest, people, 10) || !ReadNumber(rest, families, 10) || !ReadNumber(rest, surnames, 10) ||
        !ReadNumber(rest, missing, 10) || !ReadNumber(rest, r.home, 16) || !ReadNumber(rest, r.sheet, 16) ||
        !ReadNumber(rest, living, 10))
        return std::nullopt;
    // The program's mark, which an older list does not give.
    std::uint64_t file = 0, digest = 0;
    if (ReadNumber(rest, file, 16) && ReadNumber(rest, digest, 16)) r.program = ProgramMark{file, digest};
    r.living = living;
    r.people = people;
    r.families = families;
    r.surnames = surnames;
    r.missingPictures = missing;
    return r;
}

namespace {

// What a file's line says was written, after its name.
void AppendWritten(std::string& line, std::uint64_t digest, std::uint64_t size, std::uint64_t inode,
                   std::uint64_t inputs) {
    for (std::uint64_t v : {digest, size, inode}) {
        line += ' ';
        AppendHex(line, v);
    }
    if (inputs) {
        line += ' ';
        AppendHex(line, inputs);
    }
}

}  // namespace

std::string FileLine(const WrittenFile& f) {
    std::string line = Word(f.key + "/" + f.name);
    if (!f.known) return line;
    line.reserve(line.size() + 4 * 17);
    AppendWritten(line, f.digest, f.size, f.inode, f.inputs);
    return line;
}

std::optional<WrittenFile> ParseFileLine(std::string_view line) {
    if (line.starts_with("#")) return std::nullopt;
    std::string path;
    if (!ReadWord(line, path)) return std::nullopt;
    std::size_t slash = path.find('/');
    if (slash == std::string::npos) return std::nullopt;
    WrittenFile f;
    f.key = path.substr(0, slash);
    f.name = path.substr(slash + 1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (!line.empty()) {
        if (!ReadNumber(line, f.digest, 16) || !ReadNumber(line, f.size, 16) || !ReadNumber(line, f.inode, 16))
            return std::nullopt;
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (!line.empty() && !ReadNumber(line, f.inputs, 16)) return std::nullopt;
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (!line.empty()) return std::nullopt;
        f.known = true;
    }
    return f;
}

PageList ParsePageList(std::string_view text, const std::function<bool(const WrittenFile&)>& file) {
    std::vector<WrittenFile> files;
    // Room for a file a line, made once: a large site's list is long, and
    // grown as it is read it would take up to twice that.
    if (!file) files.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    PageListReader reader(file ? file : [&files](const WrittenFile& f) {
        files.push_back(f);
        return true;
    });
    reader.Feed(text);
    PageList list = reader.End();
    list.files = std::move(files);
    return list;
}

bool PageListReader::Lines(std::string_view text) {
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first_) {
            first_ = false;
            if ((list_.record = ParseRecordLine(line))) continue;
        }
        if (std::optional<PictureSource> picture = ParsePictureLine(line)) {
            list_.pictures.push_back(std::move(*picture));
        } else if (table_) {
            if (!table_->AddPlainLine(line))
                if (std::optional<WrittenFile> f = ParseFileLine(line)) table_->Add(*f);
        } else if (std::optional<WrittenFile> f = ParseFileLine(line); f && !file_(*f)) {
            return false;
        }
    }
    return true;
}

bool PageListReader::Feed(std::string_view piece) {
    if (stopped_) return false;
    // Whole lines only: the last one, unless the piece ends it, waits for
    // the next piece.
    std::size_t end = piece.rfind('\n');
    if (end == std::string_view::npos) {
        cut_ += piece;
        return true;
    }
    if (!cut_.empty()) {
        cut_ += piece.substr(0, end + 1);
        stopped_ = !Lines(cut_);
        cut_.clear();
    } else {
        stopped_ = !Lines(piece.substr(0, end + 1));
    }
    if (!stopped_) cut_.assign(piece.substr(end + 1));
    return !stopped_;
}

PageList PageListReader::End() {
    if (!stopped_ && !cut_.empty()) Lines(cut_);
    cut_.clear();
    return std::move(list_);
}

PageList ReadPageListFile(int fd, const std::function<bool(const WrittenFile&)>& file,
                          const std::function<void(std::size_t)>& lines) {
    PageListReader reader(file);
    return ReadPageListFile(fd, reader, lines);
}

PageList ReadPageListFile(int fd, PageListReader& reader, const std::function<void(std::size_t)>& lines) {
    std::string piece(kListPiece, '\0');
    if (lines) {
        // Read twice, the second time from the system's cache.
        std::size_t count = 1;
        for (off_t at = 0;;) {
            ssize_t n = pread(fd, piece.data(), piece.size(), at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) dos::ThrowErrno(errno, "ReadPageList");
            if (n == 0) break;
            // Line by line: the line ends are found many bytes at a time.
            const char* end = piece.data() + n;
            for (const char* at = piece.data();
                 (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))); ++at)
                ++count;
            at += n;
        }
        lines(count);
    }
    for (;;) {
        ssize_t n = read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) dos::ThrowErrno(errno, "ReadPageList");
        if (n == 0 || !reader.Feed(std::string_view(piece.data(), static_cast<std::size_t>(n)))) break;
    }
    return reader.End();
}

FileTable::FileTable() {
    for (const app::SiteFolder& f : app::kSiteFolders) keys_.emplace_back(f.key);
}

bool FileTable::KeyPlace(std::string_view key, std::size_t& place) {
    if (lastKey_ < keys_.size() && keys_[lastKey_] == key) {
        place = lastKey_;
        return true;
    }
    place = 0;
    while (place < keys_.size() && keys_[place] != key) ++place;
    if (place == keys_.size()) {
        if (place > UINT8_MAX) return false;
        keys_.emplace_back(key);
    }
    lastKey_ = place;
    return true;
}

bool FileTable::Add(const WrittenFile& file) {
    std::size_t key = 0;
    if (!KeyPlace(file.key, key) || !Add(key, file.name, file.digest, file.size, file.inode, file.inputs)) return false;
    rows_.back().known = file.known;
    return true;
}

namespace {

// The value of each byte as a hexadecimal digit, in either case; 16 for a
// byte that is none.
constexpr std::array<std::uint8_t, 256> kDigitValues = [] {
    std::array<std::uint8_t, 256> values{};
    for (std::size_t c = 0; c < values.size(); ++c)
        values[c] = c >= '0' && c <= '9'   ? static_cast<std::uint8_t>(c - '0')
                    : c >= 'a' && c <= 'f' ? static_cast<std::uint8_t>(c - 'a' + 10)
                    : c >= 'A' && c <= 'F' ? static_cast<std::uint8_t>(c - 'A' + 10)
                                           : 16;
    return values;
}();

// Sixteen hexadecimal digits (without a branch a digit: they are random).
bool ReadHex16(const char* digits, std::uint64_t& out) {
    std::uint64_t v = 0;
    unsigned seen = 0;
    for (int i = 0; i < 16; ++i) {
        const unsigned d = kDigitValues[static_cast<unsigned char>(digits[i])];
        seen |= d;
        v = v << 4 | (d & 15);
    }
    out = v;
    return (seen & 16) == 0;
}

}  // namespace

bool FileTable::AddPlainLine(std::string_view line) {
    // "KEY/NAME", then three or four numbers, each a blank and sixteen
    // digits.
    constexpr std::size_t kNumber = 17;
    const std::size_t blank = line.find(' ');
    if (blank == 0 || blank == std::string_view::npos || line[0] == '#') return false;
    const std::string_view path = line.substr(0, blank), numbers = line.substr(blank);
    const std::size_t count = numbers.size() / kNumber;
    if (numbers.size() % kNumber != 0 || count < 3 || count > 4) return false;
    std::uint64_t v[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < count; ++i)
        if (numbers[i * kNumber] != ' ' || !ReadHex16(numbers.data() + i * kNumber + 1, v[i])) return false;
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos || path.find('%') != std::string_view::npos) return false;
    std::size_t key = 0;
    if (KeyPlace(path.substr(0, slash), key) && Add(key, path.substr(slash + 1), v[0], v[1], v[2], v[3]))
        rows_.back().known = true;
    return true;
}

bool FileTable::Add(std::size_t folder, std::string_view name, std::uint64_t digest, std::uint64_t size,
                    std::uint64_t inode, std::uint64_t inputs) {
    if (folder >= keys_.size() || name.size() > 4096 || names_.size() + name.size() >= UINT32_MAX) return false;
    Row row{digest,
            size,
            inode,
            inputs,
            static_cast<std::uint32_t>(names_.size()),
            static_cast<std::uint16_t>(name.size()),
            static_cast<std::uint8_t>(folder),
            true};
    names_ += name;
    names_ += '\0';
    rows_.push_back(row);
    return true;
}

WrittenFile FileTable::File(const Row& row) const {
    return WrittenFile{
        std::string(Key(row)), std::string(NameView(row)), row.digest, row.size, row.inode, row.inputs, row.known};
}

namespace {

// A file's line as FileLine gives it, with its line end, made in place:
// lists are long.
void AppendFileLine(std::string& out, std::string_view key, std::string_view name, bool known, std::uint64_t digest,
                    std::uint64_t size, std::uint64_t inode, std::uint64_t inputs) {
    if (key.find_first_of(kEscaped) != std::string_view::npos ||
        name.find_first_of(kEscaped) != std::string_view::npos) {
        out += Word(std::string(key) + "/" + std::string(name));
    } else {
        out.append(key).append(1, '/').append(name);
    }
    if (known) AppendWritten(out, digest, size, inode, inputs);
    out += '\n';
}

}  // namespace

void FileTable::AppendLine(std::string& out, const Row& row) const {
    AppendFileLine(out, Key(row), NameView(row), row.known, row.digest, row.size, row.inode, row.inputs);
}

std::optional<ListAsRead> ListOfFile(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    ListAsRead read{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::uint64_t>(st.st_size), 0, true};
    if (st.st_size == 0) return read;
    // The record is on the first line, which is short.
    char head[4096];
    ssize_t n;
    do n = pread(fd, head, sizeof head, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return std::nullopt;
    std::string_view text(head, static_cast<std::size_t>(n));
    std::size_t end = text.find('\n');
    if (end != std::string_view::npos) {
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (ParseRecordLine(line)) read.recordLine = end + 1;
    }
    char last = '\n';
    do n = pread(fd, &last, 1, st.st_size - 1);
    while (n < 0 && errno == EINTR);
    if (n != 1) return std::nullopt;
    read.lineEnded = last == '\n';
    return read;
}

bool PageJournal::Continue(const ListAsRead& read) {
    platform::FileDescriptor fd(::open(path_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        !(st.st_mode & S_IWUSR) || static_cast<std::uint64_t>(st.st_dev) != read.device ||
        static_cast<std::uint64_t>(st.st_ino) != read.inode || static_cast<std::uint64_t>(st.st_size) != read.size)
        return false;
    // The record's line made a line that names nothing, of its length: the
    // list is the same length, so no later byte moves.
    if (read.recordLine >= 2) {
        std::string blank(read.recordLine - 1, ' ');
        blank[0] = '#';
        blank += '\n';
        ssize_t n;
        do n = pwrite(fd.get(), blank.data(), blank.size(), 0);
        while (n < 0 && errno == EINTR);
        if (n != static_cast<ssize_t>(blank.size())) return false;
    }
    // Then what the run adds, after the last line ended.
    int flags = fcntl(fd.get(), F_GETFL);
    if (flags < 0 || fcntl(fd.get(), F_SETFL, flags | O_APPEND) != 0) dos::ThrowErrno(errno, kOperation);
    if (!read.lineEnded) pending_ = "\n";
    fd_ = std::move(fd);
    return true;
}

PageJournal::PageJournal(std::string hostPath, const FileTable& earlier, const std::optional<ListAsRead>& read)
    : path_(std::move(hostPath)) {
    // The list as read, when it is still so: it holds every earlier file
    // already, and is made the journal by its record's line blanked alone
    // (written over in place, the same length: no rename, no copy of a long
    // list).
    if (read && Continue(*read)) return;
    // Otherwise in place before the site changes: the record it replaces is
    // gone only once the earlier files are all named again. Not forced to
    // the disk (a killed run still leaves it whole; forcing it would force
    // the whole site written so far with it on many file systems). Written
    // a piece at a time, the list of a large site being long.
    std::size_t next = 0;
    auto pieces = [&](std::string& piece) {
        for (; next < earlier.size() && piece.size() < kListPiece; ++next) earlier.AppendLine(piece, earlier[next]);
        return !piece.empty();
    };
    platform::ReplaceFileAt(AT_FDCWD, path_, pieces, platform::NewFileMode(), false, kOperation);
    fd_.Reset(::open(path_.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!fd_.valid()) dos::ThrowErrno(errno, kOperation);
}

void PageJournal::Add(const WrittenFile& file) {
    AppendFileLine(pending_, file.key, file.name, file.known, file.digest, file.size, file.inode, file.inputs);
}

void PageJournal::Flush() {
    if (pending_.empty()) return;
    if (int err = platform::WriteAll(fd_.get(), pending_.data(), pending_.size())) dos::ThrowErrno(err, kOperation);
    pending_.clear();
}

void PageJournal::Finish(const std::function<bool(std::string&)>& next) {
    fd_.Close();
    pending_.clear();
    platform::ReplaceFileAt(AT_FDCWD, path_, next, platform::NewFileMode(), false, kOperation);
}

}  // namespace pagegen
