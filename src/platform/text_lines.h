// The lines of a GEDCOM text held in memory (a mapped file, a buffer): CR LF,
// a lone CR and a lone LF each end a line; NUL bytes are not part of a
// line's text; the last line needs no line end, and an empty remainder after
// the last line end is no line.
//
// The scanner finds the line ends 64 bytes at a time, so a file of millions
// of short lines costs little more than one pass over its bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

struct Line {
    const char* begin = nullptr;       // first byte of the line
    const char* contentEnd = nullptr;  // its line end (or the end of the text)
    const char* next = nullptr;        // first byte after its line end
    bool hasNul = false;               // NUL bytes lie between begin and contentEnd

    // The raw bytes up to the line end, NUL bytes included.
    std::string_view Raw() const { return {begin, static_cast<std::size_t>(contentEnd - begin)}; }
    // The line end is exactly CR LF.
    bool EndsWithCrLf() const { return next - contentEnd == 2; }
};

class LineScanner {
public:
    LineScanner(const char* begin, const char* end) : base_(begin), end_(end), p_(begin), block_(begin) { Load(); }
    explicit LineScanner(std::string_view text) : LineScanner(text.data(), text.data() + text.size()) {}

    // The next line; false at the end of the text.
    bool Next(Line& line) {
        if (p_ >= end_) return false;
        line.begin = p_;
        line.hasNul = false;
        const char* q = FindSpecial(p_);
        while (q < end_ && *q == '\0') {
            line.hasNul = true;
            q = FindSpecial(q + 1);
        }
        line.contentEnd = q;
        if (q == end_) {
            line.next = end_;
        } else if (*q == '\r' && q + 1 < end_ && q[1] == '\n') {
            line.next = q + 2;
        } else {
            line.next = q + 1;
        }
        p_ = line.next;
        return true;
    }

    // Offset of the next line from the start of the text.
    std::size_t Offset() const { return static_cast<std::size_t>(p_ - base_); }

private:
    // The first CR, LF or NUL at or after from, or end_.
    const char* FindSpecial(const char* from) {
        for (;;) {
            std::size_t off = static_cast<std::size_t>(from - block_);
            if (off < 64) {
                std::uint64_t m = mask_ & (~std::uint64_t{0} << off);
                if (m) return block_ + __builtin_ctzll(m);
                block_ += 64;
            } else {
                block_ += off & ~std::size_t{63};
            }
            if (block_ >= end_) {
                block_ = end_;
                mask_ = 0;
                return end_;
            }
            Load();
            from = from < block_ ? block_ : from;
        }
    }

    // The special bytes of the 64 bytes at block_ (fewer at the end).
    void Load() {
        std::size_t avail = static_cast<std::size_t>(end_ - block_);
        if (avail >= 64) {
#if defined(__SSE2__)
            const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
            std::uint64_t m = 0;
            for (int i = 0; i < 4; ++i) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block_ + 16 * i));
                __m128i hit =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, nul));
                m |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(hit))) << (16 * i);
            }
            mask_ = m;
            return;
#else
            avail = 64;
#endif
        }
        std::uint64_t m = 0;
        for (std::size_t i = 0; i < avail; ++i) {
            char c = block_[i];
            if (c == '\r' || c == '\n' || c == '\0') m |= std::uint64_t{1} << i;
        }
        mask_ = m;
    }

    const char* base_;
    const char* end_;
    const char* p_;
    const char* block_;
    std::uint64_t mask_ = 0;
};

// Walking a text where few lines need a look of their own: most lines are
// handed over in runs (counted, never taken apart), the others one by one.
//
// A line is looked at by itself when it holds a NUL byte, has a blank just
// before its line end, is the last one and has no line end, or when the
// filter says so (its first byte, its beginning, a flaw). A run lies between
// two such lines: its lines are counted, those whose last byte before the
// line end is "@" too, and its flaws (a line end other than CR LF, and with
// `high` each byte from 126 up) as well; a run with no flaw is exactly the
// text it is written as, CR LF ends included.
struct LineFilter {
    char lead = 0;               // lines beginning with this byte are looked at (0: none)
    std::string_view watch;      // and those beginning with this text, when not empty
    bool high = false;           // bytes from 126 up are flaws, and a line beginning with one is looked at
    bool flawsLookedAt = false;  // a line with a flaw is looked at instead of being part of a run
    bool atEndLookedAt = false;  // a line whose last byte before its line end is "@" is looked at
};

