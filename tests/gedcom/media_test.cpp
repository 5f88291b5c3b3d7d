// The files (OBJE) the reader keeps: those of people, events, families,
// sources and notes, inline or as pointers to OBJE records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gedcom/tree.h"

namespace {

// "file|title" for each file, in order.
std::vector<std::string> Files(const gedcom::List<gedcom::Media>& media) {
    std::vector<std::string> out;
    for (const gedcom::Media& m : media) {
        EXPECT_EQ(m.ref, "") << m.file;  // every pointer resolved
        out.push_back(m.file + "|" + m.title);
    }
    return out;
}

using Names = std::vector<std::string>;

TEST(Media, KeptOnEveryRecordThatCarriesThem) {
    const char file[] =
        "0 HEAD\n"
        "0 @I1@ INDI\n1 NAME Jean /Dupont/\n1 OBJE @O1@\n"
        "1 BIRT\n2 DATE 1850\n2 OBJE @O1@\n3 TITL Acte de naissance\n2 OBJE\n3 FILE photos/berceau.jpg\n"
        "1 OCCU Forgeron\n2 OBJE\n3 FILE forge.png\n3 TITL La forge\n"
        "1 NOTE Une note\n2 OBJE\n3 FILE note.jpg\n"
        "1 NOTE @N1@\n1 NOTE Sans image\n"
        "0 @F1@ FAM\n1 HUSB @I1@\n1 OBJE\n2 FILE famille.jpg\n2 TITL La famille\n"
        "1 MARR\n2 OBJE @O2@\n1 OBJE @O9@\n"
        "0 @S1@ SOUR\n1 TITL Registre\n1 OBJE @O1@\n"
        "0 @N1@ NOTE Partagée\n1 OBJE @O2@\n"
        "0 @O1@ OBJE\n1 FILE /scans/acte.png\n2 TITL Scan\n"
        "0 @O2@ OBJE\n1 FILE a.jpg\n1 FILE b.jpg\n2 TITL B\n"
        "0 TRLR\n";
    gedcom::Tree tree = gedcom::ReadTree(file);
    ASSERT_EQ(tree.people.size(), 1u);
    const gedcom::Person& p = tree.people[0];
    EXPECT_EQ(Files(p.media), Names{"/scans/acte.png|Scan"});
    ASSERT_EQ(p.events.size(), 1u);
    // The title given beside a pointer is the one shown.
    EXPECT_EQ(Files(p.events[0].media), (Names{"/scans/acte.png|Acte de naissance", "photos/berceau.jpg|"}));
    ASSERT_EQ(p.occupations.size(), 1u);
    EXPECT_EQ(Files(p.occupations[0].media), Names{"forge.png|La forge"});
    ASSERT_EQ(tree.families.size(), 1u);
    EXPECT_EQ(Files(tree.families[0].media), Names{"famille.jpg|La famille"});  // @O9@ is nowhere
    ASSERT_EQ(tree.families[0].events.size(), 1u);
    EXPECT_EQ(Files(tree.families[0].events[0].media), (Names{"a.jpg|", "b.jpg|B"}));
    ASSERT_EQ(tree.sources.size(), 1u);
    EXPECT_EQ(Files(tree.sources[0].media), Names{"/scans/acte.png|Scan"});
    // Notes: the inline one and the shared record; one without any holds none.
    ASSERT_EQ(p.notes.size(), 3u);
    EXPECT_EQ(tree.noteMedia.size(), 2u);
    EXPECT_EQ(Files(tree.noteMedia.at(p.notes[0])), Names{"note.jpg|"});
    EXPECT_EQ(Files(tree.noteMedia.at(p.notes[1])), (Names{"a.jpg|", "b.jpg|B"}));
    EXPECT_EQ(tree.noteMedia.count(p.notes[2]), 0u);
    EXPECT_EQ(tree.notes[p.notes[1]], "Partagée");
}

}  // namespace
