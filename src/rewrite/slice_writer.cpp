#include "rewrite/slice_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/text_lines.h"
#include "rewrite/pointer_renames.h"
#include "rewrite/record_order.h"
#include "rewrite/work_sharing.h"

namespace gedcom::engine {

using platform::Line;
using platform::LineScanner;
using platform::LineText;

namespace {

// Writing, in slices of about a megabyte of input each: a slice runs from
// one position to the next in the output order (a record, and an offset in
// the input within that record, always at a line start).

// How far ahead the gather asks for the bytes of the records it copies
// (they lie anywhere: a memory latency each), and for how many of them: a
// record's every line, up to kAheadBytes, since the processor follows no
// stream through records this short.
constexpr std::size_t kAheadText = 24, kAheadBytes = 512;

struct Position {
    std::size_t item;
    std::uint64_t offset;
};

// The cuts of the items from first to last (exclusive), the first one at
// its start.
std::vector<Position> CutSlices(std::string_view in, const Order& o, std::uint64_t sliceBytes, std::size_t first,
                                std::size_t last) {
    std::vector<Position> cuts;
    cuts.push_back(Position{first, o.Start(first)});
    std::uint64_t acc = 0;
    auto run = std::lower_bound(o.runs.begin(), o.runs.end(), first,
                                [](const Order::Run& r, std::size_t i) { return r.first < i; });
    for (std::size_t i = first; i < last; ++i) {
        // A run whose length is known, shorter than a slice: taken whole,
        // the slice cut before it when the run would not fit in it (no
        // slice is made larger than the others would be).
        while (run != o.runs.end() && run->first < i) ++run;
        if (run != o.runs.end() && run->first == i && i + run->size <= last && run->bytes < sliceBytes) {
            if (acc > 0 && acc + run->bytes > sliceBytes) {
                cuts.push_back(Position{i, o.Start(i)});
                acc = 0;
            }
            acc += run->bytes;
            i += run->size - 1;
            if (acc >= sliceBytes && i + 1 < last) {
                cuts.push_back(Position{i + 1, o.Start(i + 1)});
                acc = 0;
            }
            continue;
        }
        std::uint64_t p = o.Start(i), e = o.End(i);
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
            cuts.push_back(Position{i + 1, o.Start(i + 1)});
            acc = 0;
        }
    }
    return cuts;
}

// All the cuts, and the end, found by `threads` threads over parts of the items.
std::vector<Position> CutSlices(std::string_view in, const Order& o, std::uint64_t sliceBytes, unsigned threads) {
    const std::size_t n = o.items.size();
    const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(threads, n / 65536));
    std::vector<std::vector<Position>> partCuts(parts);
    ParallelFor(parts, threads,
                [&](std::size_t p) { partCuts[p] = CutSlices(in, o, sliceBytes, n * p / parts, n * (p + 1) / parts); });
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
    // The records that begin in the slice, for the observer: the number
    // as shown, the lines.
    struct Begun {
        std::size_t item;
        std::uint64_t lines;
        std::uint64_t number;  // with held
        bool held = false;
        std::string digits;  // else
    };
    std::vector<Begun> begun;

    std::uint64_t pointers = 0;  // pointers renamed

