// The order of the output: the header part, then the individuals by
// increasing number (equal numbers in input order, those without a number
// after them), then the families the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rewrite/record_index.h"

namespace gedcom::engine {

// One place of the output: a record. While the order is made it holds a
// sort key instead (a number and a place in the input), so that the keys
// need no room of their own.
class Item {
public:
    Item() = default;
    Item(const Rec* r) : bits_(reinterpret_cast<std::uintptr_t>(r)) {}
    operator const Rec*() const { return reinterpret_cast<const Rec*>(static_cast<std::uintptr_t>(bits_)); }
    const Rec* operator->() const { return *this; }
    const Rec& operator*() const { return *static_cast<const Rec*>(*this); }

private:
    friend struct OrderKeys;
    std::uint64_t bits_;
};
static_assert(sizeof(Item) == sizeof(std::uint64_t));

// The items, their room taken but not filled until they are written.
class Items {
public:
    void Reset(std::size_t n) {
        data_.reset(new Item[n]);
        size_ = n;
    }
    std::size_t size() const { return size_; }
    Item& operator[](std::size_t i) { return data_[i]; }
    const Item& operator[](std::size_t i) const { return data_[i]; }

private:
    std::unique_ptr<Item[]> data_;
    std::size_t size_ = 0;
};

struct Order {
    Items items;  // [0] the header part, then individuals, then families
    std::size_t begin[4] = {0, 1, 1, 1};
    std::string highest[2];
};

// itemOf, when given, gets for each record (by its place in the input, all
// chunks together) its place among the items.
Order MakeOrder(const Index& ix, unsigned threads, std::vector<std::uint32_t>* itemOf);

}  // namespace gedcom::engine
