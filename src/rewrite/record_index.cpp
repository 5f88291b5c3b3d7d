#include "rewrite/record_index.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text_lines.h"
#include "rewrite/work_sharing.h"

namespace gedcom::engine {

using platform::Line;
using platform::LineScanner;
using platform::LineText;

std::uint64_t NextLineStart(std::string_view in, std::uint64_t p) {
    if (p == 0) return 0;
    for (std::uint64_t q = p; q < in.size(); ++q) {
        char prev = in[q - 1];
        if (prev == '\n' || (prev == '\r' && in[q] != '\n')) return q;
    }
    return in.size();
}

RecArray& RecArray::operator=(RecArray&& o) noexcept {
    if (this != &o) {
        Release();
        data_ = o.data_;
        size_ = o.size_;
        cap_ = o.cap_;
        o.data_ = nullptr;
        o.size_ = o.cap_ = 0;
    }
    return *this;
}

void RecArray::Reserve(std::size_t n) {
    if (n <= cap_) return;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = (n * sizeof(Rec) + page - 1) / page * page;
    void* p = data_ ? mremap(data_, cap_ * sizeof(Rec), bytes, MREMAP_MAYMOVE)
                    : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<Rec*>(p);
    cap_ = bytes / sizeof(Rec);
}

void RecArray::ReleaseBefore(std::size_t n) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = std::min(n, size_) * sizeof(Rec) / page * page;
    if (bytes) madvise(data_, bytes, MADV_DONTNEED);
}

void RecArray::Release() {
    if (data_) munmap(data_, cap_ * sizeof(Rec));
    data_ = nullptr;
    size_ = cap_ = 0;
}

std::uint64_t Chunk::Length(std::size_t j) const {
    if (recs[j].length != Rec::kLongLength) return recs[j].length;
    auto it = std::lower_bound(longs.begin(), longs.end(), std::pair<std::size_t, std::uint64_t>(j, 0));
    return it->second;
}

void Chunk::SetLength(std::size_t j, std::uint64_t length) {
    longest = std::max(longest, length);
    if (length < Rec::kLongLength) {
        recs[j].length = static_cast<std::uint32_t>(length);
        return;
    }
    auto it = std::lower_bound(longs.begin(), longs.end(), std::pair<std::size_t, std::uint64_t>(j, 0));
    if (recs[j].length == Rec::kLongLength) it->second = length;
    else longs.insert(it, {j, length});
    recs[j].length = Rec::kLongLength;
}

LineOut OutputForm(std::string_view in, const Line& line, std::string_view text, Folding folding, std::string& buffer) {
    std::string_view t = TrimBlanks(text);
    const bool fold = folding != Folding::kNone && HasFoldableByte(t);
    // A continued line keeps its blanks: only asked when it has some to lose.
    bool continued = false;
    if (t.size() != text.size() || fold) continued = IsConcLine(line.next, in.data() + in.size());
    std::string_view base = continued ? text : t;
    LineOut out;
    if (!fold && HeaderFixLetter(t) == 0) {
        out.text = base;
        out.same = base.size() == text.size();
        return out;
    }
    buffer.resize(MaxTransformedSize(text.size()));
    buffer.resize(TransformLine(text, fold ? folding : Folding::kNone, continued, buffer.data(), &out.letter));
    out.text = buffer;
    return out;
}

