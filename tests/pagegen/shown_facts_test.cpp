// What a visitor is shown of a person, on the crafted family of
// shown_facts_family.h: every page of its site read for what it must say
// and what it must not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "shown_facts_family.h"
#include "site_of_tree.h"

namespace {

using namespace pagegen_test;

// GoogleTest builds a new fixture for each TEST_F, so no test sees what another did to its site;
// the pages come through the base class.
class ShownFacts : public SiteOfTree {
protected:
    ShownFacts() : SiteOfTree(kShownFacts) {}
};

// Folds byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// the negative values that bytes of UTF-8 letters can have as plain char.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

TEST_F(ShownFacts, ASurnameOnlyTheLivingBearIsOnNoPageListIndexOrSearchFile) {
    for (const auto& [name, bytes] : files_) {
        // The tree spells the name Kerbrat for I8 and KERBRAT for I9, so both sides are compared
        // in small letters. File names are searched as well as contents, since a surname page
        // carries the name in its path.
        EXPECT_THAT(Lower(name), testing::Not(testing::HasSubstr("kerbrat"))) << name;
        EXPECT_THAT(Lower(bytes), testing::Not(testing::HasSubstr("kerbrat"))) << name;
    }
    const std::string& index = Page("patro/index.htm");
    // Apart from Kerbrat, the main NAME lines hold three surnames: de Rohan, Virau and a VIRAU.
    EXPECT_TRUE(Has(index, "3 patronymes.")) << index;
    // The five are Guillaume, Pierre, Marie, Louis and Yves. Guillaume's two further NAME lines do
    // not raise the count.
    EXPECT_TRUE(Has(index, ">ROHAN (de)</a> (5)")) << index;
    // The living themselves stay, unnamed.
    EXPECT_TRUE(Has(Page("indiv/I8.htm"), "<h1>Personne vivante</h1>"));
    // The two are Nolwenn, born in 2010, and her child Yann, who has neither a birth nor a death
    // in the tree and is still counted as living.
    EXPECT_TRUE(Has(Page("personnes/index.htm"), "2 personnes vivantes ne sont pas listées."));
    // Leaving out a surname's page must not leave a link to it elsewhere.
    EXPECT_EQ(BrokenLinks(drive_.site()), std::vector<std::string>{});
}

TEST_F(ShownFacts, ADateHeldBackIsSaidToBeAndItsRowStays) {
    const std::string& yves = Page("indiv/I7.htm");
    // Only the date gives way: the place of death, Paris, keeps its link in the third cell.
    EXPECT_TRUE(Has(yves, "<th scope=\"row\">Décès</th><td>date non publiée</td><td><a href=\"../lieux/")) << yves;
    // Nothing but a date held back: still listed.
    EXPECT_TRUE(Has(yves, "<th scope=\"row\">Résidence</th><td>date non publiée</td><td></td>")) << yves;
    // The years are searched for in the whole page, so a date held back in its row may not slip
    // out in a heading or a summary either.
    EXPECT_FALSE(Has(yves, "1921"));
    EXPECT_FALSE(Has(yves, "1905"));
    // A death with nothing told still reads as one whose date is unknown.
    EXPECT_TRUE(Has(Page("indiv/I5.htm"), "Décès</th><td>date inconnue</td>"));
}

TEST_F(ShownFacts, FrenchElidesAndNamesTheUnknownSpouseAndDatePhrasesReadAsWritten) {
    const std::string& husbands = Page("epoux/index.htm");
    // F3 has a HUSB line and no WIFE, which makes Guillaume the husband of someone unknown. This
    // is the case where "de" must become "d'".
    EXPECT_TRUE(Has(husbands, ", époux d'une épouse inconnue")) << husbands;
    EXPECT_FALSE(Has(husbands, "de épouse"));
    const std::string& f3 = Page("familles/F3.htm");
    EXPECT_TRUE(Has(f3, " et épouse inconnue</title>")) << f3;
    EXPECT_FALSE(Has(f3, "et ?"));
    // The tree has "28_OCT 1805", which is not a GEDCOM date because of the underscore. It is
    // shown as a phrase with a space in its place, whereas the well-formed "1 MAY 1780" becomes
    // "1er mai 1780".
    EXPECT_TRUE(Has(Page("indiv/I6.htm"), "<td>28 OCT 1805</td>"));
}

TEST_F(ShownFacts, UnionsByMarriageDateChildrenByBirthTheUndatedAfter) {
    // FAMS lines F3 (undated), F2 (1818), F1 (about 1802); the records F2,
    // F1, F3. The undated union keeps its place in his own order.
    const std::string& guillaume = Page("indiv/I1.htm");
    // The expected order is F3, F1, F2: the two dated unions change places, 1802 before 1818,
    // while F3 stays first as in the FAMS lines.
    EXPECT_TRUE(Before(guillaume, "familles/F3.htm", "familles/F1.htm")) << guillaume;
    EXPECT_TRUE(Before(guillaume, "familles/F1.htm", "familles/F2.htm")) << guillaume;
    // CHIL lines Marie (undated), Louis (1805), Pierre (1803).
    for (const char* p : {"familles/F1.htm", "indiv/I1.htm", "indiv/I2.htm"}) {
        // The same order, Pierre, Louis, Marie, is asked of the family's page and of both parents'
        // pages.
        const std::string& page = Page(p);
        EXPECT_TRUE(Before(page, "indiv/I4.htm", "indiv/I6.htm")) << p;
        EXPECT_TRUE(Before(page, "indiv/I6.htm", "indiv/I5.htm")) << p;
    }
}

TEST_F(ShownFacts, TitleNicknameSuffixOtherNamesAndParticlesAsWritten) {
    const std::string& guillaume = Page("indiv/I1.htm");
    EXPECT_TRUE(Has(guillaume, "<h1>Dr. Guillaume de ROHAN Jr</h1>\n<p class=\"surnom\">dit « Le Grand »</p>"))
        << guillaume;
    EXPECT_TRUE(Has(guillaume, "Patronyme : <a href=\"../patro/ROHAN.htm\">de ROHAN</a>"));
    // The second NAME has TYPE aka, which gives the words in brackets; the third has no TYPE and
    // stands bare.
    EXPECT_TRUE(Has(guillaume, "Autres noms : Guillaume ROHAN (aussi nommé ainsi), Guy ROHAN</p>"));
    EXPECT_TRUE(Has(Page("indiv/I3.htm"), "<h1>Jeanne a VIRAU</h1>"));
    // Filed under the name without its particle, shown with it.
    const std::string& people = Page("personnes/index.htm");
    EXPECT_TRUE(Before(people, "de ROHAN Yves", "VIRAU Anne")) << people;
    EXPECT_TRUE(Has(Page("patro/index.htm"), ">ROHAN (de)</a>"));
}

TEST_F(ShownFacts, EventsWithTheirTypeCauseAndAgeAndEveryAttributeWithItsValue) {
    const std::string& guillaume = Page("indiv/I1.htm");
    // On a birth the TYPE text goes to a details cell and the label stays Naissance. On the EVEN
    // further down, the TYPE itself becomes the label, as EVEN says nothing of its kind.
    EXPECT_TRUE(Has(guillaume, "<th scope=\"row\">Naissance</th><td>1er mai 1780</td>")) << guillaume;
    EXPECT_TRUE(Has(guillaume, "<td colspan=\"2\" class=\"precisions\">Birth of Rohan, Guillaume</td>"));
    EXPECT_TRUE(Has(guillaume, "<th scope=\"row\">Décès</th><td>3 mars 1850</td>"));
    // CAUS and AGE share one details cell, and the age is put into French: 69y 10m reads 69 ans 10
    // mois.
    EXPECT_TRUE(Has(guillaume, "class=\"precisions\">cause : Fièvre · âge : 69 ans 10 mois</td>"));
    EXPECT_TRUE(Has(guillaume, "<th scope=\"row\">Service militaire</th><td>1798</td>"));
    for (const char* attribute :
         {"Études : Collège de Vannes", "Religion : Catholique", "Description : Grand, brun", "Titre : Comte"})
        EXPECT_TRUE(Has(guillaume, std::string("<th scope=\"row\">") + attribute + "</th>")) << attribute;
}

TEST_F(ShownFacts, BrothersSistersHalfOnesByTheirParentAndSpousesInTheDescendants) {
    const std::string& pierre = Page("indiv/I4.htm");
    EXPECT_TRUE(Has(pierre, "<h2>Frères et sœurs</h2>")) << pierre;
    // Louis and Marie share both parents with Pierre through F1, so they come before the heading
    // of the half ones. Yves, from F2, shares only Guillaume, hence "même père".
    EXPECT_TRUE(Before(pierre, "indiv/I6.htm", "<h3>Demi-frères et demi-sœurs</h3>"));
    EXPECT_TRUE(Before(pierre, "indiv/I5.htm", "<h3>Demi-frères et demi-sœurs</h3>"));
    EXPECT_TRUE(Has(pierre, "Yves de ROHAN</a> <span class=\"annees\">(° 1830)</span> (même père)</li>"));
    // Guillaume has no FAMC line, so the section is left out rather than shown empty.
    EXPECT_FALSE(Has(Page("indiv/I1.htm"), "<h2>Frères et sœurs</h2>"));
    const std::string& guillaume = Page("indiv/I1.htm");
    std::size_t descendants = guillaume.find("<h2>Descendance</h2>");
    // Must stop the test here: substr with npos would throw.
    ASSERT_NE(descendants, std::string::npos);
    // Spouses and children may be linked higher up on the page too, so the order is checked only
    // from the heading of the descendants on.
    const std::string tail = guillaume.substr(descendants);
    EXPECT_TRUE(Before(tail, "<li>avec <a href=\"../indiv/I2.htm\">Anne VIRAU</a>", "indiv/I4.htm")) << tail;
    // Marie, undated and so the last of Anne's children, must still come before the line that
    // opens Jeanne's union.
    EXPECT_TRUE(Before(tail, "indiv/I5.htm", "<li>avec <a href=\"../indiv/I3.htm\">Jeanne a VIRAU</a>"));
}

// A patriarch, ten children, a hundred grandchildren, a thousand
// great-grandchildren, all DURAND; the last one born in 2000 and living.
std::string Patriarch() {
    std::string gedcom = "0 HEAD\n1 CHAR UTF-8\n";
    int next = 1;
    std::vector<std::pair<int, int>> line = {{next++, 0}};  // person, generation
    std::string families;
    // The list is its own queue and grows while it is walked, which numbers people generation by
    // generation: 1, then 2 to 11, 12 to 111 and 112 to 1111. The children of person p are 10p - 8
    // to 10p + 1.
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A copy, not a reference: emplace_back below may move the vector's elements.
        auto [person, generation] = line[i];
        bool living = person == 1111;
        gedcom += "0 @I" + std::to_string(person) + "@ INDI\n1 NAME Jean" + std::to_string(person) +
                  " /Durand/\n1 BIRT\n2 DATE " + std::to_string(living ? 2000 : 1700 + 25 * generation) +
                  (living ? "\n" : "\n1 DEAT Y\n");
        if (generation < 3) {
            gedcom += "1 FAMS @F" + std::to_string(person) + "@\n";
            families += "0 @F" + std::to_string(person) + "@ FAM\n1 HUSB @I" + std::to_string(person) + "@\n";
            for (int c = 0; c < 10; ++c) {
                families += "1 CHIL @I" + std::to_string(next) + "@\n";
                line.emplace_back(next++, generation + 1);
            }
        }
    }
    EXPECT_EQ(line.size(), 1111u);
    return gedcom + families + "0 TRLR\n";
}

