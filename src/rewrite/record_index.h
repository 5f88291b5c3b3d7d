// The index of an input: where each record lies, its number, whether its
// bytes are already exactly what is written out. The input is read in
// chunks, one thread each; the index holds 8 bytes per record and no copy
// of its lines.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text_lines.h"
#include "rewrite/normalise_engine.h"

namespace gedcom::engine {

constexpr std::uint64_t kNowhere = UINT64_MAX;

// The first line start at or after p: just after a LF, or after a CR that
// no LF follows.
std::uint64_t NextLineStart(std::string_view in, std::uint64_t p);

// kRenamedFlag: the header gets its "I" or "F"; kSuffixFlag: and, that
// name being taken, a suffix (see pointer_renames.h). kCleanFlag: the
// record's bytes are written as they are, with kLetterFlag but for the
// letter that its header line gets after "0 @". kPlainIdFlag: its
// identifier as read is its number's digits, with no leading zero.
constexpr std::uint32_t kFamilyFlag = 1, kNumberedFlag = 2, kBigFlag = 4, kCleanFlag = 8, kRenamedFlag = 16,
                        kSuffixFlag = 32, kLetterFlag = 64, kPlainIdFlag = 128;

// A record ends where the next one begins (its chunk's first record, for
// the last one of a chunk), so that only its length is kept: its start is
// the sum of the lengths before it. 8 bytes.
struct Rec {
    static constexpr std::uint32_t kLongLength = (1u << 24) - 1;  // or more: in its chunk's longs

    // Its number when below 2^32; with kBigFlag (larger numbers) an index
    // into the long numbers' digits.
    std::uint32_t number = 0;
    std::uint32_t length : 24 = 0;
    std::uint32_t flags : 8 = 0;

    bool family() const { return flags & kFamilyFlag; }
    bool numbered() const { return flags & kNumberedFlag; }
    bool big() const { return flags & kBigFlag; }
    bool clean() const { return flags & kCleanFlag; }
    bool renamed() const { return flags & kRenamedFlag; }
    RecordKind kind() const { return family() ? RecordKind::kFamily : RecordKind::kIndividual; }
};
static_assert(sizeof(Rec) == 8);

// The records of a chunk, in a mapping of their own that grows in place (no
// copy, no second room while it grows) and whose pages can be given back
// while the records are read for the last time.
class RecArray {
public:
    RecArray() = default;
    RecArray(const RecArray&) = delete;
    RecArray& operator=(const RecArray&) = delete;
    RecArray(RecArray&& o) noexcept { *this = std::move(o); }
    RecArray& operator=(RecArray&& o) noexcept;
    ~RecArray() { Release(); }

    void Reserve(std::size_t n);
    void push_back(const Rec& r) {
        if (size_ == cap_) Reserve(cap_ ? cap_ * 2 : 1024);
        Store(data_ + size_++, r);
    }
    // Made whole first, then stored at once: a record's fields set one by
    // one in place would read its page before writing it, each new page
    // then mapped twice.
    static void Store(Rec* at, const Rec& r) {
        std::uint64_t word;
        std::memcpy(&word, &r, sizeof word);
        std::memcpy(static_cast<void*>(at), &word, sizeof word);
    }
    void clear() { size_ = 0; }
    // Where the room reserved ends; records stored in place up to there
    // (with Store) are taken in with Grown.
    Rec* room() { return data_ + cap_; }
    void Grown(const Rec* end) { size_ = static_cast<std::size_t>(end - data_); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Rec& operator[](std::size_t i) { return data_[i]; }
    const Rec& operator[](std::size_t i) const { return data_[i]; }
    Rec& back() { return data_[size_ - 1]; }
    Rec* begin() { return data_; }
    Rec* end() { return data_ + size_; }
    const Rec* begin() const { return data_; }
    const Rec* end() const { return data_ + size_; }
    // The whole pages below record n given back: they are not read again.
    void ReleaseBefore(std::size_t n);
    void Release();

private:
    Rec* data_ = nullptr;
    std::size_t size_ = 0, cap_ = 0;
};

// One stretch of the input, read line by line by one thread.
struct Chunk {
    std::uint64_t begin = 0, end = 0;
    bool declaredAtStart = false;
    // Results.
    std::uint64_t lines = 0;
    std::uint64_t prefixLines = 0;  // the lines before its first record header
    bool prefixClean = true;
    std::uint64_t charset = kNowhere;             // its first line that stops the folding
    RecArray recs;                                // the records that begin in it, in input order
    std::uint64_t firstStart = 0, lastStart = 0;  // where its first and last records begin
    // The length of each record of kLongLength bytes or more, by its place, in order.
    std::vector<std::pair<std::size_t, std::uint64_t>> longs;
    std::uint64_t longest = 0;              // the longest record
    std::vector<std::uint32_t> lineCounts;  // each record's lines (saturated), when observed
    std::vector<std::string> big;
    std::vector<std::uint64_t> trailers;  // where its trailer lines begin
    std::vector<std::uint64_t> xrefs;     // its other level-0 lines with an identifier (notes, sources ...)
    std::uint64_t pointerLines = 0;       // lines that may hold a pointer (their value ends with "@")
    // Per kind: records with a number of at most 19 digits, the highest of
    // these numbers, records with a longer number, records without one.
    std::uint64_t small[2] = {0, 0}, highest[2] = {0, 0}, longer[2] = {0, 0}, unnumbered[2] = {0, 0};
    std::uint64_t renamed = 0;  // records whose header gets its letter