    void Clear() {
        used = 0;
        pointers = 0;
        pieces.clear();
        begun.clear();
    }
    char* Reserve(std::size_t n) {
        if (cap - used < n) {
            // Room for a whole slice of the usual size at once (its pages
            // taken only as they are written): a buffer grown step by step
            // leaves the room it grew out of to the allocator, which keeps it.
            constexpr std::size_t kFirst = 2u << 20;
            std::size_t want = std::max({cap * 2, used + n, kFirst});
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
    SliceWriter(std::string_view in, const Index& ix, const Renames& renames, SliceOut& out, bool copy = false)
        : in_(in),
          charset_(ix.charset),
          folding_(ix.folding),
          renames_(renames.empty() ? nullptr : &renames),
          out_(out),
          direct_(copy ? SIZE_MAX : kDirect),
          charLine_(ix.charLineAt != kNowhere),
          charLineAt_(ix.charLineAt),
          headerEnd_(ix.headerEnd) {}

    // Part of item i of o, from and to at line starts in its record.
    void Range(const Order& order, std::size_t i, std::uint64_t from, std::uint64_t to) {
        const char* base = in_.data();
        const bool charLine = i == 0 && charLine_;
        const unsigned flags = order.Flags(i);
        const std::uint64_t start = order.Start(i);
        if ((flags & kItemClean) && !renames_ && !charLine) {
            if ((flags & kItemLetter) && from == start) {
                // "0 @", the letter, then the rest as it is (copied with them
                // when it is short).
                FlushSpan();
                const std::size_t rest = to - from - 3;
                const std::size_t copied = rest < direct_ ? rest : 0;
                char* o = out_.Reserve(4 + copied);
                std::memcpy(o, "0 @", 3);
                o[3] = order.Kind(i) == RecordKind::kFamily ? 'F' : 'I';
                std::memcpy(o + 4, base + from + 3, copied);
                out_.Commit(4 + copied);
                from += 3 + copied;
                if (from == to) return;
            }
            Span(base + from, to - from);
            return;
        }
        if (!charLine && (to <= charset_ || from >= charset_)) {
            // The lines that cannot change are copied in runs, the others
            // transformed one by one.
            platform::LineFilter filter;
            filter.lead = '0';
            filter.high = from < charset_ && folding_ != Folding::kNone;
            filter.flawsLookedAt = true;
            filter.atEndLookedAt = renames_ != nullptr;
            platform::ScanLines(
                base + from, base + to, base + in_.size(), filter,
                [&](const platform::LineRun& run) { Span(run.begin, static_cast<std::size_t>(run.end - run.begin)); },
                [&](const Line& line) {
                    FlushSpan();
                    Transformed(flags, start, line);
                });
            return;
        }
        FlushSpan();
        LineScanner scanner(base + from, base + to);
        Line line;
        while (scanner.Next(line)) {
            if (charLine && static_cast<std::uint64_t>(line.begin - base) == charLineAt_) AddCharLine();
            Transformed(flags, start, line);
        }
        if (charLine && to == charLineAt_ && to == headerEnd_) AddCharLine();
    }
    void Finish() { FlushSpan(); }

private:
    // One line of the record at start, as it is written out.
    void Transformed(unsigned flags, std::uint64_t start, const Line& line) {
        const char* base = in_.data();
        std::string_view text = LineText(line, scratch_);
        const bool before = static_cast<std::uint64_t>(line.begin - base) < charset_;
        std::string_view t = TrimBlanks(text);
        const bool fold = before && folding_ != Folding::kNone && HasFoldableByte(t);
        const bool continued = (t.size() != text.size() || fold) && IsConcLine(line.next, base + in_.size());
        char* o = out_.Reserve(MaxTransformedSize(text.size()) + Renames::kRoom + 2);
        std::size_t n = TransformLine(text, fold ? folding_ : Folding::kNone, continued, o);
        if (IsTrailer(std::string_view(o, n))) return;  // written once, at the end
        if (renames_) {
            if ((flags & kItemSuffix) && line.begin == base + start) {
                n = renames_->FixHeader(start, o, n);
            } else {
                std::size_t m = renames_->Apply(o, n);
                if (m != n) ++out_.pointers;
                n = m;
            }
        }
        o[n] = '\r';
        o[n + 1] = '\n';
        out_.Commit(n + 2);
    }

    // The header record of a file that is UTF-8 without saying so ends with this.
    void AddCharLine() {
        static constexpr std::string_view kLine = "1 CHAR UTF-8\r\n";
        std::memcpy(out_.Reserve(kLine.size()), kLine.data(), kLine.size());
        out_.Commit(kLine.size());
    }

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
    Folding folding_;
    const Renames* renames_;
    SliceOut& out_;
    std::size_t direct_;
    bool charLine_;  // "1 CHAR UTF-8" is added to the header part
    std::uint64_t charLineAt_, headerEnd_;
    std::string scratch_;
    const char* spanStart_ = nullptr;
    std::size_t spanSize_ = 0;
};

// What the observer is told of item i as it begins: its number as shown
// (from its header line, as the index read it) and its lines.
SliceOut::Begun Begins(std::string_view in, const Index& ix, const Order& o, std::size_t i) {
    SliceOut::Begun b{i, platform::CountLines(in.substr(o.Start(i), o.End(i) - o.Start(i))), 0, false, {}};
    if (o.HoldsNumber(i)) {
        b.number = o.Number(i);
        b.held = true;
    } else if (o.Numbered(i)) {
        LineScanner scanner(in.substr(o.Start(i)));
        Line line;
        std::string scratch, buffer;
        scanner.Next(line);
        const Folding folding = o.Start(i) < ix.charset ? ix.folding : Folding::kNone;
        RecordNumber number =
            ParseRecordNumber(OutputForm(in, line, LineText(line, scratch), folding, buffer).text, o.Kind(i));
        b.digits = number.big ? std::move(number.digits) : std::to_string(number.value);
    }
    return b;
}

void ProduceSlice(std::string_view in, const Index& ix, const Renames& rn, const Order& o, Position from, Position to,
                  SliceOut& out, bool observed) {
    out.Clear();
    SliceWriter writer(in, ix, rn, out);
    const std::size_t last = std::min(to.item, o.items.size() - 1);
    for (std::size_t i = from.item; i <= last && i < o.items.size(); ++i) {
        const std::uint64_t start = o.Start(i);
        std::uint64_t a = i == from.item ? from.offset : start;
        std::uint64_t b = i == to.item ? to.offset : o.End(i);
        // Each record lies somewhere else in the input: asked for early.
        if (i + kAheadText < o.items.size()) {
            const std::size_t ahead = i + kAheadText;
            const char* text = in.data() + o.Start(ahead);
            const std::uint64_t bytes =
                o.Flags(ahead) & kItemLong ? kAheadBytes : std::min<std::uint64_t>(o.Length(ahead), kAheadBytes);
            for (std::uint64_t k = 0; k < bytes; k += 64) __builtin_prefetch(text + k);
            if (bytes) __builtin_prefetch(text + bytes - 1);
        }
        // The slice holds the record's beginning (an empty header part too).
        if (observed && a == start && (i < to.item || start < to.offset)) out.begun.push_back(Begins(in, ix, o, i));
        if (a < b) writer.Range(o, i, a, b);
    }
    writer.Finish();
}

// The same for an input larger than the memory can hold: the slice, a
// large one, is gathered in one pass over the input in input order (the
// pages read once, in order), then put in output order.
void ProduceWindow(std::string_view in, const Index& ix, const Renames& rn, const Order& o,
                   const std::vector<std::uint32_t>& itemOf, Position from, Position to, SliceOut& out, bool observed) {
    out.Clear();
    const std::size_t first = from.item, last = std::min(to.item, o.items.size() - 1);
    if (first > last) return;
    std::vector<std::pair<std::size_t, std::size_t>> spans(last - first + 1, {0, 0});
    SliceWriter writer(in, ix, rn, out, true);
    auto produce = [&](std::size_t i) {
        std::uint64_t a = i == from.item ? from.offset : o.Start(i);
        std::uint64_t b = i == to.item ? to.offset : o.End(i);
        if (a >= b) return;
        std::size_t before = out.used;
        writer.Range(o, i, a, b);
        writer.Finish();
        spans[i - first] = {before, out.used - before};
    };
    if (first == 0) produce(0);
    for (const std::uint32_t i : itemOf)
        if (i >= first && i <= last) produce(i);
    out.pieces.clear();
    for (std::size_t i = first; i <= last; ++i) {
        if (spans[i - first].second)
            out.pieces.push_back(SliceOut::Piece{nullptr, spans[i - first].first, spans[i - first].second});
        const std::uint64_t start = o.Start(i);
        if (observed && (i > from.item || from.offset == start) && (i < to.item || start < to.offset))
            out.begun.push_back(Begins(in, ix, o, i));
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
            std::string limit = controllers.empty()       ? "/sys/fs/cgroup" + path + "/memory.max"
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

}  // namespace

NormaliseSummary WriteNormalised(std::string_view in, Index& ix, OutputSink& sink, ProgressObserver* observer,
                                 const EngineOptions& options) {
    unsigned threads = ThreadCount(options, in.size());
    const Renames rn = ResolveRenames(in, ix, threads);
    std::uint64_t pointers = 0;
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
    const std::vector<Position> cuts = CutSlices(in, o, sliceBytes, threads);
    const std::size_t slices = cuts.size() - 1;
    const std::size_t window = std::size_t{threads} * 4;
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
            if (windows) ProduceWindow(in, ix, rn, o, itemOf, cuts[s], cuts[s + 1], ring[s % ring.size()], observer);
            else ProduceSlice(in, ix, rn, o, cuts[s], cuts[s + 1], ring[s % ring.size()], observer);
        },
        [&](std::size_t s) {
            // Tell the observer of the records that begin in this slice.
            for (const SliceOut::Begun& r : ring[s % ring.size()].begun) {
                advanceTo(r.item);
                if (r.item > 0) {
                    std::string_view number = r.digits;
                    if (r.held) {
                        auto res = std::to_chars(digits, digits + sizeof digits, r.number);
                        number = std::string_view(digits, static_cast<std::size_t>(res.ptr - digits));
                    }
                    observer->RecordWritten(o.Kind(r.item), number, lines);
                }
                std::uint64_t next = lines + r.lines;
                if ((lines >> 16) != (next >> 16)) observer->Lines(reported = next);
                lines = next;
            }
            // Small pieces are gathered, so that the sink sees large writes.
            const SliceOut& out = ring[s % ring.size()];
            pointers += out.pointers;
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
    // The trailer, once, as the last line.
    if (!ix.trailers.empty()) {
        constexpr std::string_view kTrailer = "0 TRLR\r\n";
        if (staged + kTrailer.size() > kStage) flushStage();
        std::memcpy(stage.get() + staged, kTrailer.data(), kTrailer.size());
        staged += kTrailer.size();
        written += kTrailer.size();
    }
    flushStage();
    advanceTo(o.items.size());
    ended(phase);

    NormaliseSummary summary;
    summary.lines = ix.lines;
    summary.headerLines = ix.headerLines;
    summary.individuals = ix.counts[0];
    summary.families = ix.counts[1];
    summary.unnumberedIndividuals = ix.unnumbered[0];
    summary.unnumberedFamilies = ix.unnumbered[1];
    summary.highestIndividual = o.highest[0];
    summary.highestFamily = o.highest[1];
    summary.charsetDeclared = ix.charset != kNowhere;
    summary.bytesWritten = written;
    summary.renamedRecords = ix.renamed;
    summary.renamedPointers = pointers;
    summary.suffixed = rn.suffixed;
    summary.pointersKept = rn.pointersKept;
    summary.trailers = ix.trailers.size();
    if (!ix.trailers.empty()) {
        LineScanner scanner(in.substr(ix.trailers.back()));
        Line line;
        scanner.Next(line);
        // It is written last: moved when it was not the input's last line.
        summary.trailerMoved = ix.trailers.size() > 1 || line.next != in.data() + in.size();
    }
    return summary;
}
}  // namespace gedcom::engine
