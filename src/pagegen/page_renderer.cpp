// The lists' names, keys and order, worked out once before any page is
// rendered, on two threads where the steps do not depend on each other.
#include "pagegen/pages.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "gedcom/unicode.h"
#include "pagegen/public/file_names.h"
#include "pagegen/public/surnames.h"
#include "pagegen/two_threads.h"
#include "text/today.h"

namespace pagegen {

namespace {

// The birth's year (failing that, the baptism's) and the death's (failing
// that, the burial's): of each tag, the first event with a visible year,
// found in one pass over the events.
std::string YearsOf(const PublicPerson& p, int& sortYear) {
    static constexpr std::string_view kTags[] = {"BIRT", "CHR", "BAPM", "DEAT", "BURI", "CREM"};
    std::optional<gedcom::DateView> first[std::size(kTags)];
    for (const PublicEvent& e : p.events) {
        std::string_view tag = e.tag();
        for (std::size_t t = 0; t < std::size(kTags); ++t)
            if (!first[t] && tag == kTags[t])
                if (gedcom::DateView d = e.when(); !d.year.empty()) first[t] = std::move(d);
    }
    auto firstOf = [&](std::size_t from) {
        for (std::size_t t = from; t < from + 3; ++t)
            if (first[t]) return std::move(first[t]);
        return std::optional<gedcom::DateView>();
    };
    std::optional<gedcom::DateView> birth = firstOf(0);
    std::optional<gedcom::DateView> death = firstOf(3);
    sortYear = birth ? birth->yearNumber : death ? death->yearNumber : 0;
    std::string out;
    if (birth) out = "° " + birth->year;
    if (death) out += (out.empty() ? "† " : ", † ") + death->year;
    return out;
}

}  // namespace

int ThisYear() {
    std::string today = text::TodayDdMmYyyy();  // DD/MM/YYYY
    return std::atoi(today.c_str() + 6);
}

PageRenderer::PageRenderer(const PublicTree& tree, SiteNames names) : tree_(tree), names_(std::move(names)) {
    Prepare();
    PrepareNameOrder();
    // The sources and places beside the other lists: each writes its own.
    SideBySide(
        [this] {
            PrepareSources();
            PreparePlaces();
        },
        [this] {
            PrepareIndexes();
            PrepareDescendants();
            PrepareGallery();
            shownYears_ = CountShownYears();
        });
    // Only the lists needed those.
    for (std::vector<int>* v : {&nameOrder_, &keyRank_, &keyUpperRank_}) std::vector<int>().swap(*v);
}

void PageRenderer::PrepareNameOrder() {
    const std::size_t n = info_.size();
    // Each person beside the first sixteen bytes of their key, which
    // decide most of the order without reading the keys; sorted in halves
    // on two threads, then merged.
    struct Entry {
        std::uint64_t start, next;
        int person;
    };
    std::vector<Entry> byPrefix(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::string_view key = info_[i].key.view();
        byPrefix[i] = {KeyPrefix(key), KeyPrefix(key.size() > 8 ? key.substr(8) : std::string_view()),
                       static_cast<int>(i)};
    }
    auto less = [&](const Entry& a, const Entry& b) {
        if (a.start != b.start) return a.start < b.start;
        if (a.next != b.next) return a.next < b.next;
        const PersonInfo &x = info_[a.person], &y = info_[b.person];
        if (x.key != y.key || x.upper != y.upper || x.listName != y.listName)
            return LessByKeys(x.key, x.upper, x.listName, y.key, y.upper, y.listName);
        if (x.sortYear != y.sortYear) return x.sortYear < y.sortYear;
        return a.person < b.person;
    };
    const auto middle = byPrefix.begin() + static_cast<std::ptrdiff_t>(n / 2);
    if (n < kLeastHalf) {
        std::sort(byPrefix.begin(), byPrefix.end(), less);
    } else {
        SideBySide([&] { std::sort(byPrefix.begin(), middle, less); },
                   [&] { std::sort(middle, byPrefix.end(), less); });
        std::inplace_merge(byPrefix.begin(), middle, byPrefix.end(), less);
    }
    nameOrder_.resize(n);
    keyRank_.resize(n);
    keyUpperRank_.resize(n);
    int keyRank = 0, keyUpperRank = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const int p = byPrefix[k].person;
        nameOrder_[k] = p;
        if (k > 0) {
            const PersonInfo &before = info_[nameOrder_[k - 1]], &here = info_[p];
            if (before.key != here.key) {
                ++keyRank;
                ++keyUpperRank;
            } else if (before.upper != here.upper) {
                ++keyUpperRank;
            }
        }
        keyRank_[p] = keyRank;
        keyUpperRank_[p] = keyUpperRank;
    }
}

std::size_t PageRenderer::NamedSurnames() const {
    std::size_t named = 0;
    for (const Surname& s : surnames_) named += !s.text.empty();
    return named;
}

