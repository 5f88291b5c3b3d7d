// The index of an input: where each record lies, its number, whether its
// bytes are already exactly what is written out. The input is read in
// chunks, one thread each; the index holds 16 bytes per record and no copy
// of its lines.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
constexpr std::uint32_t kFamilyFlag = 1, kNumberedFlag = 2, kBigFlag = 4, kCleanFlag = 8, kLastFlag = 16,
                        kRenamedFlag = 32, kSuffixFlag = 64, kLetterFlag = 128, kPlainIdFlag = 256;

// A record ends where the next one of its chunk begins; the last one of a
// chunk (kLastFlag) where its chunk's tail ends. 16 bytes.
struct Rec {
    std::uint64_t start : 48 = 0;
    std::uint64_t flags : 16 = 0;
    // Its number when below 2^32; with kBigFlag (larger numbers) an index
    // into the long numbers' digits.
    std::uint32_t number = 0;
    std::uint32_t lines = 0;  // saturates; such a record is never clean, its lines are counted again

    bool family() const { return flags & kFamilyFlag; }
    bool numbered() const { return flags & kNumberedFlag; }
    bool big() const { return flags & kBigFlag; }
    bool clean() const { return flags & kCleanFlag; }
    bool last() const { return flags & kLastFlag; }
    bool renamed() const { return flags & kRenamedFlag; }
    RecordKind kind() const { return family() ? RecordKind::kFamily : RecordKind::kIndividual; }
};
static_assert(sizeof(Rec) == 16);

// One stretch of the input, read line by line by one thread.
struct Chunk {
    std::uint64_t begin = 0, end = 0;
    bool declaredAtStart = false;
    // Results.
    std::uint64_t lines = 0;
    std::uint64_t prefixLines = 0;  // the lines before its first record header
    bool prefixClean = true;
    std::uint64_t charset = kNowhere;  // its first line that stops the folding
    std::vector<Rec> recs;             // the records that begin in it, in input order
    std::vector<std::string> big;
    std::uint64_t tailEnd = 0;            // where its last record ends (in a later chunk, maybe)
    std::vector<std::uint64_t> trailers;  // where its trailer lines begin
    std::vector<std::uint64_t> xrefs;     // its other level-0 lines with an identifier (notes, sources ...)
    std::uint64_t pointerLines = 0;       // lines that may hold a pointer (their value ends with "@")
    // Per kind: records with a number of at most 19 digits, the highest of
    // these numbers, records with a longer number, records without one.
    std::uint64_t small[2] = {0, 0}, highest[2] = {0, 0}, longer[2] = {0, 0}, unnumbered[2] = {0, 0};
};

struct Index {
    std::vector<Chunk> chunks;
    Rec header;  // the lines before the first record
    std::uint64_t headerEnd = 0;
    std::vector<std::string> big;             // digits of numbers of 2^32 and more
    Folding folding = Folding::kWindowsAnsi;  // how the lines before charset are folded
    std::uint64_t charset = kNowhere;         // the line from which nothing is folded
    std::uint64_t charLineAt =
        kNowhere;  // "1 CHAR UTF-8" is written before this line of the header part (or at its end)
    std::vector<std::uint64_t> trailers;
    std::vector<std::uint64_t> xrefs;
    std::uint64_t renamed = 0;  // records whose header gets its letter
    std::uint64_t pointerLines = 0;
    std::uint64_t lines = 0;
    std::uint64_t counts[2] = {0, 0};
    std::uint64_t unnumbered[2] = {0, 0};

    std::uint64_t End(const Rec* r) const {
        if (r == &header) return headerEnd;
        if (!r->last()) return r[1].start;
        for (const Chunk& c : chunks)
            if (!c.recs.empty() && r == &c.recs.back()) return c.tailEnd;
        return 0;
    }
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
