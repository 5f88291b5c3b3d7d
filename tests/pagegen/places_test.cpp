// The crafted family's places: how a place is shown, and the index and
// pages of the places, linked both ways and with the map.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "gedcom/tree.h"
#include "pagegen/generator.h"
#include "pagegen/site/style_sheet.h"
#include "pagegen_fixture.h"
#include "rich_family.h"

namespace {

using namespace pagegen_test;

TEST(Places, ShownWithABlankAfterEachCommaAndNoEmptyPart) {
    const std::pair<const char*, const char*> cases[] = {
        {",Évreux,,27229,Eure, ", "Évreux, 27229, Eure"},
        {"Rouen,Seine-Maritime", "Rouen, Seine-Maritime"},
        {"Paris", "Paris"},
        {" , ,", ""},
        {"", ""},
    };
    for (auto [written, shown] : cases) EXPECT_EQ(gedcom::TidyPlace(written), shown) << written;
}

TEST(Places, AnIndexAndAPagePerPlaceLinkedBothWaysWithTheMap) {
    TempDrive drive;
    drive.Prepare(kRich);
    pagegen::GenerateSite(nullptr);
    fs::path dir = drive.site() / "lieux";
    std::string index = ReadFile(dir / "index.htm");
    // Three spellings of Évreux are one place; Rouen the other.
    EXPECT_THAT(index, testing::HasSubstr("<p>2 lieux.</p>"));
    EXPECT_THAT(index, testing::HasSubstr("<li><a href=\"EVREUX-27229-EURE.htm\">Évreux, 27229, Eure</a> <span "
                                          "class=\"annees\">(3 événements)</span></li>"));
    EXPECT_THAT(index, testing::HasSubstr("<a href=\"ROUEN-SEINE-MARITIME.htm\">Rouen, Seine-Maritime</a>"));
    std::string evreux = ReadFile(dir / "EVREUX-27229-EURE.htm");
    EXPECT_THAT(evreux, testing::HasSubstr("<h1>Évreux, 27229, Eure</h1>"));
    EXPECT_THAT(evreux,
                testing::HasSubstr(
                    "coordonnées : <a class=\"carte\" "
                    "href=\"https://www.openstreetmap.org/?mlat=49.0241&amp;mlon=1.1508#map=13/49.0241/1.1508\""));
    // The events there in date order, each linked to its page.
    std::size_t pierre = evreux.find("<li>Naissance 1820 : <a href=\"../indiv/I2.htm\">Pierre DUPONT</a>");
    std::size_t marriage =
        evreux.find("<li>Mariage 1848 : <a href=\"../familles/F1.htm\">DUPONT Pierre et ROUX Marie</a>");
    std::size_t jean = evreux.find("<li>Naissance 1850 : <a href=\"../indiv/I1.htm\">Jean DUPONT</a>");
    ASSERT_NE(jean, std::string::npos) << evreux;
    EXPECT_LT(pierre, marriage);
    EXPECT_LT(marriage, jean);
    // And back from the events' rows, the coordinates left to the place's page.
    std::string page = ReadFile(drive.site() / "indiv" / "I1.htm");
    EXPECT_THAT(page,
                testing::HasSubstr("<td><a href=\"../lieux/EVREUX-27229-EURE.htm\">Évreux, 27229, Eure</a></td>"));
    EXPECT_THAT(page, testing::Not(testing::HasSubstr("openstreetmap")));
    EXPECT_THAT(page,
                testing::HasSubstr("<a href=\"../lieux/ROUEN-SEINE-MARITIME.htm\">Rouen, Seine-Maritime</a></td>"));
    EXPECT_THAT(ReadFile(drive.site() / "familles" / "F1.htm"),
                testing::HasSubstr("<a href=\"../lieux/EVREUX-27229-EURE.htm\">"));
    EXPECT_EQ(BrokenLinks(drive.site()), std::vector<std::string>{});
}

// A cut index names each range by its places' first names, the rest
// (region, country) apart, for the style sheet to leave out on a phone.
TEST(Places, TheRangesOfACutIndexKeepTheRestOfEachNameApart) {
    std::string gedcom = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 0; i < 311; ++i) {
        char place[32];
        std::snprintf(place, sizeof place, "Lieu%03d, Calvados, France", i);
        gedcom += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Jean /Dupont/\n1 BIRT\n2 DATE 1800\n2 PLAC " +
                  (i == 310 ? std::string("Paris") : std::string(place)) + "\n1 DEAT Y\n";
    }
    TempDrive drive;
    drive.Prepare(gedcom + "0 TRLR\n");
    pagegen::GenerateSite(nullptr);
    std::string index = ReadFile(drive.site() / "lieux" / "index.htm");
    const std::string rest = "<span class=\"lieu-suite\">, Calvados, France</span>";
    EXPECT_THAT(index, testing::HasSubstr("<li><a href=\"L.htm\">L (1)</a> : Lieu000" + rest + " – Lieu154" + rest +
                                          " (155)</li>"));
    EXPECT_THAT(index, testing::HasSubstr("<li><a href=\"P.htm\">P</a> : Paris (1)</li>"));
    EXPECT_THAT(pagegen::StyleSheet(), testing::HasSubstr(".lieu-suite { display: none; }"));
}

}  // namespace
