/*
 * Checks the text helpers against tables of inputs and expected results, one table or more to a
 * function, each row run by a plain loop. Accented letters are written as single code page 437
 * bytes, since the helpers work byte by byte. The tables fix the edges that callers meet: empty
 * text, a zero width, an empty character set.
 */
#include "text/helpers.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::string in;
    std::string out;
};

TEST(SquashBlanks, CollapsesRunsAndTrimsEnds) {
    // Only the blank is squashed or trimmed: a tab survives even at either end.
    const Case cases[] = {
        {"", ""},
        {" ", ""},
        {"   ", ""},
        {"  HEREDIS   PC  3.0 ", "HEREDIS PC 3.0"},
        {"a \t b", "a \t b"},  // no two blanks touch: the tab stays with both blanks
        {"\tx\t", "\tx\t"},
    };
    for (const Case& c : cases) EXPECT_EQ(text::SquashBlanks(c.in), c.out) << "'" << c.in << "'";
}

TEST(CapitaliseWords, RaisesFirstLetterOfEachWord) {
    // A letter is raised at the start or after a separator and lowered elsewhere. In the É row the
    // accented byte already counts as the first letter, so the M after it is lowered.
    const Case cases[] = {
        {"", ""},
        {"JEAN-PIERRE", "Jean-Pierre"},
        {"marie  claire", "Marie  Claire"},
        {"o'neil", "O'Neil"},
        {"(jean)", "(Jean)"},
        {"a.b.c", "A.B.C"},
        {"jean-", "Jean-"},
        {"jean ", "Jean "},
        {"  jean", "  Jean"},
        {"\x90MILE", "\x90mile"},  // É (CP437 144) is not lowered
        {"\x82mile", "\x82mile"},  // é is not raised
        {"anne/marie", "Anne/Marie"},
        {"x{y}z[w]", "X{Y}Z[W]"},
    };
    for (const Case& c : cases) EXPECT_EQ(text::CapitaliseWords(c.in), c.out) << "'" << c.in << "'";
}

TEST(ReplaceAll, TranslatesCharactersOfTheSet) {
    struct R {
        std::string text, set, replacement, out;
    };
    // One character replaces one character: "xy" gives only its x, and an empty set or replacement
    // leaves the text alone.
    const R cases[] = {
        {"1,5", ",", ".", "1.5"},  {"", ",", ".", ""},         {"a,b", "", ".", "a,b"},       {"a,b", ",", "", "a,b"},
        {"a,b", ",", "xy", "axb"}, {"ABBA", "B", "C", "ACCA"}, {"a,b.c", ",.", " ", "a b c"},
    };
    for (const R& c : cases) {
        EXPECT_EQ(text::ReplaceAll(c.text, c.set, c.replacement), c.out);
        EXPECT_EQ(text::ReplaceAll(c.text, c.set, c.replacement).size(), c.text.size());
    }
}

TEST(CentreInField, CentresWithExtraBlankOnTheRight) {
    struct W {
        std::string text;
        int width;
        std::string out;
    };
    // The text's own blanks count: " a" in 4 has two spare cells, one on each side, giving "  a ".
    const W cases[] = {
        {"ab", 5, " ab  "}, {"abc", 6, " abc  "}, {"abcdef", 4, "abcd"}, {"abc def", 4, "abc "},
        {"", 3, "   "},     {"abc", 0, ""},       {" a", 4, "  a "},
    };
    for (const W& c : cases) EXPECT_EQ(text::CentreInField(c.text, c.width), c.out) << c.text << "/" << c.width;
    // The title has 26 characters, so 76 - 26 = 50 splits evenly.
    EXPECT_EQ(text::CentreInField("GEDCOM => CREATION DE SITE", 76),
              std::string(25, ' ') + "GEDCOM => CREATION DE SITE" + std::string(25, ' '));
}

TEST(RemoveChars, KeepsCharactersOutsideTheSet) {
    struct R {
        std::string text, set, out;
    };
    const R cases[] = {{"@I123@", "@", "I123"}, {"I123", "I", "123"}, {"", "@", ""}, {"ab", "", "ab"}, {"@@", "@", ""}};
    for (const R& c : cases) EXPECT_EQ(text::RemoveChars(c.text, c.set), c.out);
}

TEST(LeftInField, DropsLeadingBlanksAndFitsTheWidth) {
    struct W {
        std::string text;
        int width;
        std::string out;
    };
    // Leading blanks go before the cut, then the width applies: "12   x" in 5 loses its x.
    const W cases[] = {
        {"  12", 5, "12   "}, {"123456", 5, "12345"}, {"", 5, "     "}, {"1  ", 5, "1    "}, {"12   x", 5, "12   "}};
    for (const W& c : cases) EXPECT_EQ(text::LeftInField(c.text, c.width), c.out);
}

}  // namespace
