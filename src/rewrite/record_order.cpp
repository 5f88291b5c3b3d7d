#include "rewrite/record_order.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "rewrite/work_sharing.h"

namespace gedcom::engine {

namespace {

using Item = std::uint64_t;

std::uint64_t& Key(Item& i) { return i; }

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

// Sorts the keys a[0..n), which are in input order and whose numbers (from
// bit `low` of the keys up) agree from their bit `bits` up: stable by the
// numbers' lower bits, 8 at a time, through a buffer of the thread's own
// (in the cache, for the groups of the first digit that this is for);
// larger runs are sorted in place.
void SortGroup(Item* a, std::size_t n, int low, int bits) {
    constexpr std::size_t kMost = std::size_t{1} << 18;
    if (n <= 32) return InsertionSort(a, n);
    if (n > kMost) return SortKeys(a, n, low + bits);
    // Every digit counted in one pass; then each that tells the keys apart
    // moves them between the group and the buffer.
    constexpr int kDigits = 4;
    const int digits = std::min(kDigits, (bits + 7) / 8);
    std::size_t count[kDigits][257] = {};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t v = Key(a[i]) >> low;
        for (int d = 0; d < digits; ++d) ++count[d][((v >> (8 * d)) & 255) + 1];
    }
    thread_local std::vector<std::uint64_t> buffer;
    buffer.resize(n);
    std::uint64_t* from = &Key(a[0]);
    std::uint64_t* to = buffer.data();
    for (int d = 0; d < digits; ++d) {
        std::size_t* c = count[d];
        if (std::any_of(c + 1, c + 257, [n](std::size_t k) { return k == n; })) continue;
        for (int b = 0; b < 256; ++b) c[b + 1] += c[b];
        const int shift = low + 8 * d;
        for (std::size_t i = 0; i < n; ++i) to[c[(from[i] >> shift) & 255]++] = from[i];
        std::swap(from, to);
    }
    if (from != &Key(a[0])) std::copy(from, from + n, &Key(a[0]));
}

int SignificantBits(std::uint64_t v) { return v ? 64 - __builtin_clzll(v) : 0; }

// Puts the keys a[0..n), whose numbers (from bit `low` up) should be
// distinct and be those from base on with no gap, each at its number less
// base, through a buffer of the thread's own (in the cache). False, the
// keys left as they were, when they are not that.
bool PlaceGroup(Item* a, std::size_t n, int low, std::uint64_t base) {
    thread_local std::vector<std::uint64_t> buffer, taken;
    buffer.resize(n);
    taken.assign(n / 64 + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t at = (Key(a[i]) >> low) - base;
        if (at >= n || (taken[at >> 6] >> (at & 63) & 1)) return false;
        taken[at >> 6] |= std::uint64_t{1} << (at & 63);
        buffer[at] = Key(a[i]);
    }
    std::copy(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n), &Key(a[0]));
    return true;
}

// The items' layout: [number][start][length][flags] where the numbers,
// the starts and every length fit in 64 bits; else [start][length][flags],
// the numbers sorted apart.
struct Layout {
    bool compact = false;
    int numberShift = 64, startShift = 0;
    std::uint64_t startMask = 0, lengthMask = 0;

    std::uint64_t Make(std::uint64_t start, std::uint64_t length, unsigned flags) const {
        return start << startShift | length << kItemFlagBits | flags;
    }
};

unsigned ItemFlags(const Rec& r) {
    return (r.flags & kCleanFlag ? kItemClean : 0) | (r.flags & kLetterFlag ? kItemLetter : 0) |
           (r.flags & kSuffixFlag ? kItemSuffix : 0);
}

}  // namespace

