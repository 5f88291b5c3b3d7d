// A re-run after a change of the tree makes again only the pages made from
// what changed, and the site it leaves is, byte for byte, the one a first
// run on the changed tree makes: on random trees with random changes (a
// missed input shows as a page left as it was), and on a tree whose lists
// are cut into parts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/site_layout.h"
#include "pagegen/generator.h"
#include "pagegen_fixture.h"
#include "platform/dos_drive.h"

namespace {

using namespace pagegen_test;

// A tree as the test changes it, written out as GEDCOM.
struct Person {
    int id = 0;
    std::string given, surname;
    char sex = 'U';
    int birth = 0, death = 0;  // years; 0 when not given
    std::string birthDay;      // "3 MAR " before the year, or nothing
    std::string deathCause;    // of the death, when given
    std::string birthPlace, deathPlace;
    int note = -1;        // a shared note, or none
    std::string ownNote;  // a note of its own
    int source = -1;      // the source it cites, or none
};

struct Family {
    int id = 0;
    int husband = -1, wife = -1;  // people, by id
    std::vector<int> children;    // by id
    int marriage = 0;
    std::string place;
};

struct Tree {
    std::vector<Person> people;
    std::vector<Family> families;
    std::vector<std::string> notes, sources;
    int nextId = 1;

    std::string Gedcom() const {
        std::string g = "0 HEAD\n1 SOUR TEST\n1 CHAR UTF-8\n";
        auto event = [&](const char* tag, int year, const std::string& place, const std::string& day = {},
                         const std::string& cause = {}) {
            if (!year && place.empty()) return;
            g += std::string("1 ") + tag + "\n";
            if (year) g += "2 DATE " + day + std::to_string(year) + "\n";
            if (!place.empty()) g += "2 PLAC " + place + "\n";
            if (!cause.empty()) g += "2 CAUS " + cause + "\n";
        };
        for (const Person& p : people) {
            g += "0 @I" + std::to_string(p.id) + "@ INDI\n1 NAME " + p.given + " /" + p.surname + "/\n1 SEX " + p.sex +
                 "\n";
            event("BIRT", p.birth, p.birthPlace, p.birthDay);
            event("DEAT", p.death, p.deathPlace, {}, p.deathCause);
            if (p.note >= 0) g += "1 NOTE @N" + std::to_string(p.note) + "@\n";
            if (!p.ownNote.empty()) g += "1 NOTE " + p.ownNote + "\n";
            if (p.source >= 0)
                g += "1 SOUR @S" + std::to_string(p.source) + "@\n2 PAGE p. " + std::to_string(p.id) + "\n";
            for (const Family& f : families) {
                if (f.husband == p.id || f.wife == p.id) g += "1 FAMS @F" + std::to_string(f.id) + "@\n";
                if (std::find(f.children.begin(), f.children.end(), p.id) != f.children.end())
                    g += "1 FAMC @F" + std::to_string(f.id) + "@\n";
            }
        }
        for (const Family& f : families) {
            g += "0 @F" + std::to_string(f.id) + "@ FAM\n";
            if (f.husband >= 0) g += "1 HUSB @I" + std::to_string(f.husband) + "@\n";
            if (f.wife >= 0) g += "1 WIFE @I" + std::to_string(f.wife) + "@\n";
            for (int c : f.children) g += "1 CHIL @I" + std::to_string(c) + "@\n";
            event("MARR", f.marriage, f.place);
        }
        for (std::size_t i = 0; i < notes.size(); ++i) g += "0 @N" + std::to_string(i) + "@ NOTE " + notes[i] + "\n";
        for (std::size_t i = 0; i < sources.size(); ++i)
            g += "0 @S" + std::to_string(i) + "@ SOUR\n1 TITL " + sources[i] + "\n";
        return g + "0 TRLR\n";
    }
};

const char* const kGiven[] = {"Jean", "Marie", "Pierre", "Anne", "Louis", "Élise", "Paul", "Jeanne", "Zoé"};
const char* const kPlaces[] = {"Rouen", "Évreux, Eure", "Paris", "Lyon", "Caen", "Brest"};

class Changes {
public:
    // Born from 1790 over years years; details: among the changes, a
    // birth's day and month, a death's cause, a surname alone.
    Changes(unsigned seed, std::size_t people, std::vector<std::string> surnames, std::size_t places,
            std::size_t years = 220, bool details = false)
        : rng_(seed), surnames_(std::move(surnames)), places_(places), years_(years), details_(details) {
        for (int i = 0; i < 3; ++i) tree_.notes.push_back("Note partagée " + std::to_string(i));
        for (int i = 0; i < 3; ++i) tree_.sources.push_back("Registre " + std::to_string(i));
        for (std::size_t i = 0; i < people; ++i) NewPerson();
        // Couples among them, with children.
        for (std::size_t i = 0; i + 1 < tree_.people.size(); i += 3) {
            Family f;
            f.id = tree_.nextId++;
            f.husband = tree_.people[i].id;
            f.wife = tree_.people[i + 1].id;
            f.marriage = Pick(2) ? 1800 + Pick(150) : 0;
            f.place = Place();
            tree_.families.push_back(f);
        }
        // Most people children of a couple before them: generations deep
        // enough for every chart of a page.
        for (std::size_t i = 3; i < tree_.people.size(); ++i)
            if (Pick(5)) tree_.families[Pick(i / 3)].children.push_back(tree_.people[i].id);
    }

