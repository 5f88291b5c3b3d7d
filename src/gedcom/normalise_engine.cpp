#include "gedcom/normalise_engine.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/text_lines.h"
#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "platform/signal_cleanup.h"

namespace gedcom {

using platform::Line;
using platform::LineScanner;
using platform::LineText;

namespace {

constexpr std::uint64_t kNowhere = UINT64_MAX;

// ---------------------------------------------------------------------------
// Sharing work out: produce(i) for i = 0..n-1 on worker threads, consume(i)
// on the calling thread in increasing order as soon as produce(i) is done,
// with at most `window` items produced and not yet consumed. idle() runs on
// the calling thread about every 16 ms while it waits. With one thread,
// everything runs on the calling thread.

template <typename Produce, typename Consume, typename Idle>
void InOrder(std::size_t n, unsigned threads, std::size_t window, Produce produce, Consume consume, Idle idle) {
    if (threads <= 1 || n <= 1) {
        for (std::size_t i = 0; i < n; ++i) {
            produce(i);
            consume(i);
        }
        return;
    }
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        std::size_t next = 0, consumed = 0;
        bool stop = false;
        std::vector<char> done;
        std::vector<std::exception_ptr> errors;
    } sh;
    sh.done.assign(n, 0);
    sh.errors.resize(n);
    auto work = [&] {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock<std::mutex> lock(sh.m);
                sh.cv.wait(lock, [&] { return sh.stop || sh.next >= n || sh.next < sh.consumed + window; });
                if (sh.stop || sh.next >= n) return;
                i = sh.next++;
            }
            std::exception_ptr error;
            try {
                produce(i);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(sh.m);
                sh.done[i] = 1;
                sh.errors[i] = error;
            }
            sh.cv.notify_all();
        }
    };
    std::vector<std::thread> pool;
    struct Joiner {
        Shared& sh;
        std::vector<std::thread>& pool;
        ~Joiner() {
            {
                std::lock_guard<std::mutex> lock(sh.m);
                sh.stop = true;
            }
            sh.cv.notify_all();
            for (std::thread& t : pool) t.join();
        }
    } joiner{sh, pool};
    unsigned count = static_cast<unsigned>(std::min<std::size_t>(threads, n));
    for (unsigned t = 0; t < count; ++t) pool.emplace_back(work);
    for (std::size_t i = 0; i < n; ++i) {
        {
            std::unique_lock<std::mutex> lock(sh.m);
            while (!sh.done[i]) {
                if (!sh.cv.wait_for(lock, std::chrono::milliseconds(16), [&] { return sh.done[i] != 0; })) {
                    lock.unlock();
                    idle();
                    lock.lock();
                }
            }
            if (sh.errors[i]) std::rethrow_exception(sh.errors[i]);
        }
        consume(i);
        {
            std::lock_guard<std::mutex> lock(sh.m);
            sh.consumed = i + 1;
        }
        sh.cv.notify_all();
    }
}

