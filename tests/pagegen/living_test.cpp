// The crafted family's living granddaughter: named nowhere in the site.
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
        if (name == "GEDCOM.GED") continue;
        EXPECT_EQ(content.find("Léa"), std::string::npos) << name;
        EXPECT_EQ(content.find("Nantes"), std::string::npos) << name;
        EXPECT_EQ(content.find("folio 99"), std::string::npos) << name;
        if (name.rfind("indiv/", 0) != 0) {
            EXPECT_EQ(content.find("I7.htm"), std::string::npos) << name;
        }
    }
    // Her father's descendants say she is there, and no more.
    std::string jean = ReadFile(drive.site() / "indiv" / "I1.htm");
    EXPECT_NE(jean.find("<h2>Descendance</h2>\n<div class=\"descendance\">\n<ul>\n<li>avec conjoint inconnu\n<ul>\n"
                       "<li><span class=\"vivant\">Personne vivante</span></li>"),
              std::string::npos);
    std::string index = ReadFile(drive.site() / "personnes" / "index.htm");
    EXPECT_NE(index.find("6 individus. 1 personne vivante n'est pas listée."), std::string::npos) << index;
}

}  // namespace
