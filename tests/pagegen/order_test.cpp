// The French alphabetical order of the lists: accents and letter case are
// ignored for the order (and only break ties), names are shown as written.
#include <gtest/gtest.h>

#include <algorithm>

#include "pagegen/unicode.h"

namespace {

TEST(FrenchOrder, AccentsAndCaseAreIgnored) {
    std::vector<std::string> names = {"Zola",   "élise",     "Émile", "EMILE",  "Durand", "d'Alembert",
                                      "Dupré",  "DUPRE",     "Œuvre", "Oeuf",   "Ångström", "Ábel",
                                      "Abel",   "Straße",    "Strasse", "Çelik", "Cyrano", "10e régiment"};
    // CompareFrench gives a sign, as strcmp does, and std::sort needs a plain "less than". The
    // sort isn't stable, so names equal but for accents or case need the tie-break to land in a
    // fixed order.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return pagegen::CompareFrench(a, b) < 0; });
    // Œ sorts as OE and ß as SS: Oeuf precedes Œuvre because F comes before V. In a tie the
    // unaccented spelling goes first.
    const std::vector<std::string> expected = {"10e régiment", "Abel",   "Ábel",   "Ångström", "Çelik",  "Cyrano",
                                               "d'Alembert",   "DUPRE",  "Dupré",  "Durand",   "élise",  "EMILE",
                                               "Émile",        "Oeuf",   "Œuvre",  "Strasse",  "Straße", "Zola"};
    EXPECT_EQ(names, expected);
}

TEST(FrenchOrder, KeysAndCapitals) {
    // The key drops the hyphen and the accents, whereas UpperText below keeps both.
    EXPECT_EQ(pagegen::OrderKey("Lefèvre-Dupré"), "LEFEVREDUPRE");
    EXPECT_EQ(pagegen::OrderKey("Œuvre"), "OEUVRE");
    EXPECT_EQ(pagegen::OrderKey("Петров"), "ПЕТРОВ");
    EXPECT_EQ(pagegen::UpperText("Hélène Lefèvre-Dupré ÿ"), "HÉLÈNE LEFÈVRE-DUPRÉ Ÿ");
    EXPECT_EQ(pagegen::UpperText("петров"), "ПЕТРОВ");
}

}  // namespace
