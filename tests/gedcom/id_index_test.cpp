// The records by identifier: numbered identifiers found by their number,
// any other through the table, the first record of an identifier kept, and
// a pointer tried again with the kind's letter, whatever the order of the
// records and however large the numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gedcom/tree.h"

namespace {

TEST(IdIndex, FindsEachIdentifierAsTheOneTableDid) {
    gedcom::IdIndex index('I');
    index.Reserve(4);
    // In file order: record k is the k-th identifier.
    const std::vector<std::string> ids = {"I7", "I007",       "I0",  "12",       "I12", "X3", "I7",
                                          "I1", "I999999999", "II5", "I4000000", "",    "I-3"};
    std::vector<bool> added;
    for (std::size_t k = 0; k < ids.size(); ++k) added.push_back(index.Add(ids[k], static_cast<int>(k)));
    EXPECT_EQ(added,
              (std::vector<bool>{true, true, true, true, true, true, false, true, true, true, true, false, true}));
    struct Case {
        const char* pointer;
        int record;
    };
    const Case cases[] = {
        {"@I7@", 0},  // the first of its identifier
        {"I007", 1},  // leading zeros: another identifier
        {"@@I0@@", 2},
        {"@12@", 3},  // as written wins over the prefixed one
        {"@I12@", 4},
        {"X3", 5},
        {"7", 0},  // the letter added
        {"1", 7},
        {"0", 2},
        {"007", 1},
        {"999999999", 8},
        {"I999999999", 8},
        {"II5", 9},
        {"I5", 9},  // "II5" with the letter added
        {"4000000", 10},
        {"I2", gedcom::kNone},
        {"2", gedcom::kNone},
        {"@@", gedcom::kNone},
        {"", gedcom::kNone},
        {"-3", 12},
        {" @I1@ ", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(index.FindPointer(c.pointer), c.record) << c.pointer;
    EXPECT_EQ(index.Find("I7"), 0);
    EXPECT_EQ(index.Find("7"), gedcom::kNone);  // an identifier as written only
    std::vector<int> held;
    index.ForEach([&](int record) { held.push_back(record); });
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, (std::vector<int>{0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 12}));
}

}  // namespace
