// What the reader makes of GEDCOM 7 and of the values that say an event
// did or did not happen, and shared notes held once however often cited.
#include <gtest/gtest.h>

#include <string>

#include "gedcom/tree.h"

namespace {

std::vector<std::string> Tags(const gedcom::List<gedcom::Event>& events) {
    std::vector<std::string> tags;
    tags.reserve(events.size());
    for (const gedcom::Event& e : events) tags.emplace_back(e.tag());
    return tags;
}

TEST(Gedcom7, VoidPointersNoEventsSharedNotesAndEscapes) {
    const char file[] =
        "0 HEAD\n1 GEDC\n2 VERS 7.0\n"
        "0 @I1@ INDI\n1 NAME Edward_VII /Saxe_Coburg/\n1 FAMS @VOID@\n1 FAMS @F1@\n1 FAMC @VOID@\n"
        "1 EXID 123\n2 TYPE http://example.org\n1 UID 0f2a\n1 CREA\n2 DATE 1 JAN 2020\n1 CHAN\n2 DATE 2 JAN 2020\n"
        "1 SNOTE @N1@\n1 NOTE @@me and a@@b\n2 CONT @@@@ four\n1 DEAT Y\n"
        "0 @I2@ INDI\n1 NAME Jane /Doe/\n1 FAMS @F1@\n1 SNOTE @N9@\n"
        "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @VOID@\n1 CHIL @VOID@\n1 NO MARR\n1 DIV N\n1 ANUL Y\n"
        "0 @N1@ SNOTE Shared\n1 CONT second line\n"
        "0 TRLR\n";
    gedcom::Tree tree = gedcom::ReadTree(file);
    ASSERT_EQ(tree.people.size(), 2u);
    const gedcom::Person& p = tree.people[0];
    EXPECT_EQ(p.given, "Edward VII");
    EXPECT_EQ(p.surname, "Saxe Coburg");
    EXPECT_EQ(p.spouseFamilies, std::vector<int>{0});
    EXPECT_TRUE(p.parentFamilies.empty());
    EXPECT_TRUE(p.missingParentRefs.empty());
    EXPECT_TRUE(p.missingSpouseRefs.empty());
    // EXID, UID, CREA, CHAN are not facts; DEAT Y is a death, its date unknown.
    EXPECT_EQ(Tags(p.events), std::vector<std::string>{"DEAT"});
    EXPECT_EQ(p.events[0].value(), "");
    ASSERT_EQ(p.notes.size(), 2u);
    EXPECT_EQ(tree.notes[p.notes[0]], "Shared\nsecond line");
    // Only the "@@" that starts a line is an escape in GEDCOM 7.
    EXPECT_EQ(tree.notes[p.notes[1]], "@me and a@@b\n@@@ four");
    ASSERT_EQ(tree.people[1].notes.size(), 1u);
    EXPECT_EQ(tree.notes[tree.people[1].notes[0]], "(note @N9@ absente du fichier)");
    const gedcom::Family& f = tree.families[0];
    EXPECT_EQ(f.wife, 1);  // from Jane's FAMS: the family's WIFE leads nowhere
    EXPECT_TRUE(f.wifeRef.empty());
    EXPECT_TRUE(f.children.empty());
    EXPECT_TRUE(f.missingChildRefs.empty());
    // NO MARR and DIV N: nothing happened; ANUL Y did.
    EXPECT_EQ(Tags(f.events), std::vector<std::string>{"ANUL"});
}

TEST(Gedcom7, OlderFilesUnescapeEveryDoubledAt) {
    gedcom::Tree tree =
        gedcom::ReadTree("0 HEAD\n1 GEDC\n2 VERS 5.5.1\n0 @I1@ INDI\n1 NOTE jean@@example.org\n0 TRLR\n");
    ASSERT_EQ(tree.people[0].notes.size(), 1u);
    EXPECT_EQ(tree.notes[tree.people[0].notes[0]], "jean@example.org");
    // A TITL is what it says, even "N"; a "1 DIV N" is no divorce.
    tree = gedcom::ReadTree("0 HEAD\n0 @I1@ INDI\n1 TITL N\n0 @F1@ FAM\n1 DIV N\n1 MARR Y\n0 TRLR\n");
    EXPECT_EQ(Tags(tree.people[0].events), std::vector<std::string>{"TITL"});
    EXPECT_EQ(tree.people[0].events[0].value(), "N");
    EXPECT_EQ(Tags(tree.families[0].events), std::vector<std::string>{"MARR"});
}

TEST(Gedcom7, ASharedNoteIsHeldOnceHoweverOftenCited) {
    // A 100 kB note cited by 5,000 people: held once, not 5,000 times.
    std::string file = "0 HEAD\n0 @N1@ NOTE " + std::string(100000, 'x') + "\n";
    for (int i = 0; i < 5000; ++i) file += "0 @I" + std::to_string(i) + "@ INDI\n1 NOTE @N1@\n";
    file += "0 TRLR\n";
    gedcom::Tree tree = gedcom::ReadTree(file);
    ASSERT_EQ(tree.people.size(), 5000u);
    ASSERT_EQ(tree.notes.size(), 1u);
    EXPECT_EQ(tree.notes[0].size(), 100000u);
    for (const gedcom::Person& p : tree.people) ASSERT_EQ(p.notes, std::vector<gedcom::NoteIndex>{0});
}

}  // namespace