    // The length of record j, the last one's reaching the next chunk's first record.
    std::uint64_t Length(std::size_t j) const;
    void SetLength(std::size_t j, std::uint64_t length);
    // f(j, record, start, length) for each record in order.
    template <typename Self, typename F>
    static void Walk(Self& c, F&& f) {
        std::uint64_t at = c.firstStart;
        std::size_t l = 0;
        for (std::size_t j = 0; j < c.recs.size(); ++j) {
            auto& r = c.recs[j];
            const std::uint64_t length = r.length != Rec::kLongLength ? r.length : c.longs[l++].second;
            f(j, r, at, length);
            at += length;
        }
    }
};

struct Index {
    std::vector<Chunk> chunks;
    std::uint64_t size = 0;  // of the input
    // The lines before the first record: where they end, whether they are
    // written as they are, how many.
    std::uint64_t headerEnd = 0;
    bool headerClean = true;
    std::uint64_t headerLines = 0;
    std::uint64_t longest = 0;                // the longest record, the header part aside
    std::vector<std::string> big;             // digits of numbers of 2^32 and more
    Folding folding = Folding::kWindowsAnsi;  // how the lines before charset are folded
    std::uint64_t charset = kNowhere;         // the line from which nothing is folded
    std::uint64_t charLineAt =
        kNowhere;  // "1 CHAR UTF-8" is written before this line of the header part (or at its end)
    std::vector<std::uint64_t> trailers;
    std::vector<std::uint64_t> xrefs;
    std::uint64_t renamed = 0;  // records whose header gets its letter
    // Known (from the renames) that no two records with kPlainIdFlag share
    // their number.
    bool plainIdsDistinct = false;
    std::uint64_t pointerLines = 0;
    std::uint64_t lines = 0;
    std::uint64_t counts[2] = {0, 0};
    std::uint64_t unnumbered[2] = {0, 0};
};

// Reads the whole input into its index; the observer hears of each record
// in input order.
Index BuildIndex(std::string_view in, Folding folding, ProgressObserver* observer, const EngineOptions& options);

// How one line of the input is written out; line lies in in. fold: the
// line comes before the one that stops the folding. Gives the output form
// (t itself, or the line as it is, when nothing but the trimming changes
// it; else the transformed text in buffer), and whether it is exactly the
// line's raw bytes (clean, given a CR LF end and no NUL); letter gets the
// header fix's letter.
struct LineOut {
    std::string_view text;
    bool same = false;  // the output is the line's text unchanged
    char letter = 0;
};
LineOut OutputForm(std::string_view in, const platform::Line& line, std::string_view text, Folding folding,
                   std::string& buffer);

}  // namespace gedcom::engine
