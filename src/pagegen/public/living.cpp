#include "pagegen/public/living.h"

#include <algorithm>

#include "gedcom/dates.h"

namespace pagegen {

namespace {

constexpr long kUnknown = gedcom::kOpenEnded;

// The latest year a date of these tags can mean, the first dated one in
// the order of the tags; kUnknown when none.
long LatestYear(const std::vector<gedcom::Event>& events, std::initializer_list<const char*> tags) {
    for (const char* tag : tags)
        for (const gedcom::Event& e : events) {
            if (e.tag != tag || e.date.empty()) continue;
            gedcom::DateView d = gedcom::InterpretDate(e.date);
            if (d.dated && d.latestYear != gedcom::kOpenEnded) return d.latestYear;
        }
    return kUnknown;
}

bool DeathRecorded(const gedcom::Person& p) {
    for (const gedcom::Event& e : p.events)
        if (e.tag == "DEAT" || e.tag == "BURI" || e.tag == "CREM") return true;
    return false;
}

}  // namespace

std::vector<bool> LivingPeople(const gedcom::Tree& tree, int currentYear) {
    const std::size_t n = tree.people.size();
    std::vector<long> birth(n, kUnknown);
    for (std::size_t i = 0; i < n; ++i) birth[i] = LatestYear(tree.people[i].events, {"BIRT", "CHR", "BAPM"});

    // Estimates, one round of relatives at a time: a round only uses the
    // years known before it, so the estimates do not depend on the order
    // of the records.
    std::vector<long> marriages(tree.families.size(), kUnknown);
    for (std::size_t i = 0; i < marriages.size(); ++i)
        marriages[i] = LatestYear(tree.families[i].events, {"MARR", "MARB", "MARC", "MARL", "MARS", "ENGA"});
    std::vector<long> known = birth;
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<long> next = known;
        auto offer = [&](int person, long year) {
            if (person == gedcom::kNone || known[person] != kUnknown || year == kUnknown) return;
            if (next[person] == kUnknown || year > next[person]) next[person] = year;
        };
        for (std::size_t fi = 0; fi < tree.families.size(); ++fi) {
            const gedcom::Family& f = tree.families[fi];
            long marriage = marriages[fi];
            if (marriage != kUnknown) marriage -= kGenerationGap;
            long youngestParent = kUnknown;
            for (int parent : {f.husband, f.wife})
                if (parent != gedcom::kNone && known[parent] != kUnknown)
                    youngestParent = youngestParent == kUnknown ? known[parent] : std::max(youngestParent, known[parent]);
            long youngestChild = kUnknown;
            for (int c : f.children)
                if (known[c] != kUnknown) youngestChild = youngestChild == kUnknown ? known[c] : std::max(youngestChild, known[c]);
            for (int parent : {f.husband, f.wife}) {
                offer(parent, marriage);
                int other = parent == f.husband ? f.wife : f.husband;
                if (other != gedcom::kNone && other != parent) offer(parent, known[other]);
                if (youngestChild != kUnknown) offer(parent, youngestChild - kGenerationGap);
            }
            if (youngestParent != kUnknown)
                for (int c : f.children) offer(c, youngestParent + kGenerationGap);
        }
        for (std::size_t i = 0; i < n; ++i)
            if (next[i] != known[i]) changed = true;
        known = std::move(next);
    }

    std::vector<bool> living(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (DeathRecorded(tree.people[i])) continue;
        living[i] = known[i] == kUnknown || currentYear - known[i] <= kLivingYears;
    }
    return living;
}

}  // namespace pagegen
