// What a visitor is shown of a person, on the crafted family of
// shown_facts_family.h: every page of its site read for what it must say
// and what it must not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "shown_facts_family.h"
#include "site_of_tree.h"

namespace {

using namespace pagegen_test;

class ShownFacts : public SiteOfTree {
protected:
    ShownFacts() : SiteOfTree(kShownFacts) {}
};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

TEST_F(ShownFacts, ASurnameOnlyTheLivingBearIsOnNoPageListIndexOrSearchFile) {
    for (const auto& [name, bytes] : files_) {
        EXPECT_EQ(Lower(name).find("kerbrat"), std::string::npos) << name;
        EXPECT_EQ(Lower(bytes).find("kerbrat"), std::string::npos) << name;
    }
    const std::string& index = Page("patro/index.htm");
    EXPECT_TRUE(Has(index, "3 patronymes.")) << index;
    EXPECT_TRUE(Has(index, ">ROHAN (de)</a> (5)")) << index;
    // The living themselves stay, unnamed.
    EXPECT_TRUE(Has(Page("indiv/I8.htm"), "<h1>Personne vivante</h1>"));
    EXPECT_TRUE(Has(Page("personnes/index.htm"), "2 personnes vivantes ne sont pas listées."));
    EXPECT_EQ(BrokenLinks(drive_.site()), std::vector<std::string>{});
}

TEST_F(ShownFacts, ADateHeldBackIsSaidToBeAndItsRowStays) {
    const std::string& yves = Page("indiv/I7.htm");
    EXPECT_TRUE(Has(yves, "<th scope=\"row\">Décès</th><td>date non publiée</td><td><a href=\"../lieux/")) << yves;
    // Nothing but a date held back: still listed.
    EXPECT_TRUE(Has(yves, "<th scope=\"row\">Résidence</th><td>date non publiée</td><td></td>")) << yves;
    EXPECT_FALSE(Has(yves, "1921"));
    EXPECT_FALSE(Has(yves, "1905"));
    // A death with nothing told still reads as one whose date is unknown.
    EXPECT_TRUE(Has(Page("indiv/I5.htm"), "Décès</th><td>date inconnue</td>"));
}

TEST_F(ShownFacts, FrenchElidesAndNamesTheUnknownSpouseAndDatePhrasesReadAsWritten) {
    const std::string& husbands = Page("epoux/index.htm");
    EXPECT_TRUE(Has(husbands, ", époux d'une épouse inconnue")) << husbands;
    EXPECT_FALSE(Has(husbands, "de épouse"));
    const std::string& f3 = Page("familles/F3.htm");
    EXPECT_TRUE(Has(f3, " et épouse inconnue</title>")) << f3;
    EXPECT_FALSE(Has(f3, "et ?"));
    EXPECT_TRUE(Has(Page("indiv/I6.htm"), "<td>28 OCT 1805</td>"));
}

TEST_F(ShownFacts, UnionsByMarriageDateChildrenByBirthTheUndatedAfter) {
    // FAMS lines F3 (undated), F2 (1818), F1 (about 1802); the records F2,
    // F1, F3. The undated union keeps its place in his own order.
    const std::string& guillaume = Page("indiv/I1.htm");
    EXPECT_TRUE(Before(guillaume, "familles/F3.htm", "familles/F1.htm")) << guillaume;
    EXPECT_TRUE(Before(guillaume, "familles/F1.htm", "familles/F2.htm")) << guillaume;
    // CHIL lines Marie (undated), Louis (1805), Pierre (1803).
    for (const char* p : {"familles/F1.htm", "indiv/I1.htm", "indiv/I2.htm"}) {
        const std::string& page = Page(p);
        EXPECT_TRUE(Before(page, "indiv/I4.htm", "indiv/I6.htm")) << p;
        EXPECT_TRUE(Before(page, "indiv/I6.htm", "indiv/I5.htm")) << p;
    }
}

TEST_F(ShownFacts, TitleNicknameSuffixOtherNamesAndParticlesAsWritten) {
    const std::string& guillaume = Page("indiv/I1.htm");
    EXPECT_TRUE(Has(guillaume, "<h1>Dr. Guillaume de ROHAN Jr</h1>\n<p class=\"surnom\">dit « Le Grand »</p>")) << guillaume;
    EXPECT_TRUE(Has(guillaume, "Patronyme : <a href=\"../patro/ROHAN.htm\">de ROHAN</a>"));
    EXPECT_TRUE(Has(guillaume, "Autres noms : Guillaume ROHAN (aussi nommé ainsi), Guy ROHAN</p>"));
    EXPECT_TRUE(Has(Page("indiv/I3.htm"), "<h1>Jeanne a VIRAU</h1>"));
    // Filed under the name without its particle, shown with it.
    const std::string& people = Page("personnes/index.htm");
    EXPECT_TRUE(Before(people, "de ROHAN Yves", "VIRAU Anne")) << people;
    EXPECT_TRUE(Has(Page("patro/index.htm"), ">ROHAN (de)</a>"));
}

TEST_F(ShownFacts, EventsWithTheirTypeCauseAndAgeAndEveryAttributeWithItsValue) {
    const std::string& guillaume = Page("indiv/I1.htm");
    EXPECT_TRUE(Has(guillaume, "<th scope=\"row\">Naissance</th><td>1er mai 1780</td>")) << guillaume;
    EXPECT_TRUE(Has(guillaume, "<td colspan=\"2\" class=\"precisions\">Birth of Rohan, Guillaume</td>"));
    EXPECT_TRUE(Has(guillaume, "<th scope=\"row\">Décès</th><td>3 mars 1850</td>"));
    EXPECT_TRUE(Has(guillaume, "class=\"precisions\">cause : Fièvre · âge : 69 ans 10 mois</td>"));
    EXPECT_TRUE(Has(guillaume, "<th scope=\"row\">Service militaire</th><td>1798</td>"));
    for (const char* attribute : {"Études : Collège de Vannes", "Religion : Catholique", "Description : Grand, brun",
                                  "Titre : Comte"})
        EXPECT_TRUE(Has(guillaume, std::string("<th scope=\"row\">") + attribute + "</th>")) << attribute;
}

}  // namespace
