// The tree's compact text: what it holds reads back whole, at every length
// around the one held in place, through copies, moves and appends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "gedcom/text.h"

namespace {

TEST(Text, HoldsEveryLengthAroundTheInlineOne) {
    for (std::size_t n : {0u, 1u, 7u, 14u, 15u, 16u, 17u, 64u, 100000u}) {
        std::string s(n, 'a');
        for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
        gedcom::Text t(s);
        EXPECT_EQ(t.size(), n);
        EXPECT_EQ(t.empty(), n == 0);
        EXPECT_EQ(t.view(), s);
        EXPECT_EQ(t.c_str()[n], '\0') << n;
        EXPECT_EQ(std::strlen(t.c_str()), n);

        gedcom::Text copy = t;
        EXPECT_EQ(copy, t);
        EXPECT_EQ(std::string(copy), s);
        gedcom::Text moved = std::move(copy);
        EXPECT_EQ(moved.view(), s);
        EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from text is empty

        gedcom::Text joined = t;
        joined += "xyz";
        EXPECT_EQ(joined.view(), s + "xyz") << n;
        joined = std::string_view(joined).substr(1);  // from its own bytes
        EXPECT_EQ(joined.view(), (s + "xyz").substr(1)) << n;
        joined.clear();
        EXPECT_TRUE(joined.empty());
    }
}

TEST(Text, AssignsComparesAndJoinsLikeAString) {
    gedcom::Text a = "Naissance";
    gedcom::Text b = std::string("une ville dont le nom est long");
    EXPECT_EQ(sizeof(gedcom::Text), 16u);
    EXPECT_TRUE(a == "Naissance");
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a < b);
    EXPECT_EQ("[" + a + "]", "[Naissance]");
    EXPECT_EQ(a + " " + b, "Naissance une ville dont le nom est long");
    EXPECT_EQ(b.find("ville"), 4u);
    EXPECT_EQ(b.substr(0, 3), "une");
    a = b;
    EXPECT_EQ(a, b);
    b = "court";
    EXPECT_EQ(b.view(), "court");
    EXPECT_EQ(a.view(), "une ville dont le nom est long");
    a = std::move(b);
    EXPECT_EQ(a.view(), "court");
}

}  // namespace
