// What the reader keeps of an event: its tag, date and place, and each of
// the few other texts it may have, whichever of them it has.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "gedcom/tree.h"

namespace {

struct EventCase {
    const char* lines;  // under "1 TAG VALUE", at level 2 and below
    const char* tag;
    const char* value;
    const char *type, *latitude, *longitude, *cause, *age;
};

TEST(EventDetails, EachTextWhateverTheOthers) {
    const EventCase cases[] = {
        {"", "BIRT", "", "", "", "", "", ""},
        {"2 TYPE Civil\n", "BIRT", "", "Civil", "", "", "", ""},
        {"2 CAUS Fièvre\n2 AGE 42y\n", "DEAT", "", "", "", "", "Fièvre", "42y"},
        {"2 PLAC Caen\n3 MAP\n4 LATI N49.18\n4 LONG W0.37\n", "RESI", "Rue des Fossés", "", "N49.18", "W0.37", "", ""},
        {"2 MAP\n3 LONG E2.35\n2 AGE 30y\n", "EVEN", "", "Pèlerinage", "", "E2.35", "", "30y"},
        {"2 TYPE Duc\n2 CAUS Héritage\n2 AGE 20y\n2 MAP\n3 LATI N1\n3 LONG E1\n", "TITL", "Duc de Berry", "Duc", "N1",
         "E1", "Héritage", "20y"},
        {"", "OCCU", "Meunier", "", "", "", "", ""},
    };
    for (const EventCase& c : cases) {
        std::string value = c.value;
        std::string head = std::string("1 ") + c.tag + (value.empty() ? "" : " " + value) + "\n";
        // An EVEN says what it is by its TYPE.
        if (std::string(c.tag) == "EVEN") head += std::string("2 TYPE ") + c.type + "\n";
        const std::string file =
            "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n" + head + "2 DATE 3 JAN 1850\n" + c.lines + "0 TRLR\n";
        const gedcom::Tree tree = gedcom::ReadTree(file);
        ASSERT_EQ(tree.people.size(), 1u) << file;
        const gedcom::Person& p = tree.people[0];
        const gedcom::List<gedcom::Event>& events = std::string(c.tag) == "OCCU" ? p.occupations : p.events;
        ASSERT_EQ(events.size(), 1u) << file;
        const gedcom::Event& e = events[0];
        EXPECT_EQ(e.tag(), c.tag) << file;
        EXPECT_EQ(e.date, "3 JAN 1850") << file;
        EXPECT_EQ(e.value(), c.value) << file;
        EXPECT_EQ(e.type(), c.type) << file;
        EXPECT_EQ(e.latitude(), c.latitude) << file;
        EXPECT_EQ(e.longitude(), c.longitude) << file;
        EXPECT_EQ(e.cause(), c.cause) << file;
        EXPECT_EQ(e.age(), c.age) << file;
    }
}

// A place is kept tidied, parts without blanks around them, one blank
// after each comma, the empty parts left out, whether it is written tidy
// already or not.
TEST(EventDetails, PlaceTidied) {
    const std::pair<const char*, const char*> cases[] = {
        {"Caen", "Caen"},
        {"Caen, Calvados", "Caen, Calvados"},
        {"Caen,Calvados", "Caen, Calvados"},
        {"Caen ,  Calvados", "Caen, Calvados"},
        {"Caen,\tCalvados", "Caen, Calvados"},
        {",Versailles,,78646", "Versailles, 78646"},
        {"Caen,", "Caen"},
        {", Caen", "Caen"},
        {",", ""},
        {"Saint  Lô,   Manche ", "Saint Lô, Manche"},
        {"Caen,\n3 CONC  Calvados", "Caen, Calvados"},
    };
    for (const auto& [written, kept] : cases) {
        const std::string file =
            std::string("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 BIRT\n2 PLAC ") + written + "\n2 DATE 1850\n0 TRLR\n";
        const gedcom::Tree tree = gedcom::ReadTree(file);
        ASSERT_EQ(tree.people.size(), 1u) << file;
        ASSERT_EQ(tree.people[0].events.size(), 1u) << file;
        EXPECT_EQ(tree.people[0].events[0].place, kept) << file;
    }
}

// Tags are told apart whole: one that starts as a known tag, or that is
// longer than a known one, is none of them.
TEST(EventDetails, TagsToldApartWhole) {
    const std::string file =
        "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 BIRTH\n2 DATE 1850\n1 BIRTHPLACE\n2 DATE 1851\n1 DEA\n"
        "2 DATE 1852\n1 NAMES Jean /Roc/\n1 DEAT\n2 DATE 1853\n2 DATES 1854\n0 TRLR\n";
    const gedcom::Tree tree = gedcom::ReadTree(file);
    ASSERT_EQ(tree.people.size(), 1u);
    const gedcom::Person& p = tree.people[0];
    EXPECT_EQ(p.surname, "");
    ASSERT_EQ(p.events.size(), 1u);
    EXPECT_EQ(p.events[0].tag(), "DEAT");
    EXPECT_EQ(p.events[0].date, "1853");
    EXPECT_EQ(gedcom::EventTagIndex("BIRTH"), -1);
    EXPECT_EQ(gedcom::EventTagIndex("OCCUPATION"), -1);
    EXPECT_EQ(gedcom::EventTagIndex("BIRT"), 0);
    EXPECT_EQ(gedcom::EventTagIndex("OCCU"), static_cast<int>(gedcom::EventTags().size()));
}

// A tag outside those the reader knows is kept as written, beside the
// details.
TEST(EventDetails, TagOfItsOwn) {
    gedcom::Event e;
    EXPECT_EQ(e.tag(), "");  // none until one is set
    e.Set("_MILT", {"Infanterie", "", "", "", "", "21y", {}});
    EXPECT_EQ(e.tag(), "_MILT");
    EXPECT_EQ(e.type(), "Infanterie");
    EXPECT_EQ(e.age(), "21y");
    EXPECT_EQ(e.value(), "");
    e.Set("BURI", {});
    EXPECT_EQ(e.tag(), "BURI");
    EXPECT_EQ(e.type(), "");
    EXPECT_EQ(e.age(), "");
}

}  // namespace