    const Tree& tree() const { return tree_; }

    // Someone with width children, each with as many, over three
    // generations (more than a person's page names).
    void AddLine(std::size_t width) {
        Person& first = NewPerson();
        first.birth = 1670;
        first.death = 1730;
        std::vector<int> parents = {first.id};
        for (int generation = 0; generation < 3; ++generation) {
            std::vector<int> children;
            for (int parent : parents) {
                Family f;
                f.id = tree_.nextId++;
                f.husband = parent;
                for (std::size_t c = 0; c < width; ++c) {
                    Person& child = NewPerson();
                    child.birth = 1700 + 30 * generation;
                    child.death = child.birth + 60;
                    f.children.push_back(child.id);
                    children.push_back(child.id);
                }
                tree_.families.push_back(f);
            }
            parents.swap(children);
        }
    }

    // One random change; what it was.
    std::string Apply() {
        auto& people = tree_.people;
        Person& p = people[Pick(people.size())];
        switch (Pick(details_ ? 11 : 8)) {
            case 0:
                p.given = kGiven[Pick(std::size(kGiven))] + std::string(Pick(2) ? "" : "-Marie");
                if (Pick(3) == 0) p.surname = surnames_[Pick(surnames_.size())];
                return "name of I" + std::to_string(p.id);
            case 1: p.birth = Pick(4) ? 1790 + Pick(220) : 0; return "birth date of I" + std::to_string(p.id);
            case 2: p.deathPlace = Place(); return "place of I" + std::to_string(p.id);
            case 3:
                if (Pick(2)) {
                    tree_.notes[Pick(tree_.notes.size())] += " et plus";
                    return "shared note";
                }
                p.ownNote = Pick(3) ? "Note de " + p.given + " " + std::to_string(Pick(100)) : std::string();
                return "note of I" + std::to_string(p.id);
            case 4: {
                Family& f = tree_.families[Pick(tree_.families.size())];
                f.children.push_back(NewPerson().id);
                return "new child of F" + std::to_string(f.id);
            }
            case 5: {
                if (people.size() < 3) return "nothing";
                int id = p.id;
                people.erase(people.begin() + (&p - people.data()));
                for (Family& f : tree_.families) {
                    if (f.husband == id) f.husband = -1;
                    if (f.wife == id) f.wife = -1;
                    f.children.erase(std::remove(f.children.begin(), f.children.end(), id), f.children.end());
                }
                return "I" + std::to_string(id) + " removed";
            }
            case 6:
                // Living or not: a death given or taken away, a birth of
                // a living age.
                if (p.death) p.death = 0;
                else p.death = p.birth ? p.birth + 50 : 1850;
                if (Pick(2)) p.birth = 1950;
                return "death of I" + std::to_string(p.id);
            case 7:
                tree_.sources[Pick(tree_.sources.size())] += " bis";
                if (Pick(2)) p.source = static_cast<int>(Pick(tree_.sources.size()));
                return "source title";
            case 8: {
                static const char* const kMonths[] = {"JAN", "MAR", "JUN", "NOV"};
                p.birthDay = Pick(3) ? std::to_string(1 + Pick(28)) + " " + kMonths[Pick(4)] + " " : std::string();
                if (!p.birth) p.birth = 1800 + static_cast<int>(Pick(100));
                return "birth day of I" + std::to_string(p.id);
            }
            case 10:
                // The surname alone: its count changes, not the given names'.
                p.surname = surnames_[Pick(surnames_.size())];
                return "surname of I" + std::to_string(p.id);
            default:
                p.deathCause = Pick(3) ? std::string(Pick(2) ? "fièvre" : "noyade") : std::string();
                if (!p.death) p.death = p.birth ? p.birth + 40 : 1860;
                return "death cause of I" + std::to_string(p.id);
        }
    }

private:
    std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
    std::string Place() { return Pick(4) ? kPlaces[Pick(places_)] : std::string(); }
    Person& NewPerson() {
        Person p;
        p.id = tree_.nextId++;
        p.given = kGiven[Pick(std::size(kGiven))];
        p.surname = surnames_[Pick(surnames_.size())];
        p.sex = Pick(2) ? 'M' : 'F';
        p.birth = Pick(5) ? 1790 + static_cast<int>(Pick(years_)) : 0;
        p.death = p.birth && p.birth < 1930 && Pick(3) ? p.birth + static_cast<int>(Pick(90)) : 0;
        p.birthPlace = Place();
        p.deathPlace = p.death ? Place() : std::string();
        p.note = Pick(4) == 0 ? static_cast<int>(Pick(tree_.notes.size())) : -1;
        p.ownNote = Pick(4) == 0 ? "Sa note " + std::to_string(p.id) : std::string();
        p.source = Pick(3) == 0 ? static_cast<int>(Pick(tree_.sources.size())) : -1;
        tree_.people.push_back(p);
        return tree_.people.back();
    }

