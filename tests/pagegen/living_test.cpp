// The crafted family's living granddaughter: named nowhere in the site.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pagegen/generator.h"
#include "pagegen_fixture.h"
#include "rich_family.h"

namespace {

using namespace pagegen_test;

TEST(Living, NamedInNoIndexSearchPlaceSourceOrChart) {
    TempDrive drive;
    drive.Prepare(kRich);
    pagegen::GenerateSite(nullptr);
    for (const auto& [name, content] : drive.SiteFiles()) {
        // A GEDCOM.GED among the site's files is left out, so this test says nothing about its
        // contents.
        if (name == "GEDCOM.GED") continue;
        EXPECT_THAT(content, testing::Not(testing::HasSubstr("Léa"))) << name;
        EXPECT_THAT(content, testing::Not(testing::HasSubstr("Nantes"))) << name;
        EXPECT_THAT(content, testing::Not(testing::HasSubstr("folio 99"))) << name;
        // rfind with position 0 tests only the start of the name. Pages under indiv are excused
        // from this one check, but not from the three above.
        if (name.rfind("indiv/", 0) != 0) {
            EXPECT_THAT(content, testing::Not(testing::HasSubstr("I7.htm"))) << name;
        }
    }
    // Her father's descendants say she is there, and no more.
    std::string jean = ReadFile(drive.site() / "indiv" / "I1.htm");
    EXPECT_THAT(jean, testing::HasSubstr(
                          "<h2>Descendance</h2>\n<div class=\"descendance\">\n<ul>\n<li>avec conjoint inconnu\n<ul>\n"
                          "<li><span class=\"vivant\">Personne vivante</span></li>"));
    std::string index = ReadFile(drive.site() / "personnes" / "index.htm");
    // The living person is counted though not named: six listed and one withheld make up the seven
    // of the family.
    EXPECT_THAT(index, testing::HasSubstr("6 individus. 1 personne vivante n'est pas listée."));
}

}  // namespace