struct LineRun {
    const char* begin;
    const char* end;
    std::uint64_t lines = 0;
    std::uint64_t atEnds = 0;  // lines whose last byte before the line end is "@"
    std::uint64_t flaws = 0;   // 0 when no line of the run has a flaw
};

namespace detail {

struct BlockMasks {
    std::uint64_t cr, lf, nul, sp, at, lead, high, watch;
    bool operator==(const BlockMasks&) const = default;
};

// The masks of `blocks` whole blocks of 64 bytes from p, with the widest
// vectors the processor has.
void MaskBlocks(const char* p, std::size_t blocks, char lead, char watch, BlockMasks* out);
// The same with one set of instructions (0 SSE2 or none, 1 AVX2, 2
// AVX-512); false when this processor lacks it.
bool MaskBlocksWith(int set, const char* p, std::size_t blocks, char lead, char watch, BlockMasks* out);

// The masks of the n <= 64 bytes at p, byte by byte.
inline BlockMasks MaskTail(const char* p, std::size_t n, char lead, char watch) {
    BlockMasks m{};
    for (std::size_t i = 0; i < n && i < 64; ++i) {
        const std::uint64_t b = std::uint64_t{1} << i;
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == '\r') m.cr |= b;
        if (c == '\n') m.lf |= b;
        if (c == 0) m.nul |= b;
        if (c == ' ') m.sp |= b;
        if (c == '@') m.at |= b;
        if (c == static_cast<unsigned char>(lead)) m.lead |= b;
        if (c >= 126) m.high |= b;
        if (c == static_cast<unsigned char>(watch)) m.watch |= b;
    }
    return m;
}

// (Where the processor has the instruction, ScanLines is compiled for it.)
[[gnu::always_inline]] inline int Popcount(std::uint64_t v) { return __builtin_popcountll(v); }

// The processor counts bits in one instruction.
bool HasPopcount();