    std::mt19937 rng_;
    std::vector<std::string> surnames_;
    std::size_t places_, years_;
    bool details_;
    Tree tree_;
};

// The files that differ between two sites, or that only one holds.
std::vector<std::string> Differences(const std::map<std::string, std::string>& a,
                                     const std::map<std::string, std::string>& b) {
    std::vector<std::string> out;
    for (const auto& [name, bytes] : a) {
        auto it = b.find(name);
        if (it == b.end()) out.push_back(name + " (only in the re-run's site)");
        else if (it->second != bytes) out.push_back(name);
    }
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) out.push_back(name + " (only in the first run's site)");
    return out;
}

// Runs the changes on a site re-run after each, and compares it with a
// first run of the changed tree in another folder; the names of the files
// of the last site.
std::vector<std::string> ReRunsMakeTheSiteOfAFirstRun(Changes& changes, int rounds) {
    std::vector<std::string> names;
    TempDrive rerun, first;
    dos::SetDriveRoot(rerun.root().string());
    rerun.Prepare(changes.tree().Gedcom());
    pagegen::GenerateSite(nullptr);
    std::size_t written = 0, files = 0;
    for (int round = 0; round < rounds; ++round) {
        std::string what = changes.Apply();
        const std::string gedcom = changes.tree().Gedcom();
        dos::SetDriveRoot(rerun.root().string());
        WriteFile(rerun.root() / "GEDCOM.GED", gedcom);
        pagegen::SiteSummary summary = pagegen::GenerateSite(nullptr);
        written += summary.written;
        files += summary.written + summary.unchanged;

        fs::remove_all(first.site());
        fs::remove(first.root() / pagegen::kPageList);
        dos::SetDriveRoot(first.root().string());
        first.Prepare(gedcom);
        pagegen::GenerateSite(nullptr);
        const auto site = rerun.SiteFiles();
        std::vector<std::string> differ = Differences(site, first.SiteFiles());
        EXPECT_TRUE(differ.empty()) << "round " << round << ", after the change: " << what << "\n"
                                    << testing::PrintToString(differ);
        if (!differ.empty()) return names;
        names.clear();
        for (const auto& [name, bytes] : site) names.push_back(name);
    }
    // Most files were kept, not written again.
    EXPECT_LT(written * 4, files);
    return names;
}

TEST(Incremental, RandomChangesOfSmallTreesLeaveTheSiteOfAFirstRun) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Changes changes(seed, 24 + seed * 4, {"MARTIN", "Lefèvre", "de ROHAN", "Dupré", "ÉLUARD"}, std::size(kPlaces));
        ReRunsMakeTheSiteOfAFirstRun(changes, 40);
    }
}

// A change of what an event holds beside its year and place: its day and
// month, its cause.
TEST(Incremental, RandomChangesOfEventDetailsLeaveTheSiteOfAFirstRun) {
    for (unsigned seed = 11; seed <= 13; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Changes changes(seed, 30, {"MARTIN", "Dupré"}, std::size(kPlaces), 220, true);
        ReRunsMakeTheSiteOfAFirstRun(changes, 30);
    }
}

// Lists long enough to be cut into parts: a change moves people from one
// part to another, and the links between the parts with them.
TEST(Incremental, RandomChangesOfATreeOfCutListsLeaveTheSiteOfAFirstRun) {
    // Most of them dead long ago, so that the spouse lists are long too.
    Changes changes(7, 1000, {"MARTIN", "MOREL"}, 2, 120);
    std::vector<std::string> files = ReRunsMakeTheSiteOfAFirstRun(changes, 12);
    // Cut: a surname, the index of every person, the husbands, a place.
    for (const char* part : {"patro/MARTIN__p2.htm", "personnes/M-2.htm", "epoux/M-2.htm", "lieux/ROUEN__p2.htm"})
        EXPECT_THAT(files, testing::Contains(part));
}

