// The public tree: who it takes for living, what of a union with a living
// spouse reaches the site, and the estimates of the living rule against
// the rule worked out the long way, one round of relatives at a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>

#include "gedcom/tree.h"
#include "pagegen/generator.h"
#include "pagegen/public/living.h"
#include "pagegen/public/public_tree.h"
#include "pagegen_fixture.h"
#include "text/today.h"

namespace {

using namespace pagegen_test;
using ::testing::HasSubstr;
using ::testing::Not;

std::vector<bool> LivingOf(const pagegen::PublicTree& tree) {
    std::vector<bool> living;
    for (const pagegen::PublicPerson& p : tree.people) living.push_back(p.living);
    return living;
}

TEST(PublicTree, ADeathBurialOrCremationEndsALife) {
    struct Case {
        const char* events;  // of the one person of the file
        bool living;
    };
    const Case cases[] = {
        {"1 BIRT\n2 DATE 1950\n1 CREM\n2 DATE 2010\n", false},
        {"1 CREM\n", false},
        {"1 CREM Y\n", false},
        {"1 BURI\n", false},
        {"1 DEAT Y\n", false},
        {"1 BIRT\n2 DATE 1950\n", true},
        {"1 BIRT\n2 DATE 1920\n", false},  // more than 100 years ago
        {"", true},
    };
    for (const Case& c : cases) {
        std::string file = std::string("0 HEAD\n0 @I1@ INDI\n1 NAME Jean /Martin/\n") + c.events + "0 TRLR\n";
        pagegen::PublicTree tree = pagegen::MakePublicTree(gedcom::ReadTree(file), 2026);
        ASSERT_EQ(tree.people.size(), 1u);
        EXPECT_EQ(tree.people[0].living, c.living) << c.events;
    }
}

TEST(PublicTree, EveryEventTheReaderKeepsHasAFrenchLabel) {
    for (std::string_view tag : gedcom::EventTags()) EXPECT_STRNE(pagegen::EventLabel(tag), "") << tag;
    // An EVEN says what it is by its TYPE, else by its own label.
    gedcom::Tree read = gedcom::ReadTree(
        "0 HEAD\n0 @I1@ INDI\n1 EVEN\n2 TYPE Banquet\n1 EVEN\n2 PLAC Caen\n1 BIRT\n2 DATE 1850\n0 TRLR\n");
    pagegen::PublicTree tree = pagegen::MakePublicTree(read, 2026);
    ASSERT_EQ(tree.people.at(0).events.size(), 3u);
    EXPECT_EQ(tree.people[0].events[0].label(), "Naissance");
    EXPECT_EQ(tree.people[0].events[1].label(), "Banquet");
    EXPECT_EQ(tree.people[0].events[2].label(), "Événement");
    // The tree given is left as it was read.
    EXPECT_EQ(read.people.at(0).events.size(), 3u);
}

// An event keeps what its date is worked out to, and its texts in a few
// bytes: what it gives back is what the date reads as.
TEST(PublicTree, AnEventGivesBackItsDateAsRead) {
    const char* dates[] = {"3 JAN 1850",
                           "ABT 1850",
                           "EST SEP 1733",
                           "AFT 1 AUG 1899",
                           "BEF 1901",
                           "0850",
                           "28_OCT 1805",
                           "BET 1850 AND 1860",
                           "FROM 1850 TO 2020",
                           "@#DFRENCH R@ 1 VEND IX",
                           "INT 1850 (about)",
                           "(vers 1850)",
                           "100 BC",
                           "vers 1850",
                           "12345678901"};
    std::string file = "0 HEAD\n0 @I1@ INDI\n";
    for (const char* date : dates) file += std::string("1 EVEN\n2 DATE ") + date + "\n";
    pagegen::PublicTree tree = pagegen::MakePublicTree(gedcom::ReadTree(file + "0 TRLR\n"), 2026);
    ASSERT_EQ(tree.people.at(0).events.size(), std::size(dates));
    for (const pagegen::PublicEvent& e : tree.people[0].events) {
        gedcom::DateView d = e.when();
        EXPECT_EQ(e.dated(), d.dated);
        EXPECT_EQ(e.dateHidden(), d.hidden);
        EXPECT_EQ(e.orderKey(), d.orderKey);
        EXPECT_EQ(e.latestYear(), d.latestYear);
        EXPECT_EQ(e.yearNumber(), d.yearNumber);
    }
    // Each date once, whatever order the events were put in.
    for (const char* date : dates) {
        gedcom::DateView d = pagegen::PublicDate(date);
        bool found = false;
        for (const pagegen::PublicEvent& e : tree.people[0].events) found = found || e.when() == d;
        EXPECT_TRUE(found) << date << " read as \"" << d.text << '"';
    }
}

// The living rule as it reads: rounds over every family, each using only
// the years known before it, until a round changes nothing.
std::vector<bool> LivingTheLongWay(const gedcom::Tree& tree, int currentYear) {
    constexpr long kUnknown = gedcom::kOpenEnded;
    auto latest = [](const gedcom::List<gedcom::Event>& events, std::initializer_list<const char*> tags) {
        for (const char* tag : tags)
            for (const gedcom::Event& e : events)
                if (e.tag() == tag) {
                    gedcom::DateView d = pagegen::PublicDate(e.date);
                    if (d.dated && d.latestYear != gedcom::kOpenEnded) return d.latestYear;
                }
        return kUnknown;
    };
    std::vector<long> known;
    for (const gedcom::Person& p : tree.people) known.push_back(latest(p.events, {"BIRT", "CHR", "BAPM"}));
    for (bool changed = true; changed;) {
        std::vector<long> next = known;
        auto offer = [&](int person, long year) {
            if (person == gedcom::kNone || known[person] != kUnknown || year == kUnknown) return;
            if (next[person] == kUnknown || year > next[person]) next[person] = year;
        };
        for (const gedcom::Family& f : tree.families) {
            long marriage = latest(f.events, {"MARR", "MARB", "MARC", "MARL", "MARS", "ENGA"});
            for (int parent : {f.husband, f.wife}) {
                if (parent == gedcom::kNone) continue;
                if (marriage != kUnknown) offer(parent, marriage - pagegen::kGenerationGap);
                int other = parent == f.husband ? f.wife : f.husband;
                if (other != gedcom::kNone && other != parent) offer(parent, known[other]);
                for (int c : f.children)
                    if (known[c] != kUnknown) offer(parent, known[c] - pagegen::kGenerationGap);
            }
            for (int c : f.children)
                for (int parent : {f.husband, f.wife})
                    if (parent != gedcom::kNone && known[parent] != kUnknown)
                        offer(c, known[parent] + pagegen::kGenerationGap);
        }
        changed = next != known;
        known = std::move(next);
    }
    std::vector<bool> living;
    for (std::size_t i = 0; i < tree.people.size(); ++i) {
        bool dead = false;
        for (const gedcom::Event& e : tree.people[i].events)
            dead = dead || e.tag() == "DEAT" || e.tag() == "BURI" || e.tag() == "CREM";
        living.push_back(!dead && (known[i] == kUnknown || currentYear - known[i] <= pagegen::kLivingYears));
    }
    return living;
}

TEST(PublicTree, EstimatesOfTheLivingAsRoundByRoundOnTangledTrees) {
    // Small trees of every shape: spouses married to themselves, to their
    // children and to their parents, children in several families, births
    // and marriages here and there, a death now and then.
    std::mt19937 rng(17);
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    int differing = 0, estimated = 0;
    for (int round = 0; round < 3000; ++round) {
        gedcom::Tree tree;
        const int people = 1 + below(24);
        for (int i = 0; i < people; ++i) {
            gedcom::Person p;
            if (below(5) == 0) p.events.emplace_back("BIRT", std::to_string(1780 + below(240)));
            if (below(12) == 0) p.events.emplace_back(below(2) ? "CREM" : "DEAT", "");
            tree.people.push_back(p);
        }
        const int families = below(people + 4);
        auto anyone = [&] { return below(6) == 0 ? gedcom::kNone : below(people); };
        for (int i = 0; i < families; ++i) {
            gedcom::Family f;
            f.husband = anyone();
            f.wife = below(10) == 0 ? f.husband : anyone();
            for (int c = below(4); c > 0; --c) f.children.push_back(below(people));
            if (below(4) == 0) f.events.emplace_back("MARR", std::to_string(1800 + below(220)));
            tree.families.push_back(f);
        }
        const int year = 1990 + below(60);
        std::vector<bool> expected = LivingTheLongWay(tree, year);
        std::vector<bool> got = LivingOf(pagegen::MakePublicTree(tree, year));
        if (got != expected) ++differing;
        EXPECT_EQ(got, expected) << "round " << round;
        estimated += std::count(expected.begin(), expected.end(), false);
        if (differing > 3) break;
    }
    EXPECT_GT(estimated, 3000);  // the cases do tell the dead from the living
}

// A dead man married to a living woman, and a couple both dead: what the
// union of the living may not show anywhere, the other shows.
const char kUnions[] =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Pierre /Honnet/\n1 SEX M\n1 BIRT\n2 DATE 1840\n1 DEAT\n2 DATE 1910\n1 FAMS @F1@\n"
    "1 FAMS @F2@\n"
    "0 @I2@ INDI\n1 NAME Jeanne /Vivier/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Marc /Honnet/\n1 SEX M\n1 BIRT\n2 DATE 1990\n1 FAMC @F1@\n"
    "0 @I4@ INDI\n1 NAME Claire /Aubert/\n1 SEX F\n1 BIRT\n2 DATE 1845\n1 CREM\n1 FAMS @F2@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1899\n2 PLAC Honfleur\n2 NOTE Noces joyeuses\n"
    "2 SOUR @S1@\n3 PAGE acte des noces\n1 EVEN\n2 TYPE Banquet\n2 PLAC Trouville\n1 NOTE Union heureuse\n"
    "1 SOUR @S1@\n2 PAGE registre des unions\n1 CHIL @I3@\n"
    "0 @F2@ FAM\n1 HUSB @I1@\n1 WIFE @I4@\n1 MARR\n2 DATE 1870\n2 PLAC Deauville\n2 NOTE Premier mariage\n"
    "2 SOUR @S1@\n3 PAGE acte du premier mariage\n1 NOTE Union connue\n"
    "0 @S1@ SOUR\n1 TITL Registres paroissiaux\n"
    "0 TRLR\n";

TEST(PublicTree, NothingOfAUnionWithALivingSpouseReachesTheSite) {
    text::SetDateSource([] { return text::Date{24, 12, 2026}; });
    TempDrive drive;
    drive.Prepare(kUnions);
    pagegen::GenerateSite(nullptr);
    text::SetDateSource({});
    std::map<std::string, std::string> files = drive.SiteFiles();
    // Her name (her surname is filed, as every surname is), and every event,
    // place, date, note and citation of her union.
    const char* secret[] = {"Jeanne", "Marc",           "Honfleur",       "Trouville",           "Banquet",
                            "Noces",  "Union heureuse", "acte des noces", "registre des unions", "1899"};
    for (const auto& [name, bytes] : files) {
        if (name == "index.htm" || name == "IMAGE1.JPG") continue;
        for (const char* s : secret) EXPECT_THAT(bytes, Not(HasSubstr(s))) << "in " << name;
    }
    // He is published, and so is all of his other union.
    const std::string& pierre = files["indiv/I1.htm"];
    EXPECT_THAT(pierre, HasSubstr("<h1>Pierre HONNET</h1>"));
    for (const char* shown : {"Deauville", "Premier mariage", "acte du premier mariage"})
        EXPECT_THAT(pierre, HasSubstr(shown));
    EXPECT_THAT(files["familles/F2.htm"], HasSubstr("Union connue"));
    EXPECT_THAT(files["lieux/index.htm"], HasSubstr("Deauville"));
    EXPECT_THAT(files["epoux/index.htm"], HasSubstr("mariage : 1870"));
    // A cremation is a death: she is published too.
    EXPECT_THAT(files["indiv/I4.htm"], HasSubstr("<h1>Claire AUBERT</h1>"));
    // The union of the living is named, as a union of a living person.
    EXPECT_THAT(files["familles/F1.htm"], HasSubstr("<title>Pierre HONNET et Personne vivante</title>"));
}

}  // namespace

