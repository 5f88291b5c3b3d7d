// The French alphabetical order of the lists: accents and letter case are
// ignored for the order (and only break ties), names are shown as written.
#include <gtest/gtest.h>

#include <algorithm>

#include "gedcom/unicode.h"

namespace {

TEST(FrenchOrder, AccentsAndCaseAreIgnored) {
    std::vector<std::string> names = {"Zola",  "élise",  "Émile",   "EMILE", "Durand",   "d'Alembert",
                                      "Dupré", "DUPRE",  "Œuvre",   "Oeuf",  "Ångström", "Ábel",
                                      "Abel",  "Straße", "Strasse", "Çelik", "Cyrano",   "10e régiment"};
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return gedcom::CompareFrench(a, b) < 0; });
    const std::vector<std::string> expected = {"10e régiment", "Abel",  "Ábel",  "Ångström", "Çelik",  "Cyrano",
                                               "d'Alembert",   "DUPRE", "Dupré", "Durand",   "élise",  "EMILE",
                                               "Émile",        "Oeuf",  "Œuvre", "Strasse",  "Straße", "Zola"};
    EXPECT_EQ(names, expected);
}

TEST(FrenchOrder, KeysAndCapitals) {
    EXPECT_EQ(gedcom::OrderKey("Lefèvre-Dupré"), "LEFEVREDUPRE");
    EXPECT_EQ(gedcom::OrderKey("Œuvre"), "OEUVRE");
    EXPECT_EQ(gedcom::OrderKey("Петров"), "ПЕТРОВ");
    EXPECT_EQ(gedcom::UpperText("Hélène Lefèvre-Dupré ÿ"), "HÉLÈNE LEFÈVRE-DUPRÉ Ÿ");
    EXPECT_EQ(gedcom::UpperText("петров"), "ПЕТРОВ");
}

}  // namespace