// Descendants over more than one page: a change of one of them, or of a
// union, makes again the pages that name it.
TEST(Incremental, RandomChangesOfADescendantsListLeaveTheSiteOfAFirstRun) {
    Changes changes(8, 12, {"MARTIN", "MOREL"}, 3);
    changes.AddLine(7);
    std::vector<std::string> files = ReRunsMakeTheSiteOfAFirstRun(changes, 24);
    EXPECT_THAT(files, testing::Contains(testing::StartsWith("descendance/")));
}

// A page whose inputs did not change is not made again: a byte changed in
// place (same file, same size) stays, where a page made again would be
// written over it. A list of an older run, without the inputs, has every
// page made again.
TEST(Incremental, APageIsMadeAgainOnlyWhenWhatItIsMadeFromChanged) {
    const fs::path family = fs::path(TILBERON_SOURCE_DIR) / "tests" / "pagegen" / "family";
    TempDrive drive;
    std::string gedcom = ReadFile(family / "GEDCOM.GED");
    drive.Prepare(gedcom);
    pagegen::GenerateSite(nullptr);
    const fs::path other = drive.site() / "indiv" / "I7.htm";
    const std::string page = ReadFile(other);
    auto tamper = [&] {
        std::fstream f(other, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0);
        f.put('#');
    };
    auto changeNote = [&](const std::string& text) {
        std::size_t at = gedcom.find("il tenait la");
        gedcom.replace(at, gedcom.find('\r', at) - at, "il tenait la " + text);
        WriteFile(drive.root() / "GEDCOM.GED", gedcom);
    };

    tamper();
    changeNote("grande forge");
    pagegen::SiteSummary summary = pagegen::GenerateSite(nullptr);
    EXPECT_EQ(summary.written, 1u);
    EXPECT_THAT(ReadFile(drive.site() / "indiv" / "I1.htm"), testing::HasSubstr("grande forge"));
    EXPECT_EQ(ReadFile(other)[0], '#');

    // The list as an older run left it: each file's digest, size and inode.
    std::string list, line;
    std::istringstream lines(ReadFile(drive.root() / pagegen::kPageList));
    while (std::getline(lines, line)) {
        if (line[0] != '#') {
            std::istringstream words(line);
            std::string name, digest, size, inode;
            words >> name >> digest >> size >> inode;
            line = name + " " + digest + " " + size + " " + inode;
        }
        list += line + "\n";
    }
    WriteFile(drive.root() / pagegen::kPageList, list);
    changeNote("forge du bourg");
    summary = pagegen::GenerateSite(nullptr);
    EXPECT_EQ(summary.written, 2u);
    EXPECT_EQ(ReadFile(other), page);
}

// A page whose inputs did not change is still made again when its file is
// no longer the one the last run left: removed, cut short in place, its
// name given to other bytes of the same size, or to a link.
TEST(Incremental, APageChangedOnDiskIsMadeAgain) {
    const fs::path family = fs::path(TILBERON_SOURCE_DIR) / "tests" / "pagegen" / "family";
    const std::string gedcom = ReadFile(family / "GEDCOM.GED");
    struct Case {
        const char* what;
        void (*change)(const fs::path& page);
    };
    const Case cases[] = {
        {"removed", [](const fs::path& page) { fs::remove(page); }},
        {"cut short in place", [](const fs::path& page) { fs::resize_file(page, 10); }},
        {"other bytes of the same size",
         [](const fs::path& page) {
             std::string bytes(fs::file_size(page), 'x');
             WriteFile(page.string() + ".new", bytes);
             fs::rename(page.string() + ".new", page);
         }},
        {"a link to another page",
         [](const fs::path& page) {
             fs::remove(page);
             fs::create_symlink("I1.htm", page);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDrive drive;
        drive.Prepare(gedcom);
        pagegen::GenerateSite(nullptr);
        const fs::path other = drive.site() / "indiv" / "I7.htm";
        const std::string page = ReadFile(other);
        c.change(other);
        // A change elsewhere in the tree, so that the run does make pages.
        std::string changed = gedcom;
        std::size_t at = changed.find("il tenait la");
        changed.replace(at, 12, "il tenait une");
        WriteFile(drive.root() / "GEDCOM.GED", changed);
        pagegen::SiteSummary summary = pagegen::GenerateSite(nullptr);
        EXPECT_EQ(summary.written, 2u);
        EXPECT_FALSE(fs::is_symlink(other));
        EXPECT_EQ(ReadFile(other), page);
    }
}

}  // namespace
