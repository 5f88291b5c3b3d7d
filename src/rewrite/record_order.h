// The order of the output: the header part, then the individuals by
// increasing number (equal numbers in input order, those without a number
// after them), then the families the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rewrite/record_index.h"

namespace gedcom::engine {

struct Order {
    std::vector<const Rec*> items;  // [0] the header part, then individuals, then families
    std::size_t begin[4] = {0, 1, 1, 1};
    std::string highest[2];
};

// itemOf, when given, gets for each record (by its place in the input, all
// chunks together) its place among the items.
Order MakeOrder(const Index& ix, unsigned threads, std::vector<std::uint32_t>* itemOf);

}  // namespace gedcom::engine