// fn(i) for i = 0..n-1, shared out between up to `threads` threads.
template <typename Fn>
void ParallelFor(std::size_t n, unsigned threads, Fn fn) {
    if (threads <= 1 || n <= 1) {
        for (std::size_t i = 0; i < n; ++i) fn(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::exception_ptr error;
    std::mutex m;
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < n;) {
            try {
                fn(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(m);
                if (!error) error = std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    unsigned count = static_cast<unsigned>(std::min<std::size_t>(threads, n));
    for (unsigned t = 1; t < count; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    if (error) std::rethrow_exception(error);
}

unsigned ThreadCount(const EngineOptions& options, std::size_t size) {
    if (options.threads) return options.threads;
    if (size < (8u << 20)) return 1;
    unsigned hw = std::thread::hardware_concurrency();
    return std::clamp(hw, 1u, 8u);
}

// The first line start at or after p: just after a LF, or after a CR that
// no LF follows.
std::uint64_t NextLineStart(std::string_view in, std::uint64_t p) {
    if (p == 0) return 0;
    for (std::uint64_t q = p; q < in.size(); ++q) {
        char prev = in[q - 1];
        if (prev == '\n' || (prev == '\r' && in[q] != '\n')) return q;
    }
    return in.size();
}

// ---------------------------------------------------------------------------
// The index: where each record lies, its number, whether its bytes are
// already exactly what is written out.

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

void AddLines(Rec& r, std::uint64_t lines) {
    std::uint64_t total = r.lines + lines;
    if (total > UINT32_MAX) {
        r.lines = UINT32_MAX;
        r.flags &= ~kCleanFlag;
    } else {
        r.lines = static_cast<std::uint32_t>(total);
    }
}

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
// but the line end is needed, else the transformed text in buffer.
std::string_view OutputForm(std::string_view text, std::string_view t, bool fold, std::string& buffer, bool* changed) {
    *changed = (fold && HasFoldableByte(t)) || HeaderFixLetter(t) != 0;
    if (!*changed) return t;
    buffer.resize(MaxTransformedSize(text.size()));
    buffer.resize(TransformLine(text, fold, buffer.data()));
    return buffer;
}

void ScanChunk(std::string_view in, Chunk& c, std::atomic<std::uint64_t>* progress) {
    c.lines = c.prefixLines = 0;
    c.prefixClean = true;
    c.charset = kNowhere;
    c.recs.clear();
    c.big.clear();
    for (int k = 0; k < 2; ++k) c.small[k] = c.highest[k] = c.longer[k] = c.unnumbered[k] = 0;
    const char* base = in.data();
    LineScanner scanner(base + c.begin, base + c.end);
    Line line;
    std::string scratch, header;
    bool declared = c.declaredAtStart;
    bool inRecord = false;
    Rec rec;
    std::uint64_t recLines = 0;
    bool recClean = true;
    std::uint64_t lines = 0;

    auto finish = [&](std::uint64_t end) {
        if (!inRecord) {
            c.prefixLines = recLines;
            c.prefixClean = recClean;
            return;
        }
        (void)end;
        if (recClean) rec.flags |= kCleanFlag;
        AddLines(rec, recLines);
        c.recs.push_back(rec);
        const int k = rec.family() ? 1 : 0;
        if (!rec.numbered()) {
            ++c.unnumbered[k];
        } else if (rec.big()) {
            ++c.longer[k];
        } else {
            ++c.small[k];
            c.highest[k] = std::max(c.highest[k], rec.number);
        }
    };

    while (scanner.Next(line)) {
        ++lines;
        std::string_view text = LineText(line, scratch);
        std::string_view t = TrimBlanks(text);
        bool clean = !line.hasNul && line.EndsWithCrLf() && t.size() == text.size();
        const std::uint64_t offset = static_cast<std::uint64_t>(line.begin - base);
        if (!declared && !t.empty() && t[0] == '1' && DeclaresCharset(t)) {
            declared = true;
            c.charset = offset;
        }
        const bool fold = !declared;
        bool changed;
        std::string_view out = OutputForm(text, t, fold, header, &changed);
        if (changed) clean = false;
        RecordKind kind = RecordKindOf(out);
        if (kind != RecordKind::kNone) {
            finish(offset);
            inRecord = true;
            rec = Rec{};
            rec.start = offset;
            if (kind == RecordKind::kFamily) rec.flags |= kFamilyFlag;
            recLines = 0;
            recClean = true;
            RecordNumber number = ParseRecordNumber(out, kind);
            if (number.present) {
                rec.flags |= kNumberedFlag;
                if (number.big) {
                    rec.flags |= kBigFlag;
                    rec.number = c.big.size();
                    c.big.push_back(std::move(number.digits));
                } else {
                    rec.number = number.value;
                }
            }
        }
        recClean = recClean && clean;
        ++recLines;
        if (progress && (lines & 0xFFFF) == 0) progress->fetch_add(0x10000, std::memory_order_relaxed);
    }
    finish(c.end);
    if (!c.recs.empty()) c.recs.back().flags |= kLastFlag;
    c.tailEnd = c.end;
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
        bool changed;
        if (RecordKindOf(OutputForm(text, t, true, buffer, &changed)) != RecordKind::kNone) return kNowhere;
    }
    return kNowhere;
}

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

Index BuildIndex(std::string_view in, ProgressObserver* observer, const EngineOptions& options) {
    Index ix;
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
    const std::uint64_t charsetInHeader = CharsetInHeader(in);
    for (Chunk& c : ix.chunks) c.declaredAtStart = charsetInHeader < c.begin;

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
        [&](std::size_t i) { ScanChunk(in, ix.chunks[i], &progress); },
        [&](std::size_t i) {
            const Chunk& c = ix.chunks[i];
            if (observer) {
                std::uint64_t lines = linesBefore + c.prefixLines;
                for (std::size_t j = 0; j < c.recs.size(); ++j) {
                    const Rec& r = c.recs[j];
                    std::uint64_t end = j + 1 < c.recs.size() ? c.recs[j + 1].start : c.end;
                    observer->RecordSeen(r.kind(), std::string_view(in.data() + r.start, end - r.start), lines + 1);
                    std::uint64_t next = lines + r.lines;
                    if ((lines >> 16) != (next >> 16)) report(next);
                    lines = next;
                }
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
        again.size(), threads, again.size(), [&](std::size_t k) { ScanChunk(in, ix.chunks[again[k]], nullptr); },
        [](std::size_t) {}, [] {});

    // Join the chunks: the lines at the start of a chunk belong to the record
    // that began before it.
    ix.header = Rec{};
    ix.header.flags = kCleanFlag | kLastFlag;
    Rec* open = &ix.header;
    std::uint64_t* openEnd = &ix.headerEnd;
    for (Chunk& c : ix.chunks) {
        *openEnd = c.recs.empty() ? c.end : c.recs.front().start;
        if (!c.prefixClean) open->flags &= ~kCleanFlag;
        AddLines(*open, c.prefixLines);
        if (!c.recs.empty()) {
            open = &c.recs.back();
            openEnd = &c.tailEnd;
        }
        std::uint64_t bigBase = ix.big.size();
        for (std::string& d : c.big) ix.big.push_back(std::move(d));
        c.big.clear();
        for (Rec& r : c.recs) {
            if (r.big()) r.number += bigBase;
            int k = r.family() ? 1 : 0;
            ++ix.counts[k];
            if (!r.numbered()) ++ix.unnumbered[k];
        }
    }
    if (observer) {
        report(ix.lines);
        observer->PhaseEnded(Phase::kReading, ix.lines);
    }
    return ix;
}

// ---------------------------------------------------------------------------
// The order of the output.

// Sorts by the bits from `shift` on of each value (at most `bits` of them);
// stable, so that values equal in those bits keep their order. Each pass
// of 11 bits counts and scatters in `threads` parts.
void RadixSort(std::vector<std::uint64_t>& v, int shift, int bits, unsigned threads) {
    auto key = [shift](std::uint64_t x) { return x >> shift; };
    if (std::is_sorted(v.begin(), v.end(), [&](std::uint64_t a, std::uint64_t b) { return key(a) < key(b); })) return;
    constexpr int kBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    const std::size_t n = v.size();
    const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(threads, n / 65536));
    std::vector<std::uint64_t> tmp(n);
    std::vector<std::size_t> count(parts * kBuckets);
    auto range = [n, parts](std::size_t p) { return std::pair<std::size_t, std::size_t>{n * p / parts, n * (p + 1) / parts}; };
    for (int s = 0; s < bits; s += kBits) {
        ParallelFor(parts, threads, [&](std::size_t p) {
            std::size_t* c = &count[p * kBuckets];
            std::fill(c, c + kBuckets, 0);
            auto [from, to] = range(p);
            for (std::size_t i = from; i < to; ++i) ++c[(key(v[i]) >> s) & (kBuckets - 1)];
        });
        // Where each part's values of each bucket go: bucket by bucket, part by part.
        std::size_t total = 0;
        for (std::size_t b = 0; b < kBuckets; ++b)
            for (std::size_t p = 0; p < parts; ++p) {
                std::size_t here = count[p * kBuckets + b];
                count[p * kBuckets + b] = total;
                total += here;
            }
        ParallelFor(parts, threads, [&](std::size_t p) {
            std::size_t* c = &count[p * kBuckets];
            auto [from, to] = range(p);
            for (std::size_t i = from; i < to; ++i) tmp[c[(key(v[i]) >> s) & (kBuckets - 1)]++] = v[i];
        });
        v.swap(tmp);
    }
}

int SignificantBits(std::uint64_t v) { return v ? 64 - __builtin_clzll(v) : 0; }

struct Order {
    std::vector<const Rec*> items;  // [0] the header part, then individuals, then families
    std::size_t begin[4] = {0, 1, 1, 1};
    std::string highest[2];
};

// itemOf, when given, gets for each record (by its place in the input, all
// chunks together) its place among the items.
Order MakeOrder(const Index& ix, unsigned threads, std::vector<std::uint32_t>* itemOf) {
    Order o;
    const std::size_t nc = ix.chunks.size();
    // Per kind, where its numbered records of up to 19 digits, its longer
    // numbers and its records without a number begin among the items, and
    // where each chunk's share of them goes.
    std::uint64_t small[2] = {0, 0}, longer[2] = {0, 0}, unnumbered[2] = {0, 0}, highest[2] = {0, 0};
    std::vector<std::uint64_t> firstRec(nc + 1, 0);  // each chunk's first record, all chunks counted
    std::vector<std::uint64_t> smallAt(2 * nc), unnumberedAt(2 * nc);
    for (std::size_t c = 0; c < nc; ++c) {
        const Chunk& ch = ix.chunks[c];
        firstRec[c + 1] = firstRec[c] + ch.recs.size();
        for (int k = 0; k < 2; ++k) {
            smallAt[2 * c + k] = small[k];
            unnumberedAt[2 * c + k] = unnumbered[k];
            small[k] += ch.small[k];
            longer[k] += ch.longer[k];
            unnumbered[k] += ch.unnumbered[k];
            highest[k] = std::max(highest[k], ch.highest[k]);
        }
    }
    std::size_t start[2];
    start[0] = 1;
    start[1] = start[0] + small[0] + longer[0] + unnumbered[0];
    o.items.assign(start[1] + small[1] + longer[1] + unnumbered[1], nullptr);
    o.items[0] = &ix.header;
    for (int k = 0; k < 2; ++k) o.begin[k + 1] = start[k];
    o.begin[3] = o.items.size();
    const bool packed = firstRec[nc] <= UINT32_MAX && highest[0] <= UINT32_MAX && highest[1] <= UINT32_MAX;

    // Each chunk puts its records without a number in place, and its
    // numbers (number and place in the input in one value, when that fits).
    if (itemOf) itemOf->assign(firstRec[nc], 0);
    auto place = [itemOf](std::uint64_t g, std::size_t item) {
        if (itemOf) (*itemOf)[g] = static_cast<std::uint32_t>(item);
    };
    std::vector<std::uint64_t> keys[2];
    std::vector<std::pair<std::uint64_t, std::uint64_t>> wide[2];  // number, place in the input
    for (int k = 0; k < 2; ++k) (packed ? keys[k].resize(small[k]) : wide[k].resize(small[k]));
    ParallelFor(nc, threads, [&](std::size_t c) {
        const Chunk& ch = ix.chunks[c];
        std::uint64_t g = firstRec[c];
        std::uint64_t s[2] = {smallAt[2 * c], smallAt[2 * c + 1]};
        std::uint64_t u[2] = {start[0] + small[0] + longer[0] + unnumberedAt[2 * c],
                              start[1] + small[1] + longer[1] + unnumberedAt[2 * c + 1]};
        for (const Rec& r : ch.recs) {
            const int k = r.family() ? 1 : 0;
            if (!r.numbered()) {
                place(g, u[k]);
                o.items[u[k]++] = &r;
            } else if (r.big()) {
            } else if (packed) {
                keys[k][s[k]++] = r.number << 32 | g;
            } else {
                wide[k][s[k]++] = {r.number, g};
            }
            ++g;
        }
    });
    auto at = [&](std::uint64_t g) {
        std::size_t c = static_cast<std::size_t>(std::upper_bound(firstRec.begin(), firstRec.end(), g) - firstRec.begin() - 1);
        return &ix.chunks[c].recs[g - firstRec[c]];
    };
    for (int k = 0; k < 2; ++k) {
        if (packed) {
            RadixSort(keys[k], 32, SignificantBits(highest[k]), threads);
            const std::size_t parts = std::max<std::size_t>(1, keys[k].size() / 65536);
            ParallelFor(parts, threads, [&](std::size_t p) {
                std::size_t from = keys[k].size() * p / parts, to = keys[k].size() * (p + 1) / parts;
                for (std::size_t i = from; i < to; ++i) {
                    o.items[start[k] + i] = at(keys[k][i] & UINT32_MAX);
                    place(keys[k][i] & UINT32_MAX, start[k] + i);
                }
            });
            std::vector<std::uint64_t>().swap(keys[k]);
        } else {
            std::stable_sort(wide[k].begin(), wide[k].end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (std::size_t i = 0; i < wide[k].size(); ++i) {
                o.items[start[k] + i] = at(wide[k][i].second);
                place(wide[k][i].second, start[k] + i);
            }
        }
        // Numbers longer than 19 digits: few, sorted by their digits.
        std::vector<std::pair<const Rec*, std::uint64_t>> big;
        std::uint64_t g = 0;
        for (const Chunk& ch : ix.chunks)
            for (const Rec& r : ch.recs) {
                if (r.big() && (r.family() ? 1 : 0) == k) big.push_back({&r, g});
                ++g;
            }
        std::stable_sort(big.begin(), big.end(), [&ix](const auto& a, const auto& b) {
            const std::string& x = ix.big[a.first->number];
            const std::string& y = ix.big[b.first->number];
            return x.size() != y.size() ? x.size() < y.size() : x < y;
        });
        for (std::size_t i = 0; i < big.size(); ++i) {
            o.items[start[k] + small[k] + i] = big[i].first;
            place(big[i].second, start[k] + small[k] + i);
        }
        if (!big.empty()) o.highest[k] = ix.big[big.back().first->number];
        else if (small[k]) o.highest[k] = std::to_string(highest[k]);
    }
    return o;
}

// ---------------------------------------------------------------------------
// Writing, in slices of about a megabyte of input each: a slice runs from
// one position to the next in the output order (a record, and an offset in
// the input within that record, always at a line start).

struct Position {
    std::size_t item;
    std::uint64_t offset;
};

// The cuts of the items from first to last (exclusive), the first one at
// its start.
std::vector<Position> CutSlices(std::string_view in, const Index& ix, const Order& o, std::uint64_t sliceBytes,
                                std::size_t first, std::size_t last) {
    std::vector<Position> cuts;
    cuts.push_back(Position{first, o.items[first]->start});
    std::uint64_t acc = 0;
    for (std::size_t i = first; i < last; ++i) {
        std::uint64_t p = o.items[i]->start, e = ix.End(o.items[i]);
        for (;;) {
            std::uint64_t room = sliceBytes - acc;
            if (e - p <= room) {
                acc += e - p;
                break;
            }
            std::uint64_t q = NextLineStart(in, p + room);
            if (q >= e) {
                acc += e - p;
                break;
            }
            cuts.push_back(Position{i, q});
            acc = 0;
            p = q;
        }
        if (acc >= sliceBytes && i + 1 < last) {
            cuts.push_back(Position{i + 1, o.items[i + 1]->start});
            acc = 0;
        }
    }
    return cuts;
}

// All the cuts, and the end, found by `threads` threads over parts of the items.
std::vector<Position> CutSlices(std::string_view in, const Index& ix, const Order& o, std::uint64_t sliceBytes,
                                unsigned threads) {
    const std::size_t n = o.items.size();
    const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(threads, n / 65536));
    std::vector<std::vector<Position>> partCuts(parts);
    ParallelFor(parts, threads, [&](std::size_t p) {
        partCuts[p] = CutSlices(in, ix, o, sliceBytes, n * p / parts, n * (p + 1) / parts);
    });
    std::vector<Position> cuts;
    for (const std::vector<Position>& pc : partCuts) cuts.insert(cuts.end(), pc.begin(), pc.end());
    cuts.push_back(Position{n, 0});
    return cuts;
}

// The bytes of one slice: pieces of its own buffer and, for long runs that
// need no change, pieces of the input itself.
struct SliceOut {
    struct Piece {
        const char* external;  // nullptr: in the buffer, at offset
        std::uint64_t offset;
        std::uint64_t size;
    };
    std::unique_ptr<char[]> buf;
    std::size_t cap = 0, used = 0;
    std::vector<Piece> pieces;
    // The records that begin in the slice, for the observer.
    struct Begun {
        std::size_t item;
        std::uint64_t number;
        std::uint32_t lines;
        std::uint32_t flags;
    };
    std::vector<Begun> begun;

    void Clear() {
        used = 0;
        pieces.clear();
        begun.clear();
    }
    char* Reserve(std::size_t n) {
        if (cap - used < n) {
            std::size_t want = std::max(cap * 2, used + n);
            std::unique_ptr<char[]> bigger(new char[want]);
            if (used) std::memcpy(bigger.get(), buf.get(), used);
            buf = std::move(bigger);
            cap = want;
        }
        return buf.get() + used;
    }
    void Commit(std::size_t n) {
        if (!pieces.empty() && !pieces.back().external) pieces.back().size += n;
        else pieces.push_back(Piece{nullptr, used, n});
        used += n;
    }
    void External(const char* p, std::size_t n) { pieces.push_back(Piece{p, 0, n}); }
};

class SliceWriter {
public:
    // copy: every byte into the slice's buffer, none left in the input.
    SliceWriter(std::string_view in, std::uint64_t charset, SliceOut& out, bool copy = false)
        : in_(in), charset_(charset), out_(out), direct_(copy ? SIZE_MAX : kDirect) {}

    void Range(const Rec& r, std::uint64_t from, std::uint64_t to) {
        const char* base = in_.data();
        if (r.clean()) {
            Span(base + from, to - from);
            return;
        }
        FlushSpan();
        LineScanner scanner(base + from, base + to);
        Line line;
        while (scanner.Next(line)) {
            std::string_view text = LineText(line, scratch_);
            bool fold = static_cast<std::uint64_t>(line.begin - base) < charset_;
            char* o = out_.Reserve(MaxTransformedSize(text.size()) + 2);
            std::size_t n = TransformLine(text, fold, o);
            o[n] = '\r';
            o[n + 1] = '\n';
            out_.Commit(n + 2);
        }
    }
    void Finish() { FlushSpan(); }

private:
    static constexpr std::size_t kDirect = 64 << 10;

    void Span(const char* p, std::size_t n) {
        if (n == 0) return;
        if (spanSize_ && spanStart_ + spanSize_ == p) {
            spanSize_ += n;
            return;
        }
        FlushSpan();
        spanStart_ = p;
        spanSize_ = n;
    }
    void FlushSpan() {
        if (!spanSize_) return;
        if (spanSize_ >= direct_) {
            out_.External(spanStart_, spanSize_);
        } else {
            std::memcpy(out_.Reserve(spanSize_), spanStart_, spanSize_);
            out_.Commit(spanSize_);
        }
        spanSize_ = 0;
    }

    std::string_view in_;
    std::uint64_t charset_;
    SliceOut& out_;
    std::size_t direct_;
    std::string scratch_;
    const char* spanStart_ = nullptr;
    std::size_t spanSize_ = 0;
};

void ProduceSlice(std::string_view in, const Index& ix, const Order& o, Position from, Position to, SliceOut& out,
                  bool observed) {
    out.Clear();
    SliceWriter writer(in, ix.charset, out);
    const std::size_t last = std::min(to.item, o.items.size() - 1);
    for (std::size_t i = from.item; i <= last && i < o.items.size(); ++i) {
        const Rec& r = *o.items[i];
        std::uint64_t a = i == from.item ? from.offset : r.start;
        std::uint64_t b = i == to.item ? to.offset : ix.End(&r);
        if (i + 4 < o.items.size()) __builtin_prefetch(in.data() + o.items[i + 4]->start);
        // The slice holds the record's beginning (an empty header part too).
        if (observed && a == r.start && (i < to.item || r.start < to.offset))
            out.begun.push_back(SliceOut::Begun{i, r.number, r.lines, r.flags});
        if (a < b) writer.Range(r, a, b);
    }
    writer.Finish();
}

// The same for an input larger than the memory can hold: the slice, a
// large one, is gathered in one pass over the input in input order (the
// pages read once, in order), then put in output order.
void ProduceWindow(std::string_view in, const Index& ix, const Order& o, const std::vector<std::uint32_t>& itemOf,
                   Position from, Position to, SliceOut& out, bool observed) {
    out.Clear();
    const std::size_t first = from.item, last = std::min(to.item, o.items.size() - 1);
    if (first > last) return;
    std::vector<std::pair<std::size_t, std::size_t>> spans(last - first + 1, {0, 0});
    SliceWriter writer(in, ix.charset, out, true);
    auto produce = [&](std::size_t i, const Rec& r) {
        std::uint64_t a = i == from.item ? from.offset : r.start;
        std::uint64_t b = i == to.item ? to.offset : ix.End(&r);
        if (a >= b) return;
        std::size_t before = out.used;
        writer.Range(r, a, b);
        writer.Finish();
        spans[i - first] = {before, out.used - before};
    };
    if (first == 0) produce(0, ix.header);
    std::uint64_t g = 0;
    for (const Chunk& c : ix.chunks)
        for (const Rec& r : c.recs) {
            std::size_t i = itemOf[g++];
            if (i >= first && i <= last) produce(i, r);
        }
    out.pieces.clear();
    for (std::size_t i = first; i <= last; ++i) {
        if (spans[i - first].second) out.pieces.push_back(SliceOut::Piece{nullptr, spans[i - first].first, spans[i - first].second});
        const Rec& r = *o.items[i];
        if (observed && (i > from.item || from.offset == r.start) && (i < to.item || r.start < to.offset))
            out.begun.push_back(SliceOut::Begun{i, r.number, r.lines, r.flags});
    }
}

// How much memory the input may take: what the system has available, or
// less if this process's control group is limited.
std::uint64_t MemoryBudget() {
    std::uint64_t budget = UINT64_MAX;
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kb;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) budget = kb * 1024;
        std::fclose(f);
    }
    if (FILE* f = std::fopen("/proc/self/cgroup", "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, f)) {
            std::string l(line);
            while (!l.empty() && l.back() == '\n') l.pop_back();
            std::string::size_type a = l.find(':'), b = l.find(':', a + 1);
            if (a == std::string::npos || b == std::string::npos) continue;
            std::string controllers = l.substr(a + 1, b - a - 1), path = l.substr(b + 1);
            std::string limit = controllers.empty() ? "/sys/fs/cgroup" + path + "/memory.max"
                              : controllers == "memory" ? "/sys/fs/cgroup/memory" + path + "/memory.limit_in_bytes"
                                                        : "";
            if (limit.empty()) continue;
            if (FILE* g = std::fopen(limit.c_str(), "r")) {
                unsigned long long v;
                if (std::fscanf(g, "%llu", &v) == 1) budget = std::min<std::uint64_t>(budget, v);
                std::fclose(g);
            }
        }
        std::fclose(f);
    }
    return budget;
}

NormaliseSummary WriteNormalised(std::string_view in, Index& ix, OutputSink& sink, ProgressObserver* observer,
                                 const EngineOptions& options) {
    unsigned threads = ThreadCount(options, in.size());
    // Larger than the memory (with the index beside it): gathered in large
    // slices, each in one pass over the input.
    std::uint64_t records = ix.counts[0] + ix.counts[1];
    std::uint64_t sliceBytes = options.sliceBytes ? options.sliceBytes : (1u << 20);
    bool windows = options.windowBytes != 0;
    if (!windows && records < UINT32_MAX) {
        std::uint64_t index = records * 48 + (64u << 20);
        std::uint64_t budget = MemoryBudget();
        if (in.size() + index > budget) {
            windows = true;
            sliceBytes = std::max<std::uint64_t>(16u << 20, budget > index ? (budget - index) / 4 : 0);
        }
    }
    if (windows) {
        if (options.windowBytes) sliceBytes = options.windowBytes;
        threads = 1;
    }
    std::vector<std::uint32_t> itemOf;
    const Order o = MakeOrder(ix, threads, windows ? &itemOf : nullptr);
    const std::vector<Position> cuts = CutSlices(in, ix, o, sliceBytes, threads);
    const std::size_t slices = cuts.size() - 1;
    const std::size_t window = std::size_t{threads} * 2;
    std::vector<SliceOut> ring(threads <= 1 ? 1 : window);

    // The observer follows the output order, phase by phase.
    static const Phase kPhases[3] = {Phase::kWritingHeader, Phase::kWritingIndividuals, Phase::kWritingFamilies};
    int phase = 0;
    std::uint64_t lines = 0, reported = 0;
    char digits[24];
    auto started = [&](int p) {
        if (!observer) return;
        PhaseInfo info;
        if (p > 0) {
            info.records = ix.counts[p - 1];
            info.highest = o.highest[p - 1];
        }
        observer->PhaseStarted(kPhases[p], info);
    };
    auto ended = [&](int p) {
        if (!observer) return;
        if (lines != reported) observer->Lines(reported = lines);
        observer->PhaseEnded(kPhases[p], lines);
    };
    auto advanceTo = [&](std::size_t item) {
        while (phase < 2 && item >= o.begin[phase + 1]) {
            ended(phase);
            started(++phase);
        }
    };
    started(0);
    std::uint64_t written = 0;
    constexpr std::size_t kStage = 1 << 20, kSmall = 64 << 10;
    std::unique_ptr<char[]> stage(new char[kStage]);
    std::size_t staged = 0;
    auto flushStage = [&] {
        if (staged) sink.Write(stage.get(), staged);
        staged = 0;
    };
    InOrder(
        slices, threads, window,
        [&](std::size_t s) {
            if (windows) ProduceWindow(in, ix, o, itemOf, cuts[s], cuts[s + 1], ring[s % ring.size()], observer);
            else ProduceSlice(in, ix, o, cuts[s], cuts[s + 1], ring[s % ring.size()], observer);
        },
        [&](std::size_t s) {
            // Tell the observer of the records that begin in this slice.
            for (const SliceOut::Begun& r : ring[s % ring.size()].begun) {
                advanceTo(r.item);
                if (r.item > 0) {
                    std::string_view number;
                    if (r.flags & kBigFlag) {
                        number = ix.big[r.number];
                    } else if (r.flags & kNumberedFlag) {
                        auto res = std::to_chars(digits, digits + sizeof digits, r.number);
                        number = std::string_view(digits, static_cast<std::size_t>(res.ptr - digits));
                    }
                    observer->RecordWritten(r.flags & kFamilyFlag ? RecordKind::kFamily : RecordKind::kIndividual,
                                            number, lines);
                }
                std::uint64_t next = lines + r.lines;
                if ((lines >> 16) != (next >> 16)) observer->Lines(reported = next);
                lines = next;
            }
            // Small pieces are gathered, so that the sink sees large writes.
            const SliceOut& out = ring[s % ring.size()];
            for (const SliceOut::Piece& p : out.pieces) {
                const char* data = p.external ? p.external : out.buf.get() + p.offset;
                if (p.size >= kSmall) {
                    flushStage();
                    sink.Write(data, p.size);
                } else {
                    if (staged + p.size > kStage) flushStage();
                    std::memcpy(stage.get() + staged, data, p.size);
                    staged += p.size;
                }
                written += p.size;
            }
        },
        [] {});
    flushStage();
    advanceTo(o.items.size());
    ended(phase);

    NormaliseSummary summary;
    summary.lines = ix.lines;
    summary.headerLines = ix.header.lines;
    summary.individuals = ix.counts[0];
    summary.families = ix.counts[1];
    summary.unnumberedIndividuals = ix.unnumbered[0];
    summary.unnumberedFamilies = ix.unnumbered[1];
    summary.highestIndividual = o.highest[0];
    summary.highestFamily = o.highest[1];
    summary.charsetDeclared = ix.charset != kNowhere;
    summary.bytesWritten = written;
    return summary;
}

class StringSink : public OutputSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    void Write(const char* data, std::size_t size) override { out_.append(data, size); }

private:
    std::string& out_;
};

// ---------------------------------------------------------------------------
// Files.

WriteFunction g_write = nullptr;

ssize_t DoWrite(int fd, const void* data, std::size_t size) {
    return g_write ? g_write(fd, data, size) : ::write(fd, data, size);
}

// Writes to the temporary file, asking the system to start writing each
// few megabytes to disk at once, so that the final flush has little left.
class FileSink : public OutputSink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    void Write(const char* data, std::size_t size) override {
        while (size > 0) {
            ssize_t n = DoWrite(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                dos::ThrowErrno(errno, "WriteFile");
            }
            if (n == 0) dos::ThrowErrno(ENOSPC, "WriteFile");
            data += n;
            size -= static_cast<std::size_t>(n);
            written_ += static_cast<std::uint64_t>(n);
        }
        if (written_ - started_ >= kStartWriteback) {
            sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                            SYNC_FILE_RANGE_WRITE);
            started_ = written_;
        }
    }