Order MakeOrder(Index& ix, unsigned threads, std::vector<std::uint32_t>* itemOf) {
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
    for (int k = 0; k < 2; ++k) {
        o.begin[k + 1] = start[k];
        o.smallEnd[k] = start[k] + small[k];
        o.bigEnd[k] = o.smallEnd[k] + longer[k];
    }
    o.begin[3] = items;
    const bool packed = firstRec[nc] <= UINT32_MAX && highest[0] <= UINT32_MAX && highest[1] <= UINT32_MAX;

    Layout layout;
    {
        const int numberBits = std::max(1, SignificantBits(std::max(highest[0], highest[1])));
        const int startBits = std::max(1, SignificantBits(ix.size));
        const int lengthBits = 64 - kItemFlagBits - numberBits - startBits;
        layout.compact =
            !itemOf && packed && lengthBits >= 1 && lengthBits < 64 && SignificantBits(ix.longest) <= lengthBits;
        if (layout.compact) {
            layout.startShift = kItemFlagBits + lengthBits;
            layout.numberShift = layout.startShift + startBits;
            layout.startMask = (std::uint64_t{1} << startBits) - 1;
            layout.lengthMask = (std::uint64_t{1} << lengthBits) - 1;
        } else {
            layout.startShift = kItemFlagBits + 16;
            layout.startMask = (std::uint64_t{1} << (64 - layout.startShift)) - 1;
            layout.lengthMask = (std::uint64_t{1} << 16) - 1;
        }
        o.startShift = layout.startShift;
        o.numberShift = layout.compact ? layout.numberShift : 64;
        o.startMask = layout.startMask;
        o.lengthMask = layout.lengthMask;
    }
    // A record: its item, and its length apart when it is too long for it.
    std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> longs(nc);
    auto itemFor = [&](std::size_t c, const Rec& r, std::uint64_t at, std::uint64_t length) {
        unsigned flags = ItemFlags(r);
        if (length > layout.lengthMask) {
            longs[c].emplace_back(at, length);
            flags |= kItemLong;
            length = 0;
        }
        return layout.Make(at, length, flags);
    };

    // Each chunk puts its records without a number in place, and its
    // numbers (number and place in the input in one value, when that fits).
    if (itemOf) itemOf->assign(firstRec[nc], 0);
    auto place = [itemOf](std::uint64_t g, std::size_t item) {
        if (itemOf) (*itemOf)[g] = static_cast<std::uint32_t>(item);
    };
    // The keys lie where their records go, among the items: each chunk
    // counts its numbers by their first digit (up to 9 bits: few enough groups
    // that the writes into all of them stay in the cache), then puts each
    // key straight in its digit's group, in input order; the groups are then
    // sorted in place on the workers. Compact, a key is its record's item
    // under its number; else its number and the record's place.
    o.items.Reset(items);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> wide[2];  // number, place in the input
    constexpr int kGroupBits = 9;
    constexpr std::size_t kGroups = std::size_t{1} << kGroupBits;
    int shift[2] = {0, 0};
    std::vector<std::uint64_t> nextKey;  // per chunk, kind and group: where its next key goes
    // A kind whose numbers are known to be distinct and leave no gap from
    // the lowest to the highest needs no sort: each key's place is its
    // number less the lowest, among the kind's items (in its group).
    bool direct[2] = {false, false};
    std::uint64_t lowest[2] = {0, 0};
    if (packed) {
        for (int k = 0; k < 2; ++k) shift[k] = std::max(0, SignificantBits(highest[k]) - kGroupBits);
        nextKey.assign(nc * 2 * kGroups, 0);
        // Per chunk and kind: its records with a plain identifier, the lowest of their numbers.
        std::vector<std::uint64_t> plain(2 * nc, 0), low(2 * nc, UINT32_MAX);
        ParallelFor(nc, threads, [&](std::size_t c) {
            std::uint64_t* count = &nextKey[c * 2 * kGroups];
            std::uint64_t p[2] = {0, 0};
            std::uint32_t l[2] = {UINT32_MAX, UINT32_MAX};
            for (const Rec& r : ix.chunks[c].recs) {
                if (!r.numbered() || r.big()) continue;
                const int k = r.family() ? 1 : 0;
                ++count[k * kGroups + (r.number >> shift[k])];
                p[k] += r.flags & kPlainIdFlag ? 1 : 0;
                l[k] = std::min(l[k], r.number);
            }
            for (int k = 0; k < 2; ++k) {
                plain[2 * c + k] = p[k];
                low[2 * c + k] = l[k];
            }
        });
        for (int k = 0; k < 2; ++k) {
            std::uint64_t plainAll = 0;
            lowest[k] = UINT32_MAX;
            for (std::size_t c = 0; c < nc; ++c) {
                plainAll += plain[2 * c + k];
                lowest[k] = std::min(lowest[k], low[2 * c + k]);
            }
            direct[k] = ix.plainIdsDistinct && small[k] > 0 && plainAll == small[k] && longer[k] == 0 &&
                        highest[k] - lowest[k] + 1 == small[k];
        }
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
    // The records of longer numbers, per chunk in input order: their
    // digits, their place, their item.
    struct Big {
        std::uint32_t digits;
        int kind;
        std::uint64_t g, item;
    };
    std::vector<std::vector<Big>> bigs(nc);
    // Without the compact layout each record's item is made first, by its place.
    std::vector<std::uint64_t> itemOfRec;
    if (!layout.compact) {
        itemOfRec.resize(firstRec[nc]);
        ParallelFor(nc, threads, [&](std::size_t c) {
            Chunk::Walk(ix.chunks[c], [&](std::size_t j, const Rec& r, std::uint64_t at, std::uint64_t length) {
                itemOfRec[firstRec[c] + j] = itemFor(c, r, at, length);
            });
        });
    }
    ParallelFor(nc, threads, [&](std::size_t c) {
        Chunk& ch = ix.chunks[c];
        std::uint64_t s[2] = {smallAt[2 * c], smallAt[2 * c + 1]};
        std::uint64_t u[2] = {start[0] + small[0] + longer[0] + unnumberedAt[2 * c],
                              start[1] + small[1] + longer[1] + unnumberedAt[2 * c + 1]};
        std::uint64_t* next = packed ? &nextKey[c * 2 * kGroups] : nullptr;
        constexpr std::size_t kReleaseEvery = 1 << 16;
        Chunk::Walk(ch, [&](std::size_t j, const Rec& r, std::uint64_t at, std::uint64_t length) {
            const std::uint64_t g = firstRec[c] + j;
            const int k = r.family() ? 1 : 0;
            const std::uint64_t item = layout.compact ? itemFor(c, r, at, length) : itemOfRec[g];
            if (!r.numbered()) {
                place(g, u[k]);
                o.items[u[k]++] = item;
            } else if (r.big()) {
                bigs[c].push_back(Big{r.number, k, g, item});
            } else if (layout.compact) {
                o.items[next[k * kGroups + (r.number >> shift[k])]++] =
                    std::uint64_t{r.number} << layout.numberShift | item;
            } else if (packed) {
                o.items[next[k * kGroups + (r.number >> shift[k])]++] = std::uint64_t{r.number} << 32 | g;
            } else {
                wide[k][s[k]++] = {r.number, g};
            }
            // What is placed is not read again.
            if (layout.compact && (j + 1) % kReleaseEvery == 0) ch.recs.ReleaseBefore(j + 1);
        });
        if (layout.compact) ch.recs.Release();
    });
    std::vector<std::uint64_t>().swap(nextKey);
    if (packed) {
        const int low = layout.compact ? layout.numberShift : 32;
        std::vector<Order::Run> runs(layout.compact ? groups.size() : 0);
        std::atomic<bool> allShort{true};
        ParallelFor(groups.size(), threads, [&](std::size_t i) {
            const std::size_t first = groups[i].first, size = groups[i].second;
            const int k = first < start[1] ? 0 : 1;
            if (!direct[k] || !PlaceGroup(&o.items[first], size, low, lowest[k] + (first - start[k])))
                SortGroup(&o.items[first], size, low, shift[k]);
            if (!layout.compact) return;
            // The group's length in all, while it is in the cache.
            std::uint64_t bytes = 0;
            unsigned long_ = 0;
            for (std::size_t j = first; j < first + size; ++j) {
                const std::uint64_t item = o.items[j];
                long_ |= static_cast<unsigned>(item) & kItemLong;
                bytes += (item >> kItemFlagBits) & layout.lengthMask;
            }
            if (long_) allShort.store(false, std::memory_order_relaxed);
            runs[i] = Order::Run{first, size, bytes};
        });
        if (allShort.load()) o.runs = std::move(runs);
    } else {
        for (int k = 0; k < 2; ++k)
            std::stable_sort(wide[k].begin(), wide[k].end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    // The header part.
    {
        std::uint64_t length = ix.headerEnd;
        unsigned flags = ix.headerClean ? kItemClean : 0;
        if (length > layout.lengthMask) {
            o.longs.emplace_back(0, length);
            flags |= kItemLong;
            length = 0;
        }
        o.items[0] = layout.Make(0, length, flags);
    }
    for (const auto& l : longs) o.longs.insert(o.longs.end(), l.begin(), l.end());
    std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>>().swap(longs);
    for (int k = 0; k < 2; ++k) {
        if (layout.compact) {
            // Each key is its item already (its number above its start).
        } else if (packed) {
            // Each key becomes its record.
            const std::size_t parts = std::max<std::size_t>(1, small[k] / 65536);
            ParallelFor(parts, threads, [&](std::size_t p) {
                std::size_t from = small[k] * p / parts, to = small[k] * (p + 1) / parts;
                for (std::size_t i = start[k] + from; i < start[k] + to; ++i) {
                    const std::uint64_t g = Key(o.items[i]) & UINT32_MAX;
                    o.items[i] = itemOfRec[g];
                    place(g, i);
                }
            });
        } else {
            for (std::size_t i = 0; i < wide[k].size(); ++i) {
                o.items[start[k] + i] = itemOfRec[wide[k][i].second];
                place(wide[k][i].second, start[k] + i);
            }
        }
        // Numbers of 2^32 and more: few, sorted by their digits.
        std::vector<Big> big;
        for (std::size_t c = 0; c < nc; ++c)
            for (const Big& b : bigs[c])
                if (b.kind == k) big.push_back(b);
        std::stable_sort(big.begin(), big.end(), [&ix](const Big& a, const Big& b) {
            const std::string& x = ix.big[a.digits];
            const std::string& y = ix.big[b.digits];
            return x.size() != y.size() ? x.size() < y.size() : x < y;
        });
        for (std::size_t i = 0; i < big.size(); ++i) {
            o.items[start[k] + small[k] + i] = big[i].item;
            place(big[i].g, start[k] + small[k] + i);
        }
        if (!big.empty()) o.highest[k] = ix.big[big.back().digits];
        else if (small[k]) o.highest[k] = std::to_string(highest[k]);
    }
    // The room of the records given back (compact, as they were placed).
    for (Chunk& ch : ix.chunks) ch.recs.Release();
    return o;
}

}  // namespace gedcom::engine