template <typename OnRun, typename OnLine>
[[gnu::always_inline]] inline void ScanLinesBody(const char* begin, const char* end, const char* limit,
                                                 const LineFilter& filter, OnRun& onRun, OnLine& onLine) {
    constexpr std::uint64_t kAll = ~std::uint64_t{0};
    const char* skip = begin;       // the lines before it have been handed over
    const char* counted = begin;    // the bits before it have been counted
    const char* lastStart = begin;  // the last line start seen
    // The flaws of the line begun at lastStart, in the blocks before this one.
    std::uint64_t pendingFlaws = 0;
    LineRun run{begin, begin};
    std::uint64_t carryStart = 1, carryCr = 0, carrySp = 0, carryAt = 0;  // from the block before
    // The bits of [from, to) in the block at p.
    auto between = [](const char* p, const char* from, const char* to) __attribute__((always_inline))->std::uint64_t {
        const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(from - p, 0), hi = std::min<std::ptrdiff_t>(to - p, 64);
        if (lo >= hi) return 0;
        return (hi == 64 ? kAll : (std::uint64_t{1} << hi) - 1) & ~((std::uint64_t{1} << lo) - 1);
    };
    // The line at `at`, looked at; p and its masks tell where it ends when
    // it ends in the block at p.
    auto lookAt = [&](const char* at, const char* p, std::uint64_t contentEnds, std::uint64_t ends, std::uint64_t nul)
        __attribute__((always_inline)) {
        if (at == lastStart) pendingFlaws = 0;
        if (run.lines) {
            run.end = at;
            onRun(run);
        }
        Line line;
        const std::uint64_t from = at >= p ? ~std::uint64_t{0} << (at - p) : 0;
        const std::uint64_t ce = contentEnds & from;
        const std::uint64_t below = ce ? (ce & -ce) - 1 : 0;  // the bits before its line end
        if (ce && (ends & ~below)) {
            line.begin = at;
            line.contentEnd = p + __builtin_ctzll(ce);
            line.hasNul = (nul & from & below) != 0;
            line.next = p + __builtin_ctzll(ends & ~below) + 1;
        } else {
            LineScanner scanner(at, end);
            scanner.Next(line);
        }
        onLine(line);
        skip = counted = line.next;
        run = LineRun{line.next, line.next};
    };
    // The masks, computed for up to kGroup blocks at a time.
    constexpr std::size_t kGroup = 16;
    detail::BlockMasks group[kGroup];
    const char* groupAt = nullptr;
    std::size_t groupSize = 0;
    char groupLead = 0, groupWatch = 0;
    for (const char* p = begin; p < end; p += 64) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::ptrdiff_t>(end - p, 64));
        const char watch0 = filter.watch.empty() ? '\0' : filter.watch[0];
        detail::BlockMasks m;
        const std::uint64_t valid = n == 64 ? kAll : (std::uint64_t{1} << n) - 1;
        if (limit - p < 64) {
            m = detail::MaskTail(p, n, filter.lead, watch0);
        } else {
            if (!groupAt || p >= groupAt + 64 * groupSize || filter.lead != groupLead || watch0 != groupWatch) {
                groupAt = p;
                groupSize = std::min<std::size_t>(
                    {kGroup, static_cast<std::size_t>(end - p + 63) / 64, static_cast<std::size_t>(limit - p) / 64});
                groupLead = filter.lead;
                groupWatch = watch0;
                detail::MaskBlocks(p, groupSize, groupLead, groupWatch, group);
            }
            m = group[(p - groupAt) / 64];
            // (The bytes past the end are left out by `valid` below; a LF
            // just past it never counts as the end of a CR here.)
            m.lf &= valid;
        }
        const std::uint64_t lfNext = (m.lf >> 1) | (end - p > 64 && p[64] == '\n' ? std::uint64_t{1} << 63 : 0);
        const std::uint64_t loneCr = m.cr & ~lfNext & valid;
        const std::uint64_t loneLf = m.lf & ~((m.cr << 1) | carryCr) & valid;
        const std::uint64_t ends = (m.lf | loneCr) & valid;         // the last byte of each line end
        const std::uint64_t contentEnds = (m.cr | loneLf) & valid;  // the first byte of each line end
        const std::uint64_t starts = ((ends << 1) | carryStart) & valid;
        const std::uint64_t crLfEnds = m.lf & ~loneLf & valid;
        const std::uint64_t blankBefore = contentEnds & ((m.sp << 1) | carrySp);
        // The line ends (their last byte) with "@" just before them.
        const std::uint64_t atBefore =
            (crLfEnds & ((m.at << 2) | carryAt)) | ((loneCr | loneLf) & ((m.at << 1) | (carryAt >> 1)));
        const bool closed = (ends >> (n - 1)) & 1;
        carryStart = ends >> 63;
        carryCr = m.cr >> 63;
        carrySp = m.sp >> 63;
        carryAt = m.at >> 62;
        auto flaws = [&]() __attribute__((always_inline)) {
            return loneCr | loneLf | (filter.high ? m.high & valid : 0);
        };
        // Looked at in any case, and the lines beginning with the watched text's first byte.
        auto sure = [&]() __attribute__((always_inline)) {
            std::uint64_t e = (m.nul & valid) | blankBefore | (starts & m.lead);
            if (filter.high) e |= starts & m.high;
            if (filter.flawsLookedAt) e |= flaws();
            if (filter.atEndLookedAt) e |= atBefore;
            return e;
        };
        auto maybe = [&]() __attribute__((always_inline)) { return filter.watch.empty() ? 0 : starts & m.watch; };
        // The lines that end in [counted, to), to a line start, join the run.
        auto count = [&](const char* to) __attribute__((always_inline)) {
            const std::uint64_t bits = between(p, counted, to);
            if (ends & bits) {
                run.flaws += pendingFlaws;
                pendingFlaws = 0;
            }
            run.lines += Popcount(ends & bits);
            run.atEnds += Popcount(atBefore & bits);
            run.flaws += Popcount(flaws() & bits);
            if (counted < to) counted = to;
        };
        std::uint64_t sureBits = sure(), events = sureBits | maybe();
        while (events) {
            const int i = __builtin_ctzll(events);
            const std::uint64_t upTo = (std::uint64_t{2} << i) - 1;
            events &= ~upTo;
            const char* x = p + i;
            if (x < skip) continue;
            if (!((sureBits >> i) & 1) && (static_cast<std::size_t>(end - x) < filter.watch.size() ||
                                           std::string_view(x, filter.watch.size()) != filter.watch))
                continue;
            const std::uint64_t before = starts & upTo;
            const char* ls = before ? p + (63 - __builtin_clzll(before)) : lastStart;
            count(ls);
            lookAt(ls, p, contentEnds, ends, m.nul);
            sureBits = sure();
            events = (sureBits | maybe()) & ~upTo;
        }
        // The lines that end in this block join the run; the flaws of the
        // one still open wait for its end.
        const std::uint64_t open = starts & between(p, counted, p + n);
        const char* last = open ? p + (63 - __builtin_clzll(open)) : nullptr;
        if (closed) {
            count(p + n);
        } else if (last) {
            count(last);
            pendingFlaws += Popcount(flaws() & between(p, last, p + n));
            counted = p + n;
        } else if (counted < p + n) {
            pendingFlaws += Popcount(flaws() & between(p, counted, p + n));
            counted = p + n;
        }
        if (starts) lastStart = p + (63 - __builtin_clzll(starts));
        if (closed) lastStart = p + n;
    }
    // The last line, when it has no line end.
    if (end > begin && end[-1] != '\r' && end[-1] != '\n' && lastStart >= skip) {
        lookAt(lastStart, end, 0, 0, 0);
    } else if (run.lines) {
        run.end = end;
        onRun(run);
    }
}