namespace {

// The line heads "@" + the digits of value + "@", with no leading zero.
bool PlainNumberId(std::string_view line, std::uint64_t value) {
    if (line.size() < 5 || line.compare(0, 3, "0 @") != 0) return false;
    std::size_t i = 3;
    std::uint64_t v = 0;
    for (; i < line.size() && i < 14 && line[i] >= '0' && line[i] <= '9'; ++i)
        v = v * 10 + static_cast<unsigned char>(line[i] - '0');
    return i > 3 && i < line.size() && line[i] == '@' && (line[3] != '0' || i == 4) && v == value;
}

// The usual record header, seen from its raw bytes alone: "0 @", the kind's
// letter or not, one to nine digits, "@ INDI" or "@ FAM", with no NUL. Such
// a line is the same folded or not, has no trailing blank and gets only the
// letter when it lacks it: what the general path makes of it, without a
// copy of the line.
struct PlainHeader {
    RecordKind kind = RecordKind::kNone;
    bool letter = false;  // the kind's letter is there
    bool leadingZero = false;
    std::size_t digits = 0;
    std::uint32_t value = 0;
};

[[gnu::always_inline]] inline bool IsPlainHeader(const Line& line, PlainHeader& h) {
    if (line.hasNul) return false;
    const char* p = line.begin;
    const char* end = line.contentEnd;
    if (end - p < 9 || p[0] != '0' || p[1] != ' ' || p[2] != '@') return false;
    if (end[-1] == 'I' && std::string_view(end - 6, 6) == "@ INDI") {
        h.kind = RecordKind::kIndividual;
        end -= 6;
    } else if (end[-1] == 'M' && std::string_view(end - 5, 5) == "@ FAM") {
        h.kind = RecordKind::kFamily;
        end -= 5;
    } else {
        return false;
    }
    const char* d = p + 3;
    h.letter = *d == (h.kind == RecordKind::kFamily ? 'F' : 'I');
    if (h.letter) ++d;
    if (end - d < 1 || end - d > 9) return false;
    std::uint32_t v = 0;
    if (std::endian::native == std::endian::little && end - d <= 8 && line.next - d >= 8) {
        // Up to eight digits at once, in one word: its bytes from the first
        // digit on, the digits moved to its top (the bytes below them zero,
        // as leading zeros), each checked to be a digit, then joined in
        // pairs and the pairs in fours by multiplications.
        std::uint64_t w;
        std::memcpy(&w, d, 8);
        const int shift = static_cast<int>(8 - (end - d)) * 8;
        w <<= shift;
        const std::uint64_t mask = ~std::uint64_t{0} << shift;
        constexpr std::uint64_t kZeros = 0x3030303030303030, kHigh = 0xF0F0F0F0F0F0F0F0;
        if ((w & kHigh) != (kZeros & mask) || ((w + 0x0606060606060606) & kHigh & mask) != (kZeros & mask))
            return false;
        w -= kZeros & mask;
        w = w * 10 + (w >> 8);
        w = (((w & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
             (((w >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
            32;
        v = static_cast<std::uint32_t>(w);
    } else {
        for (const char* q = d; q < end; ++q) {
            if (*q < '0' || *q > '9') return false;
            v = v * 10 + static_cast<std::uint32_t>(*q - '0');
        }
    }
    h.digits = static_cast<std::size_t>(end - d);
    h.leadingZero = *d == '0' && h.digits > 1;
    h.value = v;
    return true;
}

// The first LF in [p, end), or nullptr; the bytes up to limit may be read.
const char* FindLineFeed(const char* p, const char* end, const char* limit) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    for (; p < end && limit - p >= 16; p += 16) {
        const unsigned m = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lf)));
        if (m) {
            const char* q = p + __builtin_ctz(m);
            return q < end ? q : nullptr;
        }
    }
#endif
    for (; p < end; ++p)
        if (*p == '\n') return p;
    return nullptr;
}

// The line from p to its LF at lf is plain: it ends with CR LF, holds no
// other CR and no NUL (nor, with high, a byte from 126 up), and no blank
// comes before its line end. Such a line needs no look of its own but for
// its first byte, and as part of a run it has no flaw.
bool PlainLine(const char* p, const char* lf, const char* limit, bool high) {
    if (lf - p < 2 || lf[-1] != '\r' || lf[-2] == ' ') return false;
    const char* e = lf - 1;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), nul = _mm_setzero_si128(), top = _mm_set1_epi8(126);
    for (; p < e && limit - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i bad = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, nul));
        if (high) bad = _mm_or_si128(bad, _mm_cmpeq_epi8(_mm_max_epu8(v, top), v));
        unsigned m = static_cast<unsigned>(_mm_movemask_epi8(bad));
        if (e - p < 16) m &= (1u << (e - p)) - 1;
        if (m) return false;
    }
#endif
    for (; p < e; ++p) {
        const unsigned char b = static_cast<unsigned char>(*p);
        if (b == '\r' || b == 0 || (high && b >= 126)) return false;
    }
    return true;
}

