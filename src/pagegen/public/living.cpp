#include "pagegen/public/living.h"

#include <algorithm>

#include "pagegen/public/public_tree.h"

namespace pagegen {

namespace {

constexpr long kUnknown = gedcom::kOpenEnded;

// The latest year a date of these tags can mean, the first dated one in
// the order of the tags; kUnknown when none.
long LatestYear(const gedcom::List<PublicEvent>& events, std::initializer_list<std::string_view> tags) {
    for (std::string_view tag : tags)
        for (const PublicEvent& e : events)
            if (e.tag() == tag && e.dated() && e.latestYear() != gedcom::kOpenEnded) return e.latestYear();
    return kUnknown;
}

bool DeathRecorded(const PublicPerson& p) {
    for (const PublicEvent& e : p.events)
        if (e.tag() == "DEAT" || e.tag() == "BURI" || e.tag() == "CREM") return true;
    return false;
}

}  // namespace

std::vector<bool> LivingPeople(const PublicTree& tree, int currentYear) {
    const std::size_t n = tree.people.size();
    std::vector<long> known(n, kUnknown);
    std::vector<bool> dead(n, false);
    std::vector<int> frontier;
    frontier.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        known[i] = LatestYear(tree.people[i].events, {"BIRT", "CHR", "BAPM"});
        if (known[i] != kUnknown) frontier.push_back(static_cast<int>(i));
        dead[i] = DeathRecorded(tree.people[i]);
    }

    // The families in a few arrays of their own, which the search below
    // reads in any order: their spouses, their children, and the families
    // of each person as a spouse and as a child.
    const std::size_t families = tree.families.size();
    std::vector<int> husband(families), wife(families), childrenStart(families + 1, 0), children;
    std::vector<int> spouseStart(n + 1, 0), childStart(n + 1, 0);
    std::size_t childCount = 0;
    for (const PublicFamily& pf : tree.families) childCount += pf.record.children.size();
    children.reserve(childCount);
    for (std::size_t fi = 0; fi < families; ++fi) {
        const gedcom::Family& f = tree.families[fi].record;
        husband[fi] = f.husband;
        wife[fi] = f.wife;
        children.insert(children.end(), f.children.begin(), f.children.end());
        childrenStart[fi + 1] = static_cast<int>(children.size());
        for (int s : {f.husband, f.wife})
            if (s != gedcom::kNone) ++spouseStart[s + 1];
        for (int c : f.children) ++childStart[c + 1];
    }
    for (std::size_t i = 0; i < n; ++i) {
        spouseStart[i + 1] += spouseStart[i];
        childStart[i + 1] += childStart[i];
    }
    std::vector<int> spouseOf(spouseStart[n]), childOf(childStart[n]);
    {
        std::vector<int> s(spouseStart.begin(), spouseStart.end() - 1), c(childStart.begin(), childStart.end() - 1);
        for (std::size_t fi = 0; fi < families; ++fi) {
            for (int p : {husband[fi], wife[fi]})
                if (p != gedcom::kNone) spouseOf[s[p]++] = static_cast<int>(fi);
            for (int k = childrenStart[fi]; k < childrenStart[fi + 1]; ++k)
                childOf[c[children[k]]++] = static_cast<int>(fi);
        }
    }

    // Estimates, one step of relatives at a time, as a search in breadth
    // from those whose years are known: a person without a year takes the
    // most recent estimate that the relatives known one step before give
    // them (and, at the first step, their marriages). Each person is
    // reached once, so the whole takes one pass over the tree, however many
    // generations it holds.
    std::vector<long> offered(n, kUnknown);
    std::vector<int> reached;
    reached.reserve(n);
    auto offer = [&](int person, long year) {
        if (person == gedcom::kNone || known[person] != kUnknown) return;
        if (offered[person] == kUnknown) reached.push_back(person);
        if (offered[person] == kUnknown || year > offered[person]) offered[person] = year;
    };
    // The first step: the married from their marriage.
    for (const PublicFamily& pf : tree.families) {
        long marriage = LatestYear(pf.events, {"MARR", "MARB", "MARC", "MARL", "MARS", "ENGA"});
        if (marriage == kUnknown) continue;
        offer(pf.record.husband, marriage - kGenerationGap);
        offer(pf.record.wife, marriage - kGenerationGap);
    }
    for (;;) {
        for (int p : frontier) {
            const long year = known[p];
            for (int k = spouseStart[p]; k < spouseStart[p + 1]; ++k) {
                const int f = spouseOf[k];
                // The other spouse: never oneself, when one is both.
                if (husband[f] != wife[f]) offer(husband[f] == p ? wife[f] : husband[f], year);
                for (int c = childrenStart[f]; c < childrenStart[f + 1]; ++c) offer(children[c], year + kGenerationGap);
            }
            for (int k = childStart[p]; k < childStart[p + 1]; ++k) {
                const int f = childOf[k];
                offer(husband[f], year - kGenerationGap);
                offer(wife[f], year - kGenerationGap);
            }
        }
        if (reached.empty()) break;
        for (int p : reached) known[p] = offered[p];
        frontier.swap(reached);
        reached.clear();
    }

    std::vector<bool> living(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (dead[i]) continue;
        living[i] = known[i] == kUnknown || currentYear - known[i] <= kLivingYears;
    }
    return living;
}

}  // namespace pagegen
