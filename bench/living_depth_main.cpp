// living_depth: the time the public tree takes on a tree that is one long
// line of generations (each a father, a mother and the one child who
// fathers the next), against a line ten times shorter, in one run. Only
// the first father has a birth year: every other year is an estimate
// handed down the line, the worst case of the rule on the living. The
// records stand in a shuffled order, as a file would give them.
//
//   living_depth [--generations N] [--rounds R]
//   living_depth --gedcom N OUT
//
// Prints, for N / 10 and N generations, the median time of R rounds of
// MakePublicTree (the rule on the living inside it) and of the rule on
// the living alone, then the ratios. With --gedcom, writes the line of N
// generations as a GEDCOM file instead, for the whole page generator
// (bench/living_depth.sh).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "bench_random.h"
#include "pagegen/public/living.h"
#include "pagegen/public/public_tree.h"

namespace {

gedcom::Tree Line(int generations, bench::Rng& rng) {
    const int people = 2 * generations + 1, families = generations;
    // Where each person and family stands among the records.
    std::vector<int> personAt(people), familyAt(families);
    std::iota(personAt.begin(), personAt.end(), 0);
    std::iota(familyAt.begin(), familyAt.end(), 0);
    for (int i = people - 1; i > 0; --i) std::swap(personAt[i], personAt[rng.Below(i + 1)]);
    for (int i = families - 1; i > 0; --i) std::swap(familyAt[i], familyAt[rng.Below(i + 1)]);
    gedcom::Tree tree;
    tree.people.resize(people);
    tree.families.resize(families);
    for (int i = 0; i < people; ++i) tree.people[personAt[i]].id = "I" + std::to_string(i + 1);
    tree.people[personAt[0]].events.emplace_back("BIRT", "1 JAN 1300");
    // Generation g: the father 2g, the mother 2g + 1, their child 2g + 2.
    for (int g = 0; g < generations; ++g) {
        gedcom::Family& f = tree.families[familyAt[g]];
        f.id = "F" + std::to_string(g + 1);
        f.husband = personAt[2 * g];
        f.wife = personAt[2 * g + 1];
        f.children = {personAt[2 * g + 2]};
        tree.people[f.husband].spouseFamilies.push_back(familyAt[g]);
        tree.people[f.wife].spouseFamilies.push_back(familyAt[g]);
        tree.people[personAt[2 * g + 2]].parentFamilies.push_back(familyAt[g]);
    }
    return tree;
}

// The line as a file: the records in their shuffled order, pointers both
// ways.
bool WriteGedcom(const gedcom::Tree& tree, const char* path) {
    std::ofstream out(path, std::ios::binary);
    out << "0 HEAD\r\n1 CHAR UTF-8\r\n";
    for (const gedcom::Person& p : tree.people) {
        out << "0 @" << p.id << "@ INDI\r\n1 NAME Jean /Lignee/\r\n";
        for (const gedcom::Event& e : p.events) out << "1 " << e.tag() << "\r\n2 DATE " << e.date << "\r\n";
        for (int f : p.parentFamilies) out << "1 FAMC @" << tree.families[f].id << "@\r\n";
        for (int f : p.spouseFamilies) out << "1 FAMS @" << tree.families[f].id << "@\r\n";
    }
    for (const gedcom::Family& f : tree.families) {
        out << "0 @" << f.id << "@ FAM\r\n1 HUSB @" << tree.people[f.husband].id << "@\r\n1 WIFE @"
            << tree.people[f.wife].id << "@\r\n";
        for (int c : f.children) out << "1 CHIL @" << tree.people[c].id << "@\r\n";
    }
    out << "0 TRLR\r\n";
    return static_cast<bool>(out);
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    double whole, living;
    std::size_t livingCount;
};

Figures Measure(int generations, int rounds) {
    bench::Rng rng{static_cast<std::uint64_t>(generations)};
    const gedcom::Tree tree = Line(generations, rng);
    std::vector<double> whole, living;
    std::size_t count = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        pagegen::PublicTree published = pagegen::MakePublicTree(tree, 2026);
        auto t1 = std::chrono::steady_clock::now();
        std::vector<bool> flags = pagegen::LivingPeople(published, 2026);
        auto t2 = std::chrono::steady_clock::now();
        whole.push_back(Seconds(t1 - t0));
        living.push_back(Seconds(t2 - t1));
        count = static_cast<std::size_t>(std::count(flags.begin(), flags.end(), true));
    }
    return {Median(whole), Median(living), count};
}

}  // namespace

int main(int argc, char** argv) {
    int generations = 40000, rounds = 5;
    if (argc == 4 && std::string(argv[1]) == "--gedcom") {
        generations = std::atoi(argv[2]);
        if (generations < 1) return 2;
        bench::Rng rng{static_cast<std::uint64_t>(generations)};
        return WriteGedcom(Line(generations, rng), argv[3]) ? 0 : 1;
    }
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--generations" && i + 1 < argc) generations = std::atoi(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: living_depth [--generations N] [--rounds R] | --gedcom N OUT\n");
            return 2;
        }
    }
    if (generations < 10 || rounds < 1) {
        std::fprintf(stderr, "usage: living_depth [--generations N] [--rounds R]\n");
        return 2;
    }
    // Once before measuring, so that the first figures do not pay for the
    // pages the allocator takes from the system.
    Measure(generations / 10, 1);
    Figures small = Measure(generations / 10, rounds), large = Measure(generations, rounds);
    std::printf("generations  people   public tree (s)  living rule (s)  living\n");
    std::printf("%11d  %7d  %15.4f  %15.4f  %6zu\n", generations / 10, 2 * (generations / 10) + 1, small.whole,
                small.living, small.livingCount);
    std::printf("%11d  %7d  %15.4f  %15.4f  %6zu\n", generations, 2 * generations + 1, large.whole, large.living,
                large.livingCount);
    std::printf("ratio %d / %d generations: public tree %.1f, living rule %.1f (goal: at most 15)\n", generations,
                generations / 10, large.whole / small.whole, large.living / small.living);
    return 0;
}
