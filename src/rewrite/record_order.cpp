#include "rewrite/record_order.h"

#include <algorithm>
#include <utility>

#include "rewrite/work_sharing.h"

namespace gedcom::engine {

namespace {

// Sorts by the bits from `shift` on of each value (at most `bits` of them);
// stable, so that values equal in those bits keep their order. Each pass
// of at most 12 bits (as few passes as that allows) counts and scatters in
// `threads` parts.
void RadixSort(std::vector<std::uint64_t>& v, int shift, int bits, unsigned threads) {
    auto key = [shift](std::uint64_t x) { return x >> shift; };
    if (std::is_sorted(v.begin(), v.end(), [&](std::uint64_t a, std::uint64_t b) { return key(a) < key(b); })) return;
    const int passes = (bits + 7) / 8;
    const int kBits = passes ? (bits + passes - 1) / passes : 1;
    const std::size_t kBuckets = std::size_t{1} << kBits;
    const std::size_t n = v.size();
    const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(threads, n / 65536));
    std::vector<std::uint64_t> tmp(n);
    std::vector<std::size_t> count(parts * kBuckets);
    auto range = [n, parts](std::size_t p) {
        return std::pair<std::size_t, std::size_t>{n * p / parts, n * (p + 1) / parts};
    };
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

}  // namespace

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
    const std::size_t items = start[1] + small[1] + longer[1] + unnumbered[1];
    for (int k = 0; k < 2; ++k) o.begin[k + 1] = start[k];
    o.begin[3] = items;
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
        std::uint64_t g = firstRec[c];
        std::uint64_t s[2] = {smallAt[2 * c], smallAt[2 * c + 1]};
        for (const Rec& r : ix.chunks[c].recs) {
            const int k = r.family() ? 1 : 0;
            if (!r.numbered() || r.big()) {
            } else if (packed) {
                keys[k][s[k]++] = std::uint64_t{r.number} << 32 | g;
            } else {
                wide[k][s[k]++] = {r.number, g};
            }
            ++g;
        }
    });
    // Sorted before the items are made, so that the sort's room is given
    // back first.
    for (int k = 0; k < 2; ++k) {
        if (packed) {
            RadixSort(keys[k], 32, SignificantBits(highest[k]), threads);
        } else {
            std::stable_sort(wide[k].begin(), wide[k].end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        }
    }
    o.items.assign(items, nullptr);
    o.items[0] = &ix.header;
    ParallelFor(nc, threads, [&](std::size_t c) {
        if (!ix.chunks[c].unnumbered[0] && !ix.chunks[c].unnumbered[1]) return;
        std::uint64_t g = firstRec[c];
        std::uint64_t u[2] = {start[0] + small[0] + longer[0] + unnumberedAt[2 * c],
                              start[1] + small[1] + longer[1] + unnumberedAt[2 * c + 1]};
        for (const Rec& r : ix.chunks[c].recs) {
            const int k = r.family() ? 1 : 0;
            if (!r.numbered()) {
                place(g, u[k]);
                o.items[u[k]++] = &r;
            }
            ++g;
        }
    });
    // A record by its place: the chunk of each block of places first (a
    // chunk holds many blocks, so the step to the next is rarely taken).
    constexpr int kBlockShift = 16;
    std::vector<std::uint32_t> blockChunk((firstRec[nc] >> kBlockShift) + 1, 0);
    for (std::size_t c = 0, b = 0; b < blockChunk.size(); ++b) {
        while (c + 1 < nc && firstRec[c + 1] <= (std::uint64_t{b} << kBlockShift)) ++c;
        blockChunk[b] = static_cast<std::uint32_t>(c);
    }
    auto at = [&](std::uint64_t g) {
        std::size_t c = blockChunk[g >> kBlockShift];
        while (firstRec[c + 1] <= g) ++c;
        return &ix.chunks[c].recs[g - firstRec[c]];
    };
    for (int k = 0; k < 2; ++k) {
        if (packed) {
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
            for (std::size_t i = 0; i < wide[k].size(); ++i) {
                o.items[start[k] + i] = at(wide[k][i].second);
                place(wide[k][i].second, start[k] + i);
            }
        }
        // Numbers longer than 19 digits: few, sorted by their digits.
        std::vector<std::pair<const Rec*, std::uint64_t>> big;
        for (std::size_t c = 0; c < nc && longer[k]; ++c) {
            if (!ix.chunks[c].longer[k]) continue;
            std::uint64_t g = firstRec[c];
            for (const Rec& r : ix.chunks[c].recs) {
                if (r.big() && (r.family() ? 1 : 0) == k) big.push_back({&r, g});
                ++g;
            }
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

}  // namespace gedcom::engine
