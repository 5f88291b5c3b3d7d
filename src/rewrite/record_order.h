// The order of the output: the header part, then the individuals by
// increasing number (equal numbers in input order, those without a number
// after them), then the families the same way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rewrite/record_index.h"

namespace gedcom::engine {

// One place of the output: where its record begins, how long it is and
// what the writer needs to know of it (the kItem flags), in 8 bytes. While
// the order is made, its number lies above these (the number and the start
// in one value sort as the output order), or it holds a sort key instead.
constexpr unsigned kItemClean = 1,  // kCleanFlag
    kItemLetter = 2,                // kLetterFlag
    kItemSuffix = 4,                // kSuffixFlag
    kItemLong = 8;                  // its length is in Order::longs
constexpr int kItemFlagBits = 4;

// The items, their room taken but not filled until they are written.
class Items {
public:
    void Reset(std::size_t n) {
        data_.reset(new std::uint64_t[n]);
        size_ = n;
    }
    std::size_t size() const { return size_; }
    std::uint64_t& operator[](std::size_t i) { return data_[i]; }
    const std::uint64_t& operator[](std::size_t i) const { return data_[i]; }

private:
    std::unique_ptr<std::uint64_t[]> data_;
    std::size_t size_ = 0;
};

struct Order {
    Items items;  // [0] the header part, then individuals, then families
    std::size_t begin[4] = {0, 1, 1, 1};
    // Per kind, where its records with a number up to 2^32 end, and those
    // with a larger one.
    std::size_t smallEnd[2] = {1, 1}, bigEnd[2] = {1, 1};
    std::string highest[2];
    int startShift = 0;
    int numberShift = 64;  // below 64: the records' numbers (up to 2^32) lie there
    std::uint64_t startMask = 0, lengthMask = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> longs;  // start and length of each kItemLong item, by start
    // Runs of items whose lengths were added up as they were put in order
    // (no kItemLong among them), by their first item: the writing cuts its
    // slices without a look at each of their items.
    struct Run {
        std::size_t first = 0, size = 0;
        std::uint64_t bytes = 0;
    };
    std::vector<Run> runs;

    unsigned Flags(std::size_t i) const { return static_cast<unsigned>(items[i]) & ((1u << kItemFlagBits) - 1); }
    std::uint64_t Start(std::size_t i) const { return (items[i] >> startShift) & startMask; }
    std::uint64_t Length(std::size_t i) const {
        if (!(Flags(i) & kItemLong)) return (items[i] >> kItemFlagBits) & lengthMask;
        const std::uint64_t start = Start(i);
        return std::lower_bound(longs.begin(), longs.end(), std::pair<std::uint64_t, std::uint64_t>(start, 0))->second;
    }
    std::uint64_t End(std::size_t i) const { return Start(i) + Length(i); }
    RecordKind Kind(std::size_t i) const { return i >= begin[2] ? RecordKind::kFamily : RecordKind::kIndividual; }
    // The item has a number (it lies before the records without one of its kind).
    bool Numbered(std::size_t i) const { return i > 0 && i < bigEnd[i >= begin[2] ? 1 : 0]; }
    // Its number below 2^32, when the items hold it.
    bool HoldsNumber(std::size_t i) const { return numberShift < 64 && i > 0 && i < smallEnd[i >= begin[2] ? 1 : 0]; }
    std::uint64_t Number(std::size_t i) const { return items[i] >> numberShift; }
};

// The order of the records; their room in the index is given back as they
// are placed (but with itemOf). itemOf, when given, gets for each record
// (by its place in the input, all chunks together) its place among the items.
Order MakeOrder(Index& ix, unsigned threads, std::vector<std::uint32_t>* itemOf);

}  // namespace gedcom::engine