void PageRenderer::Prepare() {
    FileNamer surnames({"INDEX"});
    info_.resize(tree_.people.size());
    // Surnames by the key that joins their spellings; each shown in the
    // spelling most people have (the first one met of those).
    std::unordered_map<std::string, int> bySurname;
    std::vector<std::unordered_map<std::string, std::pair<int, int>>> spellings;  // count, first met
    // The key that joins the spellings of each person's surname, and the
    // surnames that a published person bears: one that only the living
    // bear is told nowhere, neither listed nor counted.
    std::vector<std::string> groups(tree_.people.size());
    // The French order of each published person's given names, for the
    // order of the people of a surname (only needed here).
    struct Given {
        gedcom::Text key, upper;
    };
    std::vector<Given> given(tree_.people.size());
    // Each person's names and keys on their own, in halves on two threads.
    InHalves(tree_.people.size(), kLeastHalf, [&](std::size_t from, std::size_t to) {
        // Of each surname as spelt, worked out once: its group, and the
        // name without its particle.
        struct Spelt {
            std::string group, name;
        };
        std::unordered_map<std::string_view, Spelt> spelt;
        for (std::size_t i = from; i < to; ++i) {
            const gedcom::Person& p = tree_.people[i].record;
            const bool living = tree_.people[i].living;
            auto [known, added] = spelt.try_emplace(p.surname.view());
            if (added && !p.surname.empty()) {
                known->second.group = SurnameGroupKey(p.surname);
                if (known->second.group.empty()) known->second.group = "\x01" + gedcom::UpperText(p.surname);
                known->second.name = SplitParticle(p.surname).name;
            }
            std::string& group = groups[i];
            group = known->second.group;
            PersonInfo& in = info_[i];
            if (living) {
                in.listName = kLivingPerson;
            } else {
                in.listName = ListName(p);
                given[i].key = gedcom::OrderKey(p.given);
                given[i].upper = gedcom::UpperText(p.given);
                in.years = YearsOf(tree_.people[i], in.sortYear);
            }
            // Filed under the name, not its particle: "de MONTFORT Anne"
            // among the M, as the surname index files it.
            if (!living && !p.surname.empty() && known->second.name == p.surname.view()) {
                // Without a particle: filed under the name as listed.
                in.key = gedcom::OrderKey(in.listName);
            } else if (!living && !p.surname.empty()) {
                gedcom::Person filed;
                filed.surname = known->second.name;
                filed.given = p.given;
                filed.suffix = p.suffix;
                in.key = gedcom::OrderKey(ListName(filed));
            } else {
                in.key = gedcom::OrderKey(in.listName);
            }
            in.upper = gedcom::UpperText(in.listName);
        }
    });
    std::unordered_set<std::string> borne;
    for (std::size_t i = 0; i < tree_.people.size(); ++i)
        if (!tree_.people[i].living) borne.insert(groups[i]);
    for (std::size_t i = 0; i < tree_.people.size(); ++i) {
        const gedcom::Person& p = tree_.people[i].record;
        const bool living = tree_.people[i].living;
        PersonInfo& in = info_[i];
        const std::string& group = groups[i];
        if (!group.empty() && !borne.count(group)) continue;
        auto [it, added] = bySurname.try_emplace(group, static_cast<int>(surnames_.size()));
        if (added) {
            Surname s;
            s.key = group;
            surnames_.push_back(std::move(s));
            spellings.emplace_back();
        }
        in.surname = it->second;
        surnames_[it->second].people.push_back(static_cast<int>(i));
        // Shown in a spelling that a published person bears.
        if (living && !group.empty()) continue;
        auto& count = spellings[it->second][p.surname];
        if (count.first++ == 0) count.second = static_cast<int>(i);
    }
    for (std::size_t i = 0; i < surnames_.size(); ++i) {
        const std::string* best = nullptr;
        std::pair<int, int> bestCount{0, 0};
        for (const auto& [spelling, count] : spellings[i])
            if (!best || count.first > bestCount.first ||
                (count.first == bestCount.first && count.second < bestCount.second)) {
                best = &spelling;
                bestCount = count;
            }
        Surname& s = surnames_[i];
        s.text = best->empty() ? std::string() : SurnameHeading(*best);
        s.name = SplitParticle(*best).name;
        s.upper = gedcom::UpperText(s.text);
    }
    // Surnames in French order, the people without one last.
    std::vector<int> order(surnames_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const Surname &x = surnames_[a], &y = surnames_[b];
        if (x.text.empty() != y.text.empty()) return y.text.empty();
        return LessByKeys(x.key, x.upper, x.text, y.key, y.upper, y.text);
    });
    std::vector<Surname> sorted;
    sorted.reserve(order.size());
    std::vector<int> newIndex(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        newIndex[order[i]] = static_cast<int>(i);
        sorted.push_back(std::move(surnames_[order[i]]));
    }
    surnames_ = std::move(sorted);
    for (PersonInfo& in : info_)
        if (in.surname != gedcom::kNone) in.surname = newIndex[in.surname];
    for (Surname& s : surnames_) {
        s.file = surnames.Claim(s.text.empty() ? std::string("__0") : SurnameStem(s.name)) + ".htm";
        // The living last, not in the order of their names.
        std::sort(s.people.begin(), s.people.end(), [&](int a, int b) {
            bool la = tree_.people[a].living, lb = tree_.people[b].living;
            if (la != lb) return lb;
            if (la) return a < b;
            const Given &gx = given[a], &gy = given[b];
            if (gx.key != gy.key) return gx.key < gy.key;
            if (gx.upper != gy.upper) return gx.upper < gy.upper;
            const PersonInfo &x = info_[a], &y = info_[b];
            if (x.sortYear != y.sortYear) return x.sortYear < y.sortYear;
            return a < b;
        });
    }
}

}  // namespace pagegen