namespace {

// What the pages read of a public tree, as lines.
std::string Shown(const pagegen::PublicTree& tree) {
    std::ostringstream out;
    auto events = [&](const gedcom::List<pagegen::PublicEvent>& list) {
        for (const pagegen::PublicEvent& e : list)
            out << " [" << e.tag() << '|' << e.label() << '|' << e.when().text << '|' << e.place << '|' << e.value()
                << '|' << e.notes.size() << '|' << e.citations.size() << ']';
    };
    for (const pagegen::PublicPerson& p : tree.people) {
        out << p.file << ' ' << p.living << ' ' << p.record.given << '/' << p.record.surname << " p";
        for (int f : p.record.parentFamilies) out << ' ' << f;
        out << " s";
        for (int f : p.record.spouseFamilies) out << ' ' << f;
        for (gedcom::NoteIndex n : p.record.notes) out << " n" << n;
        events(p.events);
        events(p.occupations);
        out << '\n';
    }
    for (const pagegen::PublicFamily& f : tree.families) {
        out << f.file << ' ' << f.shown << ' ' << f.record.husband << ' ' << f.record.wife << " c";
        for (int c : f.record.children) out << ' ' << c;
        events(f.events);
        out << '\n';
    }
    for (const std::string& n : tree.notes) out << "note " << n << '\n';
    return out.str();
}

}  // namespace

