// The tree's compact list: it keeps its elements whole through growth,
// copies and moves, and ends each element it held exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gedcom/list.h"
#include "gedcom/text.h"

namespace {

// Counts the elements alive, to see that none is lost or ended twice.
struct Counted {
    // Each constructor, the move one included, adds one and the destructor takes one off, so a
    // moved-from element counts until it is destroyed.
    static int alive;
    std::string text;
    Counted() { ++alive; }
    explicit Counted(std::string t) : text(std::move(t)) { ++alive; }
    Counted(const Counted& o) : text(o.text) { ++alive; }
    Counted(Counted&& o) noexcept : text(std::move(o.text)) { ++alive; }
    // Assignment leaves the count alone, since it neither begins nor ends an element.
    Counted& operator=(const Counted&) = default;
    Counted& operator=(Counted&&) = default;
    ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(List, KeepsItsElementsThroughGrowthCopiesAndMoves) {
    {
        gedcom::List<Counted> list;
        EXPECT_EQ(sizeof list, 8u);
        EXPECT_TRUE(list.empty());
        // These texts are too long for the usual in-place string buffer, so an element copied as
        // raw bytes or ended twice would touch freed heap memory.
        for (int i = 0; i < 100; ++i) list.emplace_back("une valeur assez longue pour le tas " + std::to_string(i));
        EXPECT_EQ(Counted::alive, 100);
        ASSERT_EQ(list.size(), 100u);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(list[i].text, "une valeur assez longue pour le tas " + std::to_string(i));

        gedcom::List<Counted> copy = list;
        EXPECT_EQ(Counted::alive, 200);
        EXPECT_EQ(copy.back().text, list.back().text);
        gedcom::List<Counted> moved = std::move(copy);
        EXPECT_EQ(Counted::alive, 200);
        EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from list is empty
        moved.resize(3);
        // 200 less the 97 elements cut from moved: 100 in list and 3 here.
        EXPECT_EQ(Counted::alive, 103);
        moved.pop_back();
        EXPECT_EQ(moved.size(), 2u);
        list = moved;
        // The 100 old elements of list are ended and two copied in, which makes 2 + 2.
        EXPECT_EQ(Counted::alive, 4);
        EXPECT_EQ(list.front().text, moved.front().text);
        moved.clear();
        // Unlike std::vector, whose clear() keeps its capacity, this list gives its storage back.
        EXPECT_EQ(moved.capacity(), 0u);
        EXPECT_EQ(Counted::alive, 2);
    }
    // Read after the inner block, once the destructors of all three lists have run.
    EXPECT_EQ(Counted::alive, 0);
}

TEST(List, ReadsAsAVector) {
    gedcom::List<int> list = {3, 1, 2};
    EXPECT_TRUE(list == std::vector<int>({3, 1, 2}));
    std::stable_sort(list.begin(), list.end());
    EXPECT_TRUE(list == (gedcom::List<int>{1, 2, 3}));
    list = std::vector<int>{7};
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], 7);
    list.reserve(10);
    // The capacity is exactly what was asked for, where std::vector promises no more than at least
    // that.
    EXPECT_EQ(list.capacity(), 10u);
    EXPECT_EQ(list[0], 7);

    gedcom::List<gedcom::Text> texts;
    texts.push_back("court");
    texts.push_back(std::string(40, 'x'));
    EXPECT_EQ(texts[1].size(), 40u);
    EXPECT_EQ(texts.front(), "court");
}

}  // namespace
