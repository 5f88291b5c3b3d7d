// One crafted family through the whole site: every page is searched for
// what must not be published (the living, years after 1900, contact
// details) and the pages that may speak of each person are read for what
// they must say (order of children and events, surnames filed together).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pagegen/generator.h"
#include "site_of_tree.h"

namespace {

using namespace pagegen_test;

// I7 (born 2007) is living, so is her father I4, who has no date: his
// mother I11 died in 1990, his child gives him about 1987. I12 has no date
// either; his daughter born in 1850 makes him dead. I3 died in 1921. I6
// has nothing at all.
const char kFamily[] =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Guillaume /DE MONTFORT/\n1 SEX M\n"
    "1 DEAT\n2 DATE 1900\n2 PLAC Caen\n1 BIRT\n2 DATE 12 MAR 1840\n2 PLAC Paris\n1 RESI\n2 DATE 1860\n2 PLAC Rouen\n"
    "2 ADDR 12 rue des Lilas\n1 OCCU Notaire\n2 DATE 1930\n"
    "1 NOTE Installé à Rouen en 1860, puis à Caen en 1952.\n"
    "2 CONT Écrire à g.montfort@example.org ou au 01 23 45 67 89.\n"
    "1 EMAIL guillaume@example.org\n1 PHON +33 1 98 76 54 32\n1 WWW www.example.org\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Marie /Lefèvre/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Henri /de Montfort/\n1 SEX M\n1 BIRT\n2 DATE 1901\n1 DEAT\n2 DATE 3 MAY 1921\n1 FAMC @F1@\n"
    "0 @I5@ INDI\n1 NAME Paul /de Montfort/\n1 SEX M\n1 BIRT\n2 DATE 1878\n1 FAMC @F1@\n"
    "0 @I9@ INDI\n1 NAME Rose /DE MONTFORT/\n1 SEX F\n1 DEAT Y\n1 FAMC @F1@\n"
    "0 @I11@ INDI\n1 NAME Élise /Montfort/\n1 SEX F\n1 BIRT\n2 DATE 1920\n1 DEAT\n2 DATE 1990\n1 FAMS @F2@\n"
    "0 @I4@ INDI\n1 NAME Jacques /Montfort/\n1 SEX M\n1 FAMC @F2@\n1 FAMS @F3@\n"
    "0 @I7@ INDI\n1 NAME Lucie /de Montfort/\n1 SEX F\n1 BIRT\n2 DATE 2007\n2 PLAC Lyon\n"
    "1 NOTE Lucie aime le piano.\n1 FAMC @F3@\n"
    "0 @I12@ INDI\n1 NAME Louis /Parkin/\n1 SEX M\n1 FAMS @F4@\n"
    "0 @I13@ INDI\n1 NAME Anne /PARKIN/\n1 SEX F\n1 BIRT\n2 DATE 1850\n1 FAMC @F4@\n"
    "0 @I6@ INDI\n1 NAME Zoé /Parkin/\n1 SEX F\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1865\n1 DIV N\n1 CHIL @I3@\n1 CHIL @I9@\n1 CHIL @I5@\n"
    "0 @F2@ FAM\n1 WIFE @I11@\n1 CHIL @I4@\n"
    "0 @F3@ FAM\n1 HUSB @I4@\n1 MARR\n2 DATE 2005\n2 PLAC Villeurbanne\n1 NOTE Union de Jacques\n1 CHIL @I7@\n"
    "0 @F4@ FAM\n1 HUSB @I12@\n1 CHIL @I13@\n"
    "0 TRLR\n";

class PublicSite : public SiteOfTree {
protected:
    PublicSite() : SiteOfTree(kFamily) {}
};

TEST_F(PublicSite, NothingOfTheLivingNoLaterYearAndNoContactOnAnyPage) {
    const char* secret[] = {"Lucie", "Jacques",     "Zoé",      "Lyon",  "Villeurbanne", "piano", "Union de Jacques",
                            "2007",  "2005",        "1901",     "1921",  "1920",         "1990",  "1930",
                            "1952",  "example.org", "01 23 45", "98 76", "rue des Lilas"};
    for (const auto& [name, bytes] : files_) {
        if (name == "index.htm" || name == "IMAGE1.JPG") continue;  // the webmaster's page; the image
        // The front door gives the webmaster's address, and no other.
        std::string text = bytes;
        if (name == "index.html") text.erase(text.find("mailto:jm@example.org"), 21);
        for (const char* s : secret) EXPECT_THAT(text, testing::Not(testing::HasSubstr(s))) << s << " in " << name;
    }
    // The living's own pages say so and no more.
    for (const char* p : {"indiv/I7.htm", "indiv/I4.htm", "indiv/I6.htm"}) {
        const std::string& page = Page(p);
        EXPECT_THAT(page, testing::HasSubstr("<h1>Personne vivante</h1>")) << p;
        EXPECT_THAT(page, testing::Not(testing::HasSubstr("Femme"))) << p;
        EXPECT_THAT(page, testing::Not(testing::HasSubstr("Homme"))) << p;
        EXPECT_THAT(page, testing::Not(testing::HasSubstr("MONTFORT"))) << p;
        EXPECT_THAT(page, testing::Not(testing::HasSubstr("href=\"../familles/"))) << p;
    }
    // Where others' pages name them.
    EXPECT_THAT(Page("indiv/I11.htm"), testing::HasSubstr("Personne vivante"));  // her son
    const std::string& f3 = Page("familles/F3.htm");
    EXPECT_THAT(f3, testing::HasSubstr("<title>Personne vivante et épouse inconnue</title>"));
    EXPECT_THAT(f3, testing::Not(testing::HasSubstr("Mariage")));
    EXPECT_THAT(Page("familles/F2.htm"), testing::HasSubstr("Personne vivante"));
    // The dates promise and the rule on the living on every page.
    EXPECT_THAT(Page("indiv/I1.htm"), testing::HasSubstr("Les personnes vivantes ne sont pas publiées"));
}

TEST_F(PublicSite, TheDeadAreShownWithTheirPublicDatesInOrder) {
    // Died in 1921: the name, each date said to be held back, no empty row.
    const std::string& henri = Page("indiv/I3.htm");
    EXPECT_THAT(henri, testing::HasSubstr("<h1>Henri de MONTFORT</h1>"));
    EXPECT_THAT(henri, testing::HasSubstr("Décès</th><td>date non publiée</td>"));
    EXPECT_THAT(henri, testing::Not(testing::HasSubstr("<td></td><td></td>")));
    // No date of his own: his daughter makes him dead.
    EXPECT_THAT(Page("indiv/I12.htm"), testing::HasSubstr("<h1>Louis PARKIN</h1>"));
    // Events in date order; the note keeps 1860 and loses 1952 and the contacts.
    const std::string& guillaume = Page("indiv/I1.htm");
    EXPECT_TRUE(Before(guillaume, "Naissance", "Résidence"));
    EXPECT_TRUE(Before(guillaume, "Résidence", "Décès"));
    EXPECT_THAT(guillaume,
                testing::HasSubstr("Installé à Rouen en 1860, puis à Caen en […].<br>\nÉcrire à […] ou au […]."))
        << guillaume;
    EXPECT_THAT(guillaume, testing::HasSubstr("Notaire"));
    // DIV N is no divorce; DEAT Y a death without a date.
    const std::string& f1 = Page("familles/F1.htm");
    EXPECT_THAT(f1, testing::Not(testing::HasSubstr("Divorce")));
    EXPECT_TRUE(Before(f1, "Mariage", "1865"));
    EXPECT_THAT(Page("indiv/I9.htm"), testing::HasSubstr("Décès</th><td>date inconnue</td>"));
    // Children in birth order, the undated one after them.
    for (const char* p : {"familles/F1.htm", "indiv/I1.htm", "indiv/I2.htm"}) {
        const std::string& page = Page(p);
        EXPECT_TRUE(Before(page, "I5.htm", "I3.htm")) << p;
        EXPECT_TRUE(Before(page, "I3.htm", "I9.htm")) << p;
    }
    // The spouse lists give each one's years.
    EXPECT_THAT(Page("epoux/index.htm"),
                testing::HasSubstr("DE MONTFORT Guillaume</a> <span class=\"annees\">(° 1840, † 1900)</span>, "
                                   "époux de LEFÈVRE Marie, mariage : 1865"));
    EXPECT_THAT(Page("epoux/index.htm"), testing::HasSubstr("1 union d'une personne vivante n'est pas listée."));
}

TEST_F(PublicSite, SurnamesOfEverySpellingFiledTogetherUnderTheName) {
    const std::string& index = Page("patro/index.htm");
    EXPECT_THAT(index, testing::HasSubstr("<a href=\"MONTFORT.htm\">MONTFORT (de)</a> (7)"));
    EXPECT_THAT(index, testing::HasSubstr("<a href=\"PARKIN.htm\">PARKIN</a> (3)"));
    EXPECT_THAT(index, testing::HasSubstr("<a href=\"LEFEVRE.htm\">LEFÈVRE</a> (1)"));
    EXPECT_THAT(index, testing::Not(testing::HasSubstr("<h2 id=\"lettre-1\">D</h2>")));
    EXPECT_THAT(index, testing::HasSubstr("3 patronymes."));
    std::vector<std::string> surnamePages;
    for (const auto& [name, bytes] : files_)
        if (name.rfind("patro/", 0) == 0) surnamePages.push_back(name);
    EXPECT_EQ(surnamePages, (std::vector<std::string>{"patro/LEFEVRE.htm", "patro/MONTFORT.htm", "patro/PARKIN.htm",
                                                      "patro/index.htm"}));
    // The lists of people file them under the name too, not its particle.
    for (const char* list : {"personnes/index.htm"}) {
        SCOPED_TRACE(list);
        const std::string& people = Page(list);
        EXPECT_TRUE(Before(people, "LEF\xC3\x88VRE", "DE MONTFORT Guillaume")) << people;
        EXPECT_TRUE(Before(people, "DE MONTFORT Guillaume", "PARKIN")) << people;
    }
    // The living count, unnamed and last.
    const std::string& montfort = Page("patro/MONTFORT.htm");
    EXPECT_TRUE(Before(montfort, "Paul de MONTFORT", "Personne vivante"));
    EXPECT_EQ(BrokenLinks(drive_.site()), std::vector<std::string>{});
}

TEST_F(PublicSite, TheHomePageBackgroundIsMadeOnceAndAnImageOfTheUsersStays) {
    const std::string& image = Page("IMAGE1.JPG");
    ASSERT_GT(image.size(), 200u);
    EXPECT_LT(image.size(), 8192u);
    EXPECT_EQ(image.substr(0, 4), std::string("\xFF\xD8\xFF\xE0", 4));
    EXPECT_EQ(image.substr(image.size() - 2), "\xFF\xD9");
    WriteFile(drive_.site() / "IMAGE1.JPG", "mine");
    pagegen::GenerateSite(nullptr);
    EXPECT_EQ(ReadFile(drive_.site() / "IMAGE1.JPG"), "mine");
}

}  // namespace