// A file large enough to be read in two parts, its people copied by two
// threads, each taking what is left of the other's part once its own is
// done: the public tree of one reading on one thread, whichever part holds
// the families and the most people.
TEST(PublicTree, MadeOnTwoThreadsAsOnOne) {
    std::mt19937 random(7);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int people = 6000, families = 2000;
    std::string indi, fam;
    for (int i = 1; i <= people; ++i) {
        indi += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Jean" + std::to_string(below(50)) + " /NOM" +
                std::to_string(below(300)) + "/\n1 SEX " + (i % 2 ? "M" : "F") + "\n1 BIRT\n2 DATE " +
                std::to_string(1700 + below(330)) + "\n2 PLAC Caen ,Calvados\n";
        if (below(3) == 0) indi += "1 DEAT\n2 DATE ABT " + std::to_string(1750 + below(200)) + "\n";
        if (below(4) == 0) indi += "1 NOTE Tel 01 23 45 67 89, page " + std::to_string(i) + "\n2 CONC  fin\n";
        if (below(5) == 0) indi += "1 NOTE @N" + std::to_string(below(40)) + "@\n";
        if (below(6) == 0) indi += "1 OCCU meunier\n";
        indi += "1 FAMC @F" + std::to_string(1 + below(families)) + "@\n";
    }
    for (int f = 1; f <= families; ++f) {
        fam += "0 @F" + std::to_string(f) + "@ FAM\n1 HUSB @I" + std::to_string(1 + 2 * below(people / 2)) +
               "@\n1 WIFE @I" + std::to_string(2 + 2 * below(people / 2)) + "@\n1 MARR\n2 DATE " +
               std::to_string(1720 + below(300)) + "\n";
    }
    std::string notes;
    for (int n = 0; n < 40; n += 2) notes += "0 @N" + std::to_string(n) + "@ NOTE Note " + std::to_string(n) + "\n";
    for (const std::string& body : {indi + notes + fam, fam + notes + indi}) {
        const std::string file = "0 HEAD\n1 CHAR UTF-8\n" + body + "0 TRLR\n";
        ASSERT_GE(file.size(), gedcom::TwoPartReading::kMinimumBytes);
        const std::string one = Shown(pagegen::MakePublicTree(gedcom::ReadTree(file), 2026));
        for (int round = 0; round < 3; ++round) {
            std::string bytes = file;
            const std::string two = Shown(pagegen::ReadPublicTree(bytes, 2026));
            EXPECT_TRUE(two == one) << "round " << round << ", families "
                                    << (body.starts_with("0 @F") ? "first" : "last");
        }
    }
}