// The line from p (up to next) begins with watch, whose first byte it has.
[[gnu::always_inline]] inline bool Watched(const char* p, const char* next, std::string_view watch) {
    if (static_cast<std::size_t>(next - p) < watch.size()) return false;
    std::size_t k = 1;
    while (k < watch.size() && p[k] == watch[k]) ++k;
    return k == watch.size();
}

// A record of c closed, counted: renamed, and by its kind and number (into
// renamed, small and highest, which are c's or held for it).
[[gnu::always_inline]] inline void CountRecord(std::uint32_t flags, std::uint32_t number, std::uint64_t& renamed,
                                               std::uint64_t (&small)[2], std::uint64_t (&highest)[2], Chunk& c) {
    if (flags & kRenamedFlag) ++renamed;
    const int k = flags & kFamilyFlag ? 1 : 0;
    if (!(flags & kNumberedFlag)) {
        ++c.unnumbered[k];
    } else if (flags & kBigFlag) {
        ++c.longer[k];
    } else {
        ++small[k];
        highest[k] = std::max<std::uint64_t>(highest[k], number);
    }
}

void ScanChunk(std::string_view in, Chunk& c, Folding folding, std::atomic<std::uint64_t>* progress, bool observed) {
    c.lines = c.prefixLines = 0;
    c.prefixClean = true;
    c.charset = kNowhere;
    // Room for a record each 16 bytes, few records being shorter: room that
    // no record takes is never touched, so it costs no memory.
    c.recs.clear();
    c.recs.Reserve((c.end - c.begin) / 16 + 1);
    c.longs.clear();
    c.longest = 0;
    c.lineCounts.clear();
    c.firstStart = c.lastStart = c.end;
    c.big.clear();
    c.trailers.clear();
    c.xrefs.clear();
    c.pointerLines = 0;
    for (int k = 0; k < 2; ++k) c.small[k] = c.highest[k] = c.longer[k] = c.unnumbered[k] = 0;
    c.renamed = 0;
    const char* base = in.data();
    std::string scratch, header;
    bool declared = c.declaredAtStart;
    bool inRecord = false;
    // The open record's number and flags in whole words until it ends: a
    // Rec's fields set one by one as it is read would hold each later read
    // of it up behind the byte just written.
    std::uint32_t recNumber = 0, recFlags = 0;
    std::uint64_t recStart = 0;
    std::uint64_t recLines = 0;
    bool recClean = true;
    std::uint64_t lines = 0;

    auto finish = [&](std::uint64_t end) {
        if (!inRecord) {
            c.prefixLines = recLines;
            c.prefixClean = recClean;
            return;
        }
        const std::uint32_t flags = recFlags | (recClean ? kCleanFlag : 0);
        const std::uint64_t length = end - recStart;
        c.longest = std::max(c.longest, length);
        Rec rec;
        rec.number = recNumber;
        rec.flags = flags;
        if (length >= Rec::kLongLength) {
            rec.length = Rec::kLongLength;
            c.longs.emplace_back(c.recs.size(), length);
        } else {
            rec.length = static_cast<std::uint32_t>(length);
        }
        if (observed) c.lineCounts.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(recLines, UINT32_MAX)));
        if (c.recs.empty()) c.firstStart = recStart;
        c.lastStart = recStart;
        c.recs.push_back(rec);
        CountRecord(flags, recNumber, c.renamed, c.small, c.highest, c);
    };

    // Only the lines that can begin a record, declare the character set or
    // change are looked at one by one; the others are counted in runs.
    platform::LineFilter filter;
    filter.lead = '0';
    auto follow = [&] {
        filter.watch = declared ? std::string_view() : std::string_view("1 CHAR");
        filter.high = !declared && folding != Folding::kNone;
    };
    follow();
    auto progressed = [&](std::uint64_t before) {
        if (progress && (before >> 16) != (lines >> 16))
            progress->fetch_add(((lines >> 16) - (before >> 16)) << 16, std::memory_order_relaxed);
    };
    auto runOf = [&](const platform::LineRun& run) {
        const std::uint64_t before = lines;
        lines += run.lines;
        recLines += run.lines;
        // (A flawed line may end with "@" once folded: counted as one that may.)
        c.pointerLines += run.atEnds + run.flaws;
        recClean = recClean && run.flaws == 0;
        progressed(before);
    };
    PlainHeader plain;
    auto lineOf = [&](const Line& line) {
        ++lines;
        const std::uint64_t offset = static_cast<std::uint64_t>(line.begin - base);
        if (IsPlainHeader(line, plain)) {
            finish(offset);
            inRecord = true;
            recStart = offset;
            std::uint32_t flags = kNumberedFlag;
            if (plain.kind == RecordKind::kFamily) flags |= kFamilyFlag;
            if (!plain.letter) {
                flags |= kRenamedFlag;
                if (line.EndsWithCrLf()) flags |= kLetterFlag;
                if (!plain.leadingZero) flags |= kPlainIdFlag;
            }
            recFlags = flags;
            recNumber = plain.value;
            recLines = 1;
            recClean = line.EndsWithCrLf();
            progressed(lines - 1);
            return;
        }
        std::string_view text = LineText(line, scratch);
        if (!declared && !text.empty() && text[0] == '1' && DeclaresCharset(TrimBlanks(text))) {
            declared = true;
            c.charset = offset;
            follow();
        }
        const LineOut lo = OutputForm(in, line, text, declared ? Folding::kNone : folding, header);
        const std::string_view out = lo.text;
        bool clean = !line.hasNul && line.EndsWithCrLf() && lo.same;
        RecordKind kind = RecordKindOf(out);
        if (!out.empty() && out.back() == '@') ++c.pointerLines;
        if (kind == RecordKind::kNone && out.size() > 2 && out[0] == '0') {
            // The trailer is written once, at the end; the identifiers of
            // other records are looked at when pointers are renamed.
            if (IsTrailer(out)) {
                c.trailers.push_back(offset);
                clean = false;
            } else if (out[2] == '@' && !XrefOf(out).empty()) {
                c.xrefs.push_back(offset);
            }
        }
        if (kind != RecordKind::kNone) {
            finish(offset);
            inRecord = true;
            recStart = offset;
            recNumber = 0;
            recFlags = 0;
            if (kind == RecordKind::kFamily) recFlags |= kFamilyFlag;
            if (lo.letter) recFlags |= kRenamedFlag;
            // A header line that only gets its letter.
            if (lo.letter && !line.hasNul && line.EndsWithCrLf() && out.size() == text.size() + 1 &&
                out.substr(0, 3) == text.substr(0, 3) && out.substr(4) == text.substr(3)) {
                recFlags |= kLetterFlag;
                clean = true;
            }
            recLines = 0;
            recClean = true;
            RecordNumber number = ParseRecordNumber(out, kind);
            if (number.present) {
                recFlags |= kNumberedFlag;
                if (number.big || number.value > UINT32_MAX) {
                    recFlags |= kBigFlag;
                    recNumber = static_cast<std::uint32_t>(c.big.size());
                    c.big.push_back(number.big ? std::move(number.digits) : std::to_string(number.value));
                } else {
                    recNumber = static_cast<std::uint32_t>(number.value);
                    if (PlainNumberId(text, number.value)) recFlags |= kPlainIdFlag;
                }
            }
        }
        recClean = recClean && clean;
        ++recLines;
        progressed(lines - 1);
    };
    // Where records are short (a record header every few lines, in a
    // sample of the chunk's start), plain lines (see PlainLine) are taken
    // here one by one, as the scan would take them: a record header looked
    // at, any other line a run of one; the scan has every other line, by
    // itself. Else the scan has them all, in its long runs.
    const char* limit = base + in.size();
    const char* end = base + c.end;
    const char* p = base + c.begin;
    {
        const char* sampleEnd = std::min(end, p + (64 << 10));
        std::uint64_t sampled = 0, headers = 0;
        for (const char* q = p; q < sampleEnd; ++q) {
            q = static_cast<const char*>(std::memchr(q, '\n', static_cast<std::size_t>(sampleEnd - q)));
            if (!q) break;
            ++sampled;
            headers += q + 1 < sampleEnd && q[1] == '0';
        }
        if (headers * 4 < sampled || sampled == 0) {
            platform::ScanLines(p, end, limit, filter, runOf, lineOf);
            p = end;
        }
    }
    // The lines are taken a block of 64 bytes at a time, from a line start:
    // the block's LF bytes, and the bytes that keep a line from being plain
    // (CR, NUL, and with high those from 126 up), as two masks; each line
    // that ends in the block is then told plain from the masks and its last
    // two bytes, with no second look at its bytes. A line that ends past
    // the block, and the last bytes of the input, take the way below.
    auto takeLine = [&](const char* from, const char* lf) {
        const char* next = lf + 1;
        if (!PlainLine(from, lf, limit, filter.high) || (!filter.watch.empty() && *from == filter.watch[0])) {
            platform::ScanLines(from, next, limit, filter, runOf, lineOf);
        } else if (*from == filter.lead) {
            Line line;
            line.begin = from;
            line.contentEnd = lf - 1;
            line.next = next;
            lineOf(line);
        } else {
            platform::LineRun run{from, next};
            run.lines = 1;
            run.atEnds = lf[-2] == '@';
            runOf(run);
        }
    };
    // What the lines taken here change, held in locals between the lines
    // looked at the usual way (which see them put back first): a plain
    // record header that closes a record of the usual kind is taken here
    // whole.
    struct Held {
        std::uint64_t lines, recLines, pointerLines, recStart, lastStart, longest, renamed, small[2], highest[2];
        std::uint32_t recNumber, recFlags;
        bool recClean, fast;
        Rec *at, *room;
    } h{};
    // Each held value with the one it stands for: copy(held, real).
    auto each = [&](auto&& copy) __attribute__((always_inline)) {
        copy(h.lines, lines);
        copy(h.recLines, recLines);
        copy(h.recStart, recStart);
        copy(h.lastStart, c.lastStart);
        copy(h.longest, c.longest);
        copy(h.renamed, c.renamed);
        for (int k = 0; k < 2; ++k) {
            copy(h.small[k], c.small[k]);
            copy(h.highest[k], c.highest[k]);
        }
        copy(h.recNumber, recNumber);
        copy(h.recFlags, recFlags);
        copy(h.recClean, recClean);
    };
    auto hold = [&]() __attribute__((always_inline)) {
        each([](auto& held, const auto& real) { held = real; });
        h.pointerLines = 0;
        h.fast = inRecord && !observed && !c.recs.empty();
        h.at = c.recs.end();
        h.room = c.recs.room();
    };
    auto putBack = [&]() __attribute__((always_inline)) {
        each([](const auto& held, auto& real) { real = held; });
        c.pointerLines += h.pointerLines;
        c.recs.Grown(h.at);
    };
    // Lines taken the usual way, with what is held put back first.
    std::uint64_t told = 0;  // the lines counted when the progress was last told
    auto aside = [&](auto&& take) __attribute__((always_inline)) {
        putBack();
        progressed(told);
        take();
        told = lines;
        hold();
    };
    hold();
    told = lines;
    while (p < end) {
#if defined(__SSE2__)
        if (limit - p >= 64) {
            const __m128i lfv = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), nul = _mm_setzero_si128(),
                          top = _mm_set1_epi8(126);
            std::uint64_t lfs = 0, bad = 0;
            for (int k = 0; k < 4; ++k) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
                __m128i b = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, nul));
                if (filter.high) b = _mm_or_si128(b, _mm_cmpeq_epi8(_mm_max_epu8(v, top), v));
                lfs |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfv)))} << (16 * k);
                bad |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(b))} << (16 * k);
            }
            if (end - p < 64) lfs &= (std::uint64_t{1} << (end - p)) - 1;
            if (lfs) {
                const char* block = p;
                const bool high = filter.high;
                const std::size_t watched = filter.watch.size();
                do {
                    const int i = __builtin_ctzll(lfs);
                    lfs &= lfs - 1;
                    const char* lf = block + i;
                    // (bad holds no bit below p. A line that begins with the
                    // watched text's first byte but not with the whole text
                    // is no more looked at than any other.)
                    if (lf - p < 2 || lf[-1] != '\r' || lf[-2] == ' ' || (bad & ((std::uint64_t{1} << (i - 1)) - 1)) ||
                        (watched && *p == filter.watch[0] && Watched(p, lf + 1, filter.watch))) {
                        aside([&] { takeLine(p, lf); });
                    } else if (*p != filter.lead) {
                        ++h.lines;
                        ++h.recLines;
                        h.pointerLines += lf[-2] == '@';
                    } else {
                        Line line;
                        line.begin = p;
                        line.contentEnd = lf - 1;
                        line.next = lf + 1;
                        const std::uint64_t offset = static_cast<std::uint64_t>(p - base);
                        const std::uint64_t length = offset - h.recStart;
                        if (!IsPlainHeader(line, plain)) {
                            aside([&] { lineOf(line); });
                        } else if (!h.fast || h.at == h.room || length >= Rec::kLongLength) {
                            aside([&] { lineOf(line); });
                        } else {
                            // The open record closed (as finish does it),
                            // the next one begun.
                            const std::uint32_t flags = h.recFlags | (h.recClean ? kCleanFlag : 0);
                            h.longest = std::max(h.longest, length);
                            Rec rec;
                            rec.number = h.recNumber;
                            rec.flags = flags;
                            rec.length = static_cast<std::uint32_t>(length);
                            RecArray::Store(h.at++, rec);
                            h.lastStart = h.recStart;
                            CountRecord(flags, h.recNumber, h.renamed, h.small, h.highest, c);
                            std::uint32_t next = kNumberedFlag;
                            if (plain.kind == RecordKind::kFamily) next |= kFamilyFlag;
                            if (!plain.letter)
                                next |= kRenamedFlag | kLetterFlag | (plain.leadingZero ? 0 : kPlainIdFlag);
                            h.recFlags = next;
                            h.recNumber = plain.value;
                            h.recStart = offset;
                            h.recLines = 1;
                            h.recClean = true;
                            ++h.lines;
                        }
                    }
                    p = lf + 1;
                    bad &= ~((std::uint64_t{2} << i) - 1);
                } while (lfs && filter.high == high && filter.watch.size() == watched);
                if (h.lines - told >= (1u << 16)) aside([] {});
                continue;
            }
        }
