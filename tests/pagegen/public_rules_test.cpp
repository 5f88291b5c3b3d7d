// The rules the site applies before anything is published: what a free
// text keeps, who counts as living, how surnames are filed.
#include <gtest/gtest.h>

#include "gedcom/tree.h"
#include "pagegen/public/public_text.h"
#include "pagegen/public/public_tree.h"
#include "pagegen/public/surnames.h"

namespace {

TEST(PublicText, YearsAfter1900ContactsAndShortYearDatesAreMarked) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Moved in 1957 to,Herrenhausen", "Moved in […] to,Herrenhausen"},
        {"Whittier College 1934", "Whittier College […]"},
        {"birth date: 1930", "birth date: […]"},
        {"né en 1850, mort en 1901", "né en 1850, mort en […]"},
        {"1900 et 1901", "1900 et […]"},
        {"la guerre de 1914-1918", "la guerre de […]-[…]"},
        {"en １９５０ à Tokyo", "en […] à Tokyo"},  // fullwidth digits
        {"سنة ١٩٥٠", "سنة […]"},                    // Arabic-Indic digits
        {"le 12/03/50 à Caen", "le […] à Caen"},    // century unknown
        {"le 12.03.1850 à Caen", "le 12.03.1850 à Caen"},
        {"le 1850-03-12", "le 1850-03-12"},
        {"écrire à jean.dupont@example.org.", "écrire à […]."},
        {"tél. 01 23 45 67 89 ou +33 1 23 45 67 89", "tél. […] ou […]"},
        {"(555) 123-4567, 0612345678", "[…], […]"},
        {"12 enfants, 25000 francs, 3 rue Haute", "12 enfants, 25000 francs, 3 rue Haute"},
        {"Louis XIV, 1643-1715", "Louis XIV, 1643-1715"},
        // The rest of a chain that is not a number may be one.
        {"en 1850 123456789", "en 1850 […]"},
        {"(1850) (1851) (1952)", "(1850) (1851) ([…])"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(pagegen::PublicText(c.in), c.out) << c.in;
    EXPECT_EQ(pagegen::DigitValue(U'７'), 7);
    EXPECT_EQ(pagegen::DigitValue(U'٣'), 3);
    EXPECT_EQ(pagegen::DigitValue(U'x'), -1);
    EXPECT_EQ(pagegen::DigitValue(U'²'), -1);
}

TEST(PublicText, InPlaceATextThatLosesNothingKeepsItsBytesAndALongOneLosesItsYears) {
    std::string kept(1 << 20, 'a');
    kept += " le 3 mars 1850, écrire à jean@exemple";
    const char* before = kept.data();
    pagegen::MakeTextPublic(kept);
    EXPECT_EQ(kept.data(), before);
    // Spans that meet, of both kinds, are one mark.
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += "Acte de 1932 ; jean@exemple.fr1950\n";
    pagegen::MakeTextPublic(lines);
    std::string expected;
    for (int i = 0; i < 20000; ++i) expected += "Acte de […] ; […]\n";
    EXPECT_EQ(lines, expected);
    // A line of years read once, not once a year.
    std::string years, marked;
    for (int i = 0; i < 100000; ++i) years += "1850 (1851) ";
    marked = years + "[…]";
    years += "1950";
    pagegen::MakeTextPublic(years);
    EXPECT_EQ(years, marked);
}

// People by their birth year (0: none) and death, then families.
gedcom::Tree MakeTree(const std::vector<std::pair<const char*, bool>>& people) {
    gedcom::Tree tree;
    for (const auto& [birth, dead] : people) {
        gedcom::Person p;
        if (*birth) p.events.emplace_back("BIRT", birth);
        if (dead) p.events.emplace_back("BURI", "");
        tree.people.push_back(p);
    }
    return tree;
}

void AddFamily(gedcom::Tree& tree, int husband, int wife, std::vector<int> children, const char* marriage = "") {
    gedcom::Family f;
    f.husband = husband;
    f.wife = wife;
    f.children = std::move(children);
    if (*marriage) f.events.emplace_back("MARR", marriage);
    tree.families.push_back(f);
}

// Who the public tree of this year takes for living.
std::vector<bool> LivingPeople(const gedcom::Tree& tree, int year) {
    std::vector<bool> living;
    for (const pagegen::PublicPerson& p : pagegen::MakePublicTree(tree, year).people) living.push_back(p.living);
    return living;
}

TEST(Living, OwnYearsThenRelativesYearsWithGenerationGaps) {
    // 0: 1925, 1: 1926, 2: buried, 3: nothing, 4: "AFT 1800" (no end),
    // 5: "BET 1900 AND 1930".
    gedcom::Tree tree = MakeTree({{"1925", false},
                                  {"1926", false},
                                  {"2007", true},
                                  {"", false},
                                  {"AFT 1800", false},
                                  {"BET 1900 AND 1930", false}});
    std::vector<bool> living = LivingPeople(tree, 2026);
    EXPECT_EQ(living, (std::vector<bool>{false, true, false, true, true, true}));

    // 0 (no date) has a child born 1850: about 1830, not living. 2 (no date)
    // is the child of 1 (1990): living. 3 (no date) married 4 (1840).
    // 5 and 6 (no dates) married in 1870. 7 (no date) is the parent of 8
    // (no date), child of 9 (1800): 8 about 1820, 7 about 1800.
    tree = MakeTree({{"", false},
                     {"1990", false},
                     {"", false},
                     {"", false},
                     {"1840", false},
                     {"", false},
                     {"", false},
                     {"", false},
                     {"", false},
                     {"1800", false},
                     {"1850", false}});
    AddFamily(tree, 0, gedcom::kNone, {10});
    AddFamily(tree, 1, gedcom::kNone, {2});
    AddFamily(tree, 3, 4, {});
    AddFamily(tree, 5, 6, {}, "1870");
    AddFamily(tree, 9, gedcom::kNone, {8});
    AddFamily(tree, 8, gedcom::kNone, {7});
    living = LivingPeople(tree, 2026);
    EXPECT_EQ(living, (std::vector<bool>{false, true, true, false, false, false, false, false, false, false, false}));

    // The most recent estimate counts: a parent born 1850 and a child born
    // 2000 give 1980 to someone without a date of their own.
    tree = MakeTree({{"1850", false}, {"", false}, {"2000", false}});
    AddFamily(tree, 0, gedcom::kNone, {1});
    AddFamily(tree, 1, gedcom::kNone, {2});
    living = LivingPeople(tree, 2026);
    EXPECT_EQ(living, (std::vector<bool>{false, true, true}));
}

TEST(Surnames, ParticlesAreFiledUnderTheName) {
    struct Case {
        const char* surname;
        const char* key;
        const char* heading;
    };
    const Case cases[] = {
        {"de Montfort", "MONTFORT", "MONTFORT (de)"},
        {"DE MONTFORT", "MONTFORT", "MONTFORT (de)"},
        {"Montfort", "MONTFORT", "MONTFORT"},
        {"d'Alembert", "ALEMBERT", "ALEMBERT (d')"},
        {"D’Alembert", "ALEMBERT", "ALEMBERT (d')"},
        {"de la Tour", "TOUR", "TOUR (de la)"},
        {"DU BELLAY", "BELLAY", "BELLAY (du)"},
        {"des Essarts", "ESSARTS", "ESSARTS (des)"},
        {"Le Goff", "GOFF", "GOFF (le)"},
        {"van der Berg", "BERG", "BERG (van der)"},
        {"von Bismarck", "BISMARCK", "BISMARCK (von)"},
        {"di Medici", "MEDICI", "MEDICI (di)"},
        {"da Vinci", "VINCI", "VINCI (da)"},
        {"Penthièvre", "PENTHIEVRE", "PENTHIÈVRE"},
        {"Delors", "DELORS", "DELORS"},  // a particle only as a word of its own
        {"De", "DE", "DE"},              // a particle alone is the name
        {"Lavoisier", "LAVOISIER", "LAVOISIER"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pagegen::SurnameGroupKey(c.surname), c.key) << c.surname;
        EXPECT_EQ(pagegen::SurnameHeading(c.surname), c.heading) << c.surname;
    }
}

}  // namespace

namespace {

TEST(ShownSurname, CapitalsButForTheParticlesWrittenInSmallLetters) {
    const std::pair<const char*, const char*> cases[] = {
        {"de Rohan", "de ROHAN"},         {"a VIRAU", "a VIRAU"}, {"Garner von Zieliński", "GARNER von ZIELIŃSKI"},
        {"van der Berg", "van der BERG"}, {"d'Arc", "d'ARC"},     {"l\xE2\x80\x99Huillier", "l\xE2\x80\x99HUILLIER"},
        {"DE MONTFORT", "DE MONTFORT"},   {"dupont", "DUPONT"},   {"martin dupont", "MARTIN DUPONT"},
        {"Lefèvre", "LEFÈVRE"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(pagegen::ShownSurname(in), out) << in;
}

}  // namespace