private:
    static constexpr std::uint64_t kStartWriteback = 8u << 20;
    int fd_;
    std::uint64_t written_ = 0;
    std::uint64_t started_ = 0;
};

std::string Parent(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The DOS error for a file that cannot be opened: "Path not found" when a
// folder on its way is missing.
[[noreturn]] void ThrowOpenError(int err, const std::string& path, const char* operation) {
    if (err == ENOENT) {
        struct stat st;
        if (stat(Parent(path).c_str(), &st) != 0) throw dos::DosError(dos::kPathNotFound, operation);
        throw dos::DosError(dos::kFileNotFound, operation);
    }
    dos::ThrowErrno(err, operation);
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    int Close() {
        int rc = 0;
        if (fd_ >= 0) rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

class Mapping {
public:
    Mapping(int fd, std::size_t size) : size_(size) {
        if (size == 0) return;
        void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) dos::ThrowErrno(errno, "ReadFile");
        data_ = static_cast<const char*>(p);
    }
    ~Mapping() {
        if (data_) munmap(const_cast<char*>(data_), size_);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    std::string_view view() const { return data_ ? std::string_view(data_, size_) : std::string_view(); }
    void Advise(int advice) const {
        if (data_) madvise(const_cast<char*>(data_), size_, advice);
    }

private:
    const char* data_ = nullptr;
    std::size_t size_;
};

mode_t CurrentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

std::string WorkFileName() { return ".tilberon-" + std::to_string(getpid()) + ".tmp"; }

}  // namespace

std::string RecordKeyOf(std::string_view record, RecordKind kind) {
    LineScanner scanner(record);
    Line line;
    std::string scratch;
    if (!scanner.Next(line)) return RecordKey("", kind);
    return RecordKey(TransformLine(LineText(line, scratch), false), kind);
}

NormaliseSummary NormaliseText(std::string_view input, OutputSink& out, ProgressObserver* observer,
                               const EngineOptions& options) {
    Index ix = BuildIndex(input, observer, options);
    return WriteNormalised(input, ix, out, observer, options);
}

std::string NormaliseToString(std::string_view input, const EngineOptions& options) {
    std::string out;
    out.reserve(input.size() + input.size() / 16);
    StringSink sink(out);
    NormaliseText(input, sink, nullptr, options);
    return out;
}

bool IsWorkFileName(std::string_view name) {
    constexpr std::string_view kPrefix = ".tilberon-", kSuffix = ".tmp";
    if (name.size() <= kPrefix.size() + kSuffix.size() || name.substr(0, kPrefix.size()) != kPrefix ||
        name.substr(name.size() - kSuffix.size()) != kSuffix)
        return false;
    std::string_view pid = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    if (pid.size() > 10) return false;
    return std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int RemoveLeftOverWorkFiles(const std::string& hostFolder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(hostFolder.c_str()), closedir);
    if (!dir) return 0;
    const long self = static_cast<long>(getpid());
    std::vector<std::string> gone;
    while (dirent* e = readdir(dir.get())) {
        std::string_view name = e->d_name;
        if (!IsWorkFileName(name)) continue;
        long pid = std::strtol(e->d_name + 10, nullptr, 10);
        bool dead = pid == self || pid <= 0 || pid > INT_MAX ||
                    (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        if (dead) gone.emplace_back(name);
    }
    int failure = 0;
    for (const std::string& name : gone)
        if (unlink((hostFolder + "/" + name).c_str()) != 0 && errno != ENOENT && failure == 0) failure = errno;
    return failure;
}

void RemoveLeftOverWorkFiles() {
    int failure = RemoveLeftOverWorkFiles(Parent(dos::CurrentDrive().Resolve("GEDCOM.GED")));
    if (failure == EACCES || failure == EPERM || failure == EROFS)
        throw dos::DosError(dos::kPathFileAccessError, "DeleteWorkFile");
    if (failure != 0) throw dos::DosError(dos::kFileNotFound, "DeleteWorkFile");
}

void SetWriteFunctionForTesting(WriteFunction write) { g_write = write; }

NormaliseSummary NormaliseFile(const std::string& inputPath, const std::string& outputPath, ProgressObserver* observer,
                               const EngineOptions& options) {
    // The target: a link is followed, so that the file it names is the one
    // replaced. It must be writable by its mode bits, whoever runs this.
    std::string target = outputPath;
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    bool exists = false;
    struct stat targetStat;
    if (stat(target.c_str(), &targetStat) == 0) {
        exists = true;
        if (!S_ISREG(targetStat.st_mode) || (targetStat.st_mode & 0222) == 0)
            throw dos::DosError(dos::kPathFileAccessError, "OpenForOutput");
    } else if (errno != ENOENT) {
        ThrowOpenError(errno, target, "OpenForOutput");
    }

    Fd in(open(inputPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) ThrowOpenError(errno, inputPath, "OpenForInput");
    struct stat inStat;
    if (fstat(in.get(), &inStat) != 0) dos::ThrowErrno(errno, "OpenForInput");
    if (!S_ISREG(inStat.st_mode)) throw dos::DosError(dos::kPathFileAccessError, "OpenForInput");

    const std::string folder = Parent(target);
    {
        struct stat fst;
        if (stat(folder.c_str(), &fst) != 0 || !S_ISDIR(fst.st_mode)) throw dos::DosError(dos::kPathNotFound, "OpenForOutput");
    }
    RemoveLeftOverWorkFiles(folder);
    const std::string temp = folder + "/" + WorkFileName();
    platform::RegisterTempFile(temp);
    Fd out(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0 && errno == EEXIST && unlink(temp.c_str()) == 0)
        out.Reset(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        int err = errno;
        platform::UnregisterTempFile();
        ThrowOpenError(err, temp, "OpenForOutput");
    }

    try {
        Mapping map(in.get(), static_cast<std::size_t>(inStat.st_size));
        map.Advise(MADV_SEQUENTIAL);
        Index ix = BuildIndex(map.view(), observer, options);
        map.Advise(MADV_NORMAL);
        FileSink sink(out.get());
        NormaliseSummary summary = WriteNormalised(map.view(), ix, sink, observer, options);

        if (observer) observer->PhaseStarted(Phase::kCommitting, PhaseInfo{});
        mode_t mode = exists ? (targetStat.st_mode & 07777) : (0666 & ~CurrentUmask());
        if (fchmod(out.get(), mode) != 0) dos::ThrowErrno(errno, "CloseFile");
        if (exists && geteuid() == 0) (void)!fchown(out.get(), targetStat.st_uid, targetStat.st_gid);
        if (fsync(out.get()) != 0) dos::ThrowErrno(errno, "CloseFile");
        if (out.Close() != 0) dos::ThrowErrno(errno, "CloseFile");
        if (rename(temp.c_str(), target.c_str()) != 0) dos::ThrowErrno(errno, "RenameFile");
        platform::UnregisterTempFile();
        // The rename itself to disk. The new file is complete already; if
        // this fails, a crash could only bring the old file back whole.
        Fd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0) (void)fsync(dir.get());
        if (observer) observer->PhaseEnded(Phase::kCommitting, 0);
        return summary;
    } catch (...) {
        out.Close();
        unlink(temp.c_str());
        platform::UnregisterTempFile();
        throw;
    }
}

}  // namespace gedcom