#endif
        const char* lf = FindLineFeed(p, end, limit);
        if (!lf) {
            aside([&] { platform::ScanLines(p, end, limit, filter, runOf, lineOf); });
            break;
        }
        aside([&] { takeLine(p, lf); });
        p = lf + 1;
    }
    putBack();
    progressed(told);
    finish(c.end);
    c.lines = lines;
}

// Where the first line that stops the folding lies, if it comes before the
// first record header (the usual place); kNowhere otherwise.
std::uint64_t CharsetInHeader(std::string_view in) {
    LineScanner scanner(in);
    Line line;
    std::string scratch, buffer;
    while (scanner.Next(line)) {
        std::string_view text = LineText(line, scratch);
        std::string_view t = TrimBlanks(text);
        if (DeclaresCharset(t)) return static_cast<std::uint64_t>(line.begin - in.data());
        if (RecordKindOf(OutputForm(in, line, text, Folding::kWindowsAnsi, buffer).text) != RecordKind::kNone)
            return kNowhere;
    }
    return kNowhere;
}

}  // namespace

Index BuildIndex(std::string_view in, Folding folding, ProgressObserver* observer, const EngineOptions& options) {
    Index ix;
    ix.folding = folding;
    const unsigned threads = ThreadCount(options, in.size());
    std::uint64_t chunkBytes = options.chunkBytes
                                   ? options.chunkBytes
                                   : std::max<std::uint64_t>(4u << 20, in.size() / (std::uint64_t{threads} * 4) + 1);
    if (threads == 1 && !options.chunkBytes) chunkBytes = in.size() + 1;
    for (std::uint64_t b = 0; b < in.size() || ix.chunks.empty();) {
        Chunk c;
        c.begin = b;
        c.end = in.size() - b > chunkBytes ? NextLineStart(in, b + chunkBytes) : in.size();
        ix.chunks.push_back(std::move(c));
        b = ix.chunks.back().end;
        if (in.empty()) break;
    }
    // Nothing folded: as if the first line stopped the folding.
    const std::uint64_t charsetInHeader = folding == Folding::kNone ? 0 : CharsetInHeader(in);
    for (Chunk& c : ix.chunks) c.declaredAtStart = folding == Folding::kNone || charsetInHeader < c.begin;

    // Read the chunks; the observer hears of each record in input order.
    std::atomic<std::uint64_t> progress{0};
    std::uint64_t linesBefore = 0, reported = 0;
    auto report = [&](std::uint64_t lines) {
        if (observer && lines > reported) {
            reported = lines;
            observer->Lines(lines);
        }
    };
    if (observer) observer->PhaseStarted(Phase::kReading, PhaseInfo{});
    InOrder(
        ix.chunks.size(), threads, ix.chunks.size(),
        [&](std::size_t i) { ScanChunk(in, ix.chunks[i], folding, &progress, observer != nullptr); },
        [&](std::size_t i) {
            const Chunk& c = ix.chunks[i];
            if (observer) {
                std::uint64_t lines = linesBefore + c.prefixLines;
                Chunk::Walk(c, [&](std::size_t j, const Rec& r, std::uint64_t start, std::uint64_t length) {
                    observer->RecordSeen(r.kind(), in.substr(start, length), lines + 1);
                    const std::uint64_t own = c.lineCounts[j] != UINT32_MAX
                                                  ? c.lineCounts[j]
                                                  : platform::CountLines(in.substr(start, length));
                    const std::uint64_t next = lines + own;
                    if ((lines >> 16) != (next >> 16)) report(next);
                    lines = next;
                });
            }
            linesBefore += c.lines;
        },
        [&] { report(progress.load(std::memory_order_relaxed)); });
    ix.lines = linesBefore;

    // A line that stops the folding past the header part: the chunks after
    // it that were read as folded are read again.
    ix.charset = charsetInHeader;
    for (const Chunk& c : ix.chunks)
        if (!c.declaredAtStart && c.charset != kNowhere) {
            ix.charset = c.charset;
            break;
        }
    std::vector<std::size_t> again;
    for (std::size_t i = 0; i < ix.chunks.size(); ++i)
        if (!ix.chunks[i].declaredAtStart && ix.chunks[i].begin > ix.charset) {
            ix.chunks[i].declaredAtStart = true;
            again.push_back(i);
        }
    InOrder(
        again.size(), threads, again.size(),
        [&](std::size_t k) { ScanChunk(in, ix.chunks[again[k]], folding, nullptr, false); }, [](std::size_t) {}, [] {});

    // Join the chunks: the lines at the start of a chunk belong to the record
    // that began before it.
    ix.size = in.size();
    ix.headerClean = true;
    ix.headerLines = 0;
    Chunk* open = nullptr;  // the chunk of the record still open (its last); none: the header part
    bool headerOpen = true;
    auto close = [&](std::uint64_t end) {
        if (open) open->SetLength(open->recs.size() - 1, end - open->lastStart);
        else ix.headerEnd = end;
    };
    for (Chunk& c : ix.chunks) {
        close(c.recs.empty() ? c.end : c.firstStart);
        if (!c.prefixClean) {
            if (open) open->recs.back().flags &= ~kCleanFlag;
            else ix.headerClean = false;
        }
        if (headerOpen) ix.headerLines += c.prefixLines;
        if (!c.recs.empty()) {
            open = &c;
            headerOpen = false;
        }
        std::uint64_t bigBase = ix.big.size();
        for (std::string& d : c.big) ix.big.push_back(std::move(d));
        c.big.clear();
        ix.trailers.insert(ix.trailers.end(), c.trailers.begin(), c.trailers.end());
        ix.xrefs.insert(ix.xrefs.end(), c.xrefs.begin(), c.xrefs.end());
        std::vector<std::uint64_t>().swap(c.trailers);
        std::vector<std::uint64_t>().swap(c.xrefs);
        ix.pointerLines += c.pointerLines;
        ix.longest = std::max(ix.longest, c.longest);
        // (Counted as the chunk was read: its records are looked at again
        // only for the numbers that moved.)
        ix.renamed += c.renamed;
        for (int k = 0; k < 2; ++k) {
            ix.counts[k] += c.small[k] + c.longer[k] + c.unnumbered[k];
            ix.unnumbered[k] += c.unnumbered[k];
        }
        if (bigBase != 0 && c.longer[0] + c.longer[1] != 0)
            for (Rec& r : c.recs)
                if (r.big()) r.number += static_cast<std::uint32_t>(bigBase);
    }
    for (Chunk& c : ix.chunks) ix.longest = std::max(ix.longest, c.longest);
    if (observer) {
        report(ix.lines);
        observer->PhaseEnded(Phase::kReading, ix.lines);
    }
    return ix;
}

}  // namespace gedcom::engine