template <typename OnRun, typename OnLine>
[[gnu::target("popcnt")]] void ScanLinesCounting(const char* begin, const char* end, const char* limit,
                                                 const LineFilter& filter, OnRun& onRun, OnLine& onLine) {
    ScanLinesBody(begin, end, limit, filter, onRun, onLine);
}

template <typename OnRun, typename OnLine>
void ScanLinesPlain(const char* begin, const char* end, const char* limit, const LineFilter& filter, OnRun& onRun,
                    OnLine& onLine) {
    ScanLinesBody(begin, end, limit, filter, onRun, onLine);
}

}  // namespace detail

// Walks the lines of [begin, end), which ends where a line ends (never
// between the CR and the LF of one line end): onRun(const LineRun&) for
// each run, onLine(const Line&) for each line looked at, in text order.
// onLine may change the filter; it holds from the next line on. The bytes
// up to limit (at least end) may be read, none after it.
template <typename OnRun, typename OnLine>
void ScanLines(const char* begin, const char* end, const char* limit, const LineFilter& filter, OnRun onRun,
               OnLine onLine) {
    using namespace detail;
    if (HasPopcount()) ScanLinesCounting(begin, end, limit, filter, onRun, onLine);
    else ScanLinesPlain(begin, end, limit, filter, onRun, onLine);
}

// The line's text with its NUL bytes dropped (into scratch when it has any).
inline std::string_view LineText(const Line& line, std::string& scratch) {
    if (!line.hasNul) return line.Raw();
    scratch.clear();
    for (const char* p = line.begin; p < line.contentEnd; ++p)
        if (*p != '\0') scratch.push_back(*p);
    return scratch;
}

// The lines of an open stream, by the same rules, read through a buffer:
// for files read from their start up to some line (the header scan, the
// DOS text files).
class StreamLineReader {
public:
    explicit StreamLineReader(int fd) : fd_(fd) {}
    // The next line, NUL bytes dropped; false at the end of the file.
    // Throws dos::DosError when reading fails.
    bool Next(std::string& line);
    // No byte is left to read.
    bool AtEnd() { return pos_ == len_ && !Fill(); }

private:
    bool Fill();
    int fd_;
    char buf_[65536];
    std::size_t pos_ = 0, len_ = 0;
    bool eof_ = false;
};

// A text file on disk read line by line: only a regular file is opened (see
// OpenRegularFile), under the DOS errors of an open.
class TextFileReader {
public:
    explicit TextFileReader(const std::string& hostPath, const std::string& operation = "OpenForInput")
        : fd_(OpenRegularFile(hostPath, operation)), reader_(fd_.get()) {}
    bool Next(std::string& line) { return reader_.Next(line); }
    bool AtEnd() { return reader_.AtEnd(); }

private:
    FileDescriptor fd_;
    StreamLineReader reader_;
};

// Every line of a text, NUL bytes dropped (for small texts: tests, the
// header scan of a buffer).
std::vector<std::string> SplitLines(std::string_view text);

// How many lines the text holds (counted 16 bytes at a time).
std::uint64_t CountLines(std::string_view text);

}  // namespace platform
