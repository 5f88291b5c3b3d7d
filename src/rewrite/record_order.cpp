#include "rewrite/record_order.h"

#include <algorithm>
#include <utility>

#include "rewrite/work_sharing.h"

namespace gedcom::engine {

// The sort key an item holds while the order is made.
struct OrderKeys {
    static std::uint64_t& Of(Item& i) { return i.bits_; }
};

namespace {

std::uint64_t& Key(Item& i) { return OrderKeys::Of(i); }

int SignificantBits(std::uint64_t v);

void InsertionSort(Item* a, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i) {
        const std::uint64_t v = Key(a[i]);
        std::size_t j = i;
        for (; j > 0 && Key(a[j - 1]) > v; --j) Key(a[j]) = Key(a[j - 1]);
        Key(a[j]) = v;
    }
}

// The keys a[0..n) put in groups by their bits from shift to shift + d (all
// higher bits equal), in place: each key is swapped straight to the next
// free place of its group. begin gets where each group begins, and n.
void Partition(Item* a, std::size_t n, int shift, int d, std::size_t* begin) {
    const std::size_t groups = std::size_t{1} << d, mask = groups - 1;
    std::size_t next[std::size_t{1} << 11];
    std::fill(begin, begin + groups + 1, 0);
    for (std::size_t i = 0; i < n; ++i) ++begin[((Key(a[i]) >> shift) & mask) + 1];
    for (std::size_t g = 0; g < groups; ++g) begin[g + 1] += begin[g];
    std::copy(begin, begin + groups, next);
    for (std::size_t g = 0; g < groups; ++g) {
        while (next[g] < begin[g + 1]) {
            std::uint64_t v = Key(a[next[g]]);
            for (std::size_t h = (v >> shift) & mask; h != g; h = (v >> shift) & mask) {
                // Each group's next places asked for early: the groups
                // are too many streams for the processor to follow.
                __builtin_prefetch(&a[std::min(next[h] + 16, n - 1)], 1);
                std::swap(v, Key(a[next[h]++]));
            }
            Key(a[next[g]++]) = v;
        }
    }
}

// Sorts the keys a[0..n), whose bits from `top` up are all equal, in place
// and with no room of its own: by their most significant bits first, up to
// 11 bits at a time, short runs by insertion. The keys are distinct (each
// holds its record's place), so no order among equals is to keep.
void SortKeys(Item* a, std::size_t n, int top) {
    while (n > 32 && top > 0) {
        const int d = std::min({top, 11, std::max(4, SignificantBits(n) - 1)});
        const int shift = top - d;
        std::size_t begin[(std::size_t{1} << 11) + 1];
        Partition(a, n, shift, d, begin);
        // A group holding them all goes on to its next bits here.
        bool whole = false;
        for (std::size_t g = 0; g < (std::size_t{1} << d); ++g) {
            const std::size_t size = begin[g + 1] - begin[g];
            if (size == n) whole = true;
            else if (size > 1) SortKeys(a + begin[g], size, shift);
        }
        if (!whole) return;
        top = shift;
    }
    InsertionSort(a, n);
}

// Sorts the keys a[0..n), which are in input order and whose numbers agree
// from bit `bits` up: stable by the numbers' lower bits, 8 at a time,
// through a buffer of the thread's own (in the cache, for the groups of
// the first digit that this is for); larger runs are sorted in place.
void SortGroup(Item* a, std::size_t n, int bits) {
    constexpr std::size_t kMost = std::size_t{1} << 18;
    if (n <= 32) return InsertionSort(a, n);
    if (n > kMost) return SortKeys(a, n, 32 + bits);
    thread_local std::vector<std::uint64_t> buffer;
    buffer.resize(2 * n);
    std::uint64_t* from = buffer.data();
    std::uint64_t* to = from + n;
    for (std::size_t i = 0; i < n; ++i) from[i] = Key(a[i]);
    for (int low = 0; low < bits; low += 8) {
        const int shift = 32 + low;
        std::size_t count[257] = {};
        for (std::size_t i = 0; i < n; ++i) ++count[((from[i] >> shift) & 255) + 1];
        if (std::any_of(count + 1, count + 257, [n](std::size_t c) { return c == n; })) continue;
        for (int d = 0; d < 256; ++d) count[d + 1] += count[d];
        for (std::size_t i = 0; i < n; ++i) to[count[(from[i] >> shift) & 255]++] = from[i];
        std::swap(from, to);
    }
    for (std::size_t i = 0; i < n; ++i) Key(a[i]) = from[i];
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
    // The keys lie where their records go, among the items: each chunk
    // counts its numbers by their first digit (up to 8 bits), then puts each
    // key straight in its digit's group, in input order; the groups are then
    // sorted in place on the workers.
    o.items.Reset(items);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> wide[2];  // number, place in the input
    constexpr std::size_t kGroups = 256;
    int shift[2] = {0, 0};
    std::vector<std::uint64_t> nextKey;  // per chunk, kind and group: where its next key goes
    if (packed) {
        for (int k = 0; k < 2; ++k) shift[k] = std::max(0, SignificantBits(highest[k]) - 8);
        nextKey.assign(nc * 2 * kGroups, 0);
        ParallelFor(nc, threads, [&](std::size_t c) {
            std::uint64_t* count = &nextKey[c * 2 * kGroups];
            for (const Rec& r : ix.chunks[c].recs) {
                if (!r.numbered() || r.big()) continue;
                const int k = r.family() ? 1 : 0;
                ++count[k * kGroups + (r.number >> shift[k])];
            }
        });
    } else {
        for (int k = 0; k < 2; ++k) wide[k].resize(small[k]);
    }
    // Group by group, chunk by chunk.
    std::vector<std::pair<std::size_t, std::size_t>> groups;  // first item, size
    for (int k = 0; k < 2 && packed; ++k) {
        std::size_t total = start[k];
        for (std::size_t g = 0; g < kGroups; ++g) {
            const std::size_t first = total;
            for (std::size_t c = 0; c < nc; ++c) {
                std::uint64_t& here = nextKey[(c * 2 + k) * kGroups + g];
                const std::uint64_t size = here;
                here = total;
                total += size;
            }
            if (total > first + 1) groups.emplace_back(first, total - first);
        }
    }
    ParallelFor(nc, threads, [&](std::size_t c) {
        std::uint64_t g = firstRec[c];
        std::uint64_t s[2] = {smallAt[2 * c], smallAt[2 * c + 1]};
        std::uint64_t* next = packed ? &nextKey[c * 2 * kGroups] : nullptr;
        for (const Rec& r : ix.chunks[c].recs) {
            const int k = r.family() ? 1 : 0;
            if (!r.numbered() || r.big()) {
            } else if (packed) {
                Key(o.items[next[k * kGroups + (r.number >> shift[k])]++]) = std::uint64_t{r.number} << 32 | g;
            } else {
                wide[k][s[k]++] = {r.number, g};
            }
            ++g;
        }
    });
    std::vector<std::uint64_t>().swap(nextKey);
    if (packed) {
        ParallelFor(groups.size(), threads, [&](std::size_t i) {
            const std::size_t first = groups[i].first;
            SortGroup(&o.items[first], groups[i].second, shift[first < start[1] ? 0 : 1]);
        });
    } else {
        for (int k = 0; k < 2; ++k)
            std::stable_sort(wide[k].begin(), wide[k].end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
    }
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
            // Each key becomes its record.
            const std::size_t parts = std::max<std::size_t>(1, small[k] / 65536);
            ParallelFor(parts, threads, [&](std::size_t p) {
                std::size_t from = small[k] * p / parts, to = small[k] * (p + 1) / parts;
                for (std::size_t i = start[k] + from; i < start[k] + to; ++i) {
                    const std::uint64_t g = Key(o.items[i]) & UINT32_MAX;
                    o.items[i] = at(g);
                    place(g, i);
                }
            });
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
