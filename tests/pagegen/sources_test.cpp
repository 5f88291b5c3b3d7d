// The crafted family's sources and citations: what the reader makes of
// them, and the pages that show them, linked both ways.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gedcom/tree.h"
#include "pagegen/generator.h"
#include "pagegen_fixture.h"
#include "rich_family.h"

namespace {

using namespace pagegen_test;

// A repository pointer holding the byte that parts a repository from its
// call number is read as text, in the file's character set, never as its
// bytes as they stand: here a pointer to no record, so only the number.
TEST(Sources, ARepositoryPointerWithAControlByteIsReadAsText) {
    gedcom::Tree tree = gedcom::ReadTree(
        "0 HEAD\n1 CHAR ANSI\n0 @S1@ SOUR\n1 REPO @R\xE9\x1f"
        "1@\n2 CALN 3 E 12\n0 TRLR\n");
    ASSERT_EQ(tree.sources.size(), 1u);
    EXPECT_EQ(tree.sources[0].repository, "cote 3 E 12");
}

TEST(Sources, ReadWithTheirRepositoryAndEveryCitation) {
    gedcom::Tree tree = gedcom::ReadTree(kRich);
    ASSERT_EQ(tree.sources.size(), 2u);
    const gedcom::Source& s = tree.sources[0];
    EXPECT_EQ(s.title, "Registre paroissial d'\xC3\x89vreux");
    EXPECT_EQ(s.author, "Curé Martin");
    EXPECT_EQ(s.publication, "Microfilm 5 Mi 12");
    EXPECT_EQ(s.repository, "Archives de l'Eure, cote 3 E 12");
    EXPECT_EQ(s.text, "Baptêmes, mariages\net sépultures");
    ASSERT_EQ(s.notes.size(), 1u);
    const gedcom::Person& jean = tree.people[0];
    // The name's citation and the person's own.
    ASSERT_EQ(jean.citations.size(), 2u);
    EXPECT_EQ(jean.citations[0].source, 1);
    EXPECT_EQ(jean.citations[1].source, 0);
    EXPECT_EQ(jean.citations[1].page, "folio 40");
    EXPECT_EQ(jean.citations[1].quality, 1);
    const gedcom::Event& birth = jean.events[0];
    ASSERT_EQ(birth.citations.size(), 1u);
    EXPECT_EQ(birth.citations[0].page, "folio 12");
    EXPECT_EQ(birth.citations[0].quality, 3);
    EXPECT_EQ(birth.citations[0].text, "Jean, fils de Pierre");
    EXPECT_EQ(birth.latitude(), "N49.0241");
    EXPECT_EQ(birth.longitude(), "E1.1508");
    const gedcom::Event& death = jean.events[1];
    ASSERT_EQ(death.citations.size(), 2u);
    EXPECT_EQ(death.citations[0].source, gedcom::kNone);
    EXPECT_EQ(death.citations[0].text, "Souvenir de famille");
    EXPECT_EQ(death.citations[1].source, gedcom::kNone);
    EXPECT_EQ(death.citations[1].ref, "S9");
    ASSERT_EQ(tree.families[0].events[0].citations.size(), 1u);
    EXPECT_EQ(tree.families[0].events[0].citations[0].source, 0);
}

TEST(Sources, APagePerSourceLinkedBothWaysWithPageAndQuality) {
    TempDrive drive;
    drive.Prepare(kRich);
    pagegen::GenerateSite(nullptr);
    fs::path dir = drive.site() / "sources";
    std::string index = ReadFile(dir / "index.htm");
    EXPECT_THAT(index, testing::HasSubstr("<a href=\"S1.htm\">Registre paroissial d&#39;Évreux</a>, Curé Martin"));
    EXPECT_THAT(index, testing::HasSubstr("<a href=\"S2.htm\">Recensement</a>"));
    EXPECT_LT(index.find("S2.htm"), index.find("S1.htm"));  // in the order of their titles
    std::string s1 = ReadFile(dir / "S1.htm");
    for (const char* shown : {"<th scope=\"row\">Dépôt</th><td>Archives de l&#39;Eure, cote 3 E 12</td>",
                              "Baptêmes, mariages<br>\net sépultures", "Lacunes &lt;1790&gt;",
                              "<a href=\"index.htm\">Toutes les sources</a>"})
        EXPECT_THAT(s1, testing::HasSubstr(shown)) << shown;
    // Who cites it: the birth, the person, the marriage; each page back.
    EXPECT_THAT(s1, testing::HasSubstr(
                        "<a href=\"../indiv/I1.htm\">Jean DUPONT</a> <span class=\"annees\">(° 1850, † 1880)</span> : "
                        "Naissance, folio 12, fiabilité : directe</li>"));
    EXPECT_THAT(s1, testing::HasSubstr("(° 1850, † 1880)</span>, folio 40, fiabilité : douteuse</li>"));
    EXPECT_THAT(s1,
                testing::HasSubstr(
                    "<a href=\"../familles/F1.htm\">Famille DUPONT Pierre et ROUX Marie</a> : Mariage, folio 9</li>"));
    std::string jean = ReadFile(drive.site() / "indiv" / "I1.htm");
    EXPECT_THAT(jean, testing::HasSubstr(
                          "Source : <a href=\"../sources/S1.htm\">Registre paroissial d&#39;Évreux</a>, folio 12, "
                          "fiabilité : directe : « Jean, fils de Pierre »"));
    EXPECT_THAT(jean, testing::HasSubstr("Source : Souvenir de famille</span>"));
    EXPECT_THAT(jean, testing::HasSubstr("<span class=\"absent\">source @S9@ (absent du fichier)</span>"));
    EXPECT_THAT(
        jean,
        testing::HasSubstr(
            "<h2>Sources</h2>\n<p class=\"sources\"><span class=\"citation\">Source : <a href=\"../sources/S2.htm\">"));
    std::string family = ReadFile(drive.site() / "familles" / "F1.htm");
    EXPECT_THAT(family, testing::HasSubstr("<a href=\"../sources/S1.htm\">"));
    EXPECT_EQ(BrokenLinks(drive.site()), std::vector<std::string>{});
}

}  // namespace
