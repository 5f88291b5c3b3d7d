// The ancestor and descendant charts of the crafted family's pages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pagegen/generator.h"
#include "pagegen_fixture.h"
#include "rich_family.h"

namespace {

using namespace pagegen_test;

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Charts, FourGenerationsUpAndThreeDown) {
    TempDrive drive;
    drive.Prepare(kRich);
    pagegen::GenerateSite(nullptr);
    std::string jean = ReadFile(drive.site() / "indiv" / "I1.htm");
    std::string chart = jean.substr(jean.find("<h2>Ascendance</h2>"));
    chart = chart.substr(0, chart.find("</section>"));
    EXPECT_EQ(Count(chart, "<div class=\"case\">"), 15u);
    EXPECT_EQ(Count(chart, "<span class=\"inconnu\">?</span>"), 10u);
    EXPECT_THAT(
        chart, testing::HasSubstr(
                   "<div class=\"case\"><strong>Jean DUPONT</strong><br><span class=\"annees\">° 1850, † 1880</span>"));
    // Father and mother, then the father's line up to the great-grandfather.
    std::size_t at = 0;
    for (const char* id : {"I2", "I3", "I4", "I5"}) {
        std::size_t next = chart.find(std::string("href=\"../indiv/") + id + ".htm\"", at);
        EXPECT_NE(next, std::string::npos) << id;
        at = next;
    }
    EXPECT_THAT(chart, testing::Not(testing::HasSubstr("I6.htm")));  // a fifth generation
    EXPECT_THAT(chart, testing::HasSubstr("<h3>Arrière-grands-parents</h3>"));

    std::string marc = ReadFile(drive.site() / "indiv" / "I6.htm");
    std::string down = marc.substr(marc.find("<h2>Descendance</h2>"));
    down = down.substr(0, down.find("</section>"));
    std::size_t luc = down.find("I5.htm"), paul = down.find("I4.htm"), pierre = down.find("I2.htm");
    ASSERT_NE(pierre, std::string::npos) << down;
    EXPECT_LT(luc, paul);
    EXPECT_LT(paul, pierre);
    EXPECT_EQ(Count(down, "<ul>"), 6u);  // nested, a list of unions and one of their children a generation
    EXPECT_THAT(down, testing::Not(testing::HasSubstr("I1.htm")));  // a fourth generation
}

}  // namespace
