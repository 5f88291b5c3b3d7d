// The index of an input: where each record lies, its number, whether its
// bytes are already exactly what is written out. The input is read in
// chunks, one thread each; the index holds 24 bytes per record and no copy
// of its lines.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gedcom/normalise_engine.h"

namespace gedcom::engine {

constexpr std::uint64_t kNowhere = UINT64_MAX;

// The first line start at or after p: just after a LF, or after a CR that
// no LF follows.
std::uint64_t NextLineStart(std::string_view in, std::uint64_t p);

constexpr std::uint32_t kFamilyFlag = 1, kNumberedFlag = 2, kBigFlag = 4, kCleanFlag = 8, kLastFlag = 16;

// A record ends where the next one of its chunk begins; the last one of a
// chunk (kLastFlag) where its chunk's tail ends.
struct Rec {
    std::uint64_t start = 0;
    std::uint64_t number = 0;  // its value; with kBigFlag an index into the long numbers' digits
    std::uint32_t lines = 0;   // saturates; such a record is never clean, its lines are counted again
    std::uint32_t flags = 0;

    bool family() const { return flags & kFamilyFlag; }
    bool numbered() const { return flags & kNumberedFlag; }
    bool big() const { return flags & kBigFlag; }
    bool clean() const { return flags & kCleanFlag; }
    bool last() const { return flags & kLastFlag; }
    RecordKind kind() const { return family() ? RecordKind::kFamily : RecordKind::kIndividual; }
};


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
    std::uint64_t tailEnd = 0;         // where its last record ends (in a later chunk, maybe)
    // Per kind: records with a number of at most 19 digits, the highest of
    // these numbers, records with a longer number, records without one.
    std::uint64_t small[2] = {0, 0}, highest[2] = {0, 0}, longer[2] = {0, 0}, unnumbered[2] = {0, 0};
};

// A line as it is written out: t itself (the line trimmed) when no change

struct Index {
    std::vector<Chunk> chunks;
    Rec header;                       // the lines before the first record
    std::uint64_t headerEnd = 0;
    std::vector<std::string> big;     // digits of numbers longer than 19 digits
    std::uint64_t charset = kNowhere; // the line from which nothing is folded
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
Index BuildIndex(std::string_view in, ProgressObserver* observer, const EngineOptions& options);

}  // namespace gedcom::engine