// His page names a bounded part of them and leads to his descendants'
// pages, where each of them stands once, numbered, in parts; a son with
// fewer than the page names has none.
TEST(Descendants, APatriarchsPageIsBoundedAndHisDescendantsHavePagesOfTheirOwn) {
    // The date source is shared by the whole program. It is fixed so that who counts as living
    // does not depend on the day of the run, and reset once the site is made so that later tests
    // are not affected.
    text::SetDateSource([] { return text::Date{24, 12, 2026}; });
    TempDrive drive;
    drive.Prepare(Patriarch());
    pagegen::GenerateSite(nullptr);
    text::SetDateSource({});
    std::string page = ReadFile(drive.site() / "indiv" / "I1.htm");
    EXPECT_LT(page.size(), 100u * 1024) << page.size();
    // 1110 is the 1111 people less the patriarch himself.
    EXPECT_THAT(page, testing::HasSubstr("Les 200 premiers des 1110 descendants sont nommés ici : "
                                         "<a href=\"../descendance/I1.htm\">toute la descendance</a>."));
    EXPECT_THAT(page, testing::HasSubstr("indiv/I12.htm"));  // a grandchild
    // I2 has 10 children and 100 grandchildren, 110 descendants, which is below the 200 a page
    // names.
    EXPECT_THAT(ReadFile(drive.site() / "indiv" / "I2.htm"), testing::Not(testing::HasSubstr("toute la descendance")));

    std::map<std::string, std::string> files = drive.SiteFiles();
    std::vector<std::string> parts;
    for (const auto& [name, bytes] : files)
        if (name.rfind("descendance/", 0) == 0) parts.push_back(name);
    // The map sorts by name and "." comes before "_", so the first part leads. The exact list also
    // shows that nobody but I1 has such pages.
    EXPECT_EQ(parts, (std::vector<std::string>{"descendance/I1.htm", "descendance/I1__p2.htm", "descendance/I1__p3.htm",
                                               "descendance/I1__p4.htm"}));
    // Each descendant's line: "<li class="gN"><span class="numero">1.2</span> " then the person.
    std::map<std::string, std::string> numberOf;  // person's link, or the living, with its number
    int living = 0;
    for (const std::string& name : parts) {
        SCOPED_TRACE(name);
        const std::string& part = files[name];
        EXPECT_LT(part.size(), 100u * 1024);
        EXPECT_THAT(part, testing::HasSubstr("<h1>Descendance de Jean1 DURAND"));
        EXPECT_THAT(part, testing::HasSubstr("1110 descendants sur trois générations"));
        EXPECT_THAT(part, testing::HasSubstr("aria-label=\"Pages de la liste, en bas\""));
        // A part that begins among a union's children says whose they are.
        if (name != parts[0]) {
            EXPECT_THAT(part, testing::HasSubstr("avec conjoint inconnu (suite)</li>"));
        }
        for (std::size_t at = part.find("<li class=\"g"); at != std::string::npos;
             at = part.find("<li class=\"g", at + 1)) {
            const std::string numero = "<span class=\"numero\">";
            std::size_t number = part.find(numero, at) + numero.size();
            std::size_t end = part.find("</span> ", number);
            // The 8 is the length of "</span> " with its space, so who runs from the person's text
            // up to the end of the list item.
            std::string who = part.substr(end + 8, part.find("</li>", end) - end - 8);
            // A living person has no link to serve as a key and is counted apart.
            if (who == "<span class=\"vivant\">Personne vivante</span>") {
                ++living;
                continue;
            }
            std::string link = who.substr(0, who.find("\">") + 2);
            // The map spans the parts, so a person repeated in a later part is caught as well.
            EXPECT_EQ(numberOf.count(link), 0u) << link;
            numberOf[link] = part.substr(number, end - number);
        }
    }
    // 1110 descendants less the living one, I1111. With the loop below, the links found are
    // exactly I2 to I1110.
    EXPECT_EQ(numberOf.size(), 1109u);
    EXPECT_EQ(living, 1);
    for (int k = 2; k <= 1110; ++k)
        EXPECT_EQ(numberOf.count("<a href=\"../indiv/I" + std::to_string(k) + ".htm\">"), 1u) << k;
    // I1110 is the ninth child of I111 (1102 to 1111), who is the tenth of I11 (102 to 111), who
    // is the tenth of I1: 1.10.10.9.
    const std::pair<const char*, const char*> numbers[] = {
        {"I2", "1.1"}, {"I11", "1.10"}, {"I12", "1.1.1"}, {"I112", "1.1.1.1"}, {"I1110", "1.10.10.9"}};
    for (const auto& [person, number] : numbers)
        EXPECT_EQ(numberOf["<a href=\"../indiv/" + std::string(person) + ".htm\">"], number) << person;
    EXPECT_EQ(BrokenLinks(drive.site()), std::vector<std::string>{});
}

// The links above and below each part of a cut list are told apart.
TEST(ListParts, TheTwoNavigationsOfAPartHaveLabelsOfTheirOwn) {
    TempDrive drive;
    drive.Prepare(Patriarch());
    pagegen::GenerateSite(nullptr);
    std::vector<std::string> pages = {"patro/DURAND.htm"};
    for (const auto& e : fs::directory_iterator(drive.site() / "personnes"))
        if (e.path().filename() != "index.htm") pages.push_back("personnes/" + e.path().filename().string());
    // At least one part must have been found in personnes, or the loop would check the surname
    // page alone.
    ASSERT_GE(pages.size(), 2u);
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        std::string list = ReadFile(drive.site() / page);
        // The closing quote belongs to the search: without it the label of the lower navigation
        // would match too.
        std::size_t top = list.find("aria-label=\"Pages de la liste\"");
        std::size_t bottom = list.find("aria-label=\"Pages de la liste, en bas\"");
        ASSERT_NE(top, std::string::npos);
        ASSERT_NE(bottom, std::string::npos);
        EXPECT_LT(top, bottom);
        EXPECT_EQ(list.find("aria-label=\"Pages de la liste\"", top + 1), std::string::npos);
    }
}

}  // namespace
