// The lists' names, keys and order, and the pages' file names, worked out
// once before any page is rendered.
#include "pagegen/pages.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "gedcom/dates.h"
#include "gedcom/unicode.h"
#include "pagegen/public/file_names.h"
#include "pagegen/public/living.h"
#include "pagegen/public/public_text.h"
#include "pagegen/public/surnames.h"
#include "text/today.h"

namespace pagegen {

namespace {

int LeadingYear(const std::string& year) {
    std::size_t i = year.find_first_of("0123456789");
    if (i == std::string::npos) return 0;
    int v = std::atoi(year.c_str() + i);
    if (year.find("av. J.-C.") != std::string::npos) v = -v;
    return v;
}

// The first visible year among the events of the tags given, in order.
std::string FirstYear(const std::vector<gedcom::Event>& events, std::initializer_list<const char*> tags) {
    for (const char* tag : tags)
        for (const gedcom::Event& e : events)
            if (e.tag == tag && !e.date.empty()) {
                gedcom::DateView d = gedcom::InterpretDate(e.date);
                if (!d.year.empty()) return d.year;
            }
    return std::string();
}

std::string YearsOf(const gedcom::Person& p, int& sortYear) {
    std::string birth = FirstYear(p.events, {"BIRT", "CHR", "BAPM"});
    std::string death = FirstYear(p.events, {"DEAT", "BURI", "CREM"});
    sortYear = LeadingYear(birth.empty() ? death : birth);
    std::string out;
    if (!birth.empty()) out = "° " + birth;
    if (!death.empty()) out += (out.empty() ? "† " : ", † ") + death;
    return out;
}

void MakePublic(std::string& text) {
    if (!text.empty()) text = PublicText(text);
}

void MakePublic(gedcom::Event& e) {
    MakePublic(e.label);
    MakePublic(e.value);
    // The reader has tidied the place already (gedcom::TidyPlace).
    MakePublic(e.place);
}

// The order key of a date; undated is after every date.
long DateKey(const std::string& date) {
    if (date.empty()) return gedcom::kOpenEnded;
    gedcom::DateView d = gedcom::InterpretDate(date);
    return d.dated ? d.orderKey : gedcom::kOpenEnded;
}

// Events in date order, those without a date after, each group in file order.
void SortEvents(std::vector<gedcom::Event>& events) {
    std::vector<std::pair<long, std::size_t>> keys;
    for (std::size_t i = 0; i < events.size(); ++i) keys.emplace_back(DateKey(events[i].date), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<gedcom::Event> sorted;
    sorted.reserve(events.size());
    for (const auto& k : keys) sorted.push_back(std::move(events[k.second]));
    events = std::move(sorted);
}

long BirthKey(const gedcom::Person& p) {
    for (const char* tag : {"BIRT", "CHR", "BAPM"})
        for (const gedcom::Event& e : p.events)
            if (e.tag == tag)
                if (long k = DateKey(e.date); k != gedcom::kOpenEnded) return k;
    return gedcom::kOpenEnded;
}

// Children in birth order: the dated ones sorted among the places they
// hold, the undated ones where they are.
void SortChildren(std::vector<int>& children, const std::vector<long>& birth) {
    std::vector<std::size_t> places;
    std::vector<int> dated;
    for (std::size_t i = 0; i < children.size(); ++i)
        if (birth[children[i]] != gedcom::kOpenEnded) {
            places.push_back(i);
            dated.push_back(children[i]);
        }
    std::stable_sort(dated.begin(), dated.end(), [&](int a, int b) { return birth[a] < birth[b]; });
    for (std::size_t i = 0; i < places.size(); ++i) children[places[i]] = dated[i];
}

}  // namespace

int ThisYear() {
    std::string today = text::TodayDdMmYyyy();  // DD/MM/YYYY
    return std::atoi(today.c_str() + 6);
}

PageRenderer::PageRenderer(gedcom::Tree& tree, SiteNames names, int currentYear)
    : tree_(tree), names_(std::move(names)) {
    Prepare(currentYear ? currentYear : ThisYear());
    PrepareIndexes();
}

void PageRenderer::MakePublic() {
    for (gedcom::Person& p : tree_.people) {
        pagegen::MakePublic(p.given);
        pagegen::MakePublic(p.surname);
        pagegen::MakePublic(p.suffix);
        for (std::string& n : p.otherNames) pagegen::MakePublic(n);
        for (gedcom::Event& e : p.events) pagegen::MakePublic(e);
        for (gedcom::Event& e : p.occupations) pagegen::MakePublic(e);
        SortEvents(p.events);
        SortEvents(p.occupations);
    }
    for (gedcom::Family& f : tree_.families) {
        for (gedcom::Event& e : f.events) pagegen::MakePublic(e);
        SortEvents(f.events);
    }
    for (std::string& n : tree_.notes) pagegen::MakePublic(n);
    std::vector<long> birth(tree_.people.size());
    for (std::size_t i = 0; i < birth.size(); ++i) birth[i] = BirthKey(tree_.people[i]);
    for (gedcom::Family& f : tree_.families) SortChildren(f.children, birth);
}

bool PageRenderer::Private(const gedcom::Family& f) const {
    return (f.husband != gedcom::kNone && living_[f.husband]) || (f.wife != gedcom::kNone && living_[f.wife]);
}

std::size_t PageRenderer::NamedSurnames() const {
    std::size_t named = 0;
    for (const Surname& s : surnames_) named += !s.text.empty();
    return named;
}

void PageRenderer::Prepare(int currentYear) {
    MakePublic();
    living_ = LivingPeople(tree_, currentYear);
    FileNamer people, families, surnames({"INDEX"});
    info_.resize(tree_.people.size());
    // Surnames by the key that joins their spellings; each shown in the
    // spelling most people have (the first one met of those).
    std::unordered_map<std::string, int> bySurname;
    std::vector<std::unordered_map<std::string, std::pair<int, int>>> spellings;  // count, first met
    for (std::size_t i = 0; i < tree_.people.size(); ++i) {
        const gedcom::Person& p = tree_.people[i];
        tree_.people[i].file = people.Claim(SafeStem(p.id)) + ".htm";
        PersonInfo& in = info_[i];
        if (living_[i]) {
            in.listName = kLivingPerson;
        } else {
            in.listName = gedcom::ListName(p);
            in.givenKey = gedcom::OrderKey(p.given);
            in.givenUpper = gedcom::UpperText(p.given);
            in.years = YearsOf(p, in.sortYear);
        }
        // Filed under the name, not its particle: "de MONTFORT Anne" among
        // the M, as the surname index files it.
        if (!living_[i] && !p.surname.empty()) {
            gedcom::Person filed;
            filed.surname = SplitParticle(p.surname).name;
            filed.given = p.given;
            filed.suffix = p.suffix;
            in.key = gedcom::OrderKey(gedcom::ListName(filed));
        } else {
            in.key = gedcom::OrderKey(in.listName);
        }
        in.upper = gedcom::UpperText(in.listName);
        std::string group = p.surname.empty() ? std::string() : SurnameGroupKey(p.surname);
        if (group.empty() && !p.surname.empty()) group = "\x01" + gedcom::UpperText(p.surname);
        auto [it, added] = bySurname.emplace(group, static_cast<int>(surnames_.size()));
        if (added) {
            Surname s;
            s.key = group;
            surnames_.push_back(std::move(s));
            spellings.emplace_back();
        }
        in.surname = it->second;
        surnames_[it->second].people.push_back(static_cast<int>(i));
        auto& count = spellings[it->second][p.surname];
        if (count.first++ == 0) count.second = static_cast<int>(i);
    }
    for (std::size_t i = 0; i < surnames_.size(); ++i) {
        const std::string* best = nullptr;
        std::pair<int, int> bestCount{0, 0};
        for (const auto& [spelling, count] : spellings[i])
            if (!best || count.first > bestCount.first || (count.first == bestCount.first && count.second < bestCount.second)) {
                best = &spelling;
                bestCount = count;
            }
        Surname& s = surnames_[i];
        s.text = best->empty() ? std::string() : SurnameHeading(*best);
        s.name = SplitParticle(*best).name;
        s.upper = gedcom::UpperText(s.text);
    }
    for (gedcom::Family& f : tree_.families) f.file = families.Claim(SafeStem(f.id)) + ".htm";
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
    for (PersonInfo& in : info_) in.surname = newIndex[in.surname];
    for (Surname& s : surnames_) {
        s.file = surnames.Claim(s.text.empty() ? std::string("__0") : SurnameStem(s.name)) + ".htm";
        // The living last, not in the order of their names.
        std::sort(s.people.begin(), s.people.end(), [&](int a, int b) {
            if (living_[a] != living_[b]) return static_cast<bool>(living_[b]);
            if (living_[a]) return a < b;
            const PersonInfo &x = info_[a], &y = info_[b];
            if (x.givenKey != y.givenKey) return x.givenKey < y.givenKey;
            if (x.givenUpper != y.givenUpper) return x.givenUpper < y.givenUpper;
            if (x.sortYear != y.sortYear) return x.sortYear < y.sortYear;
            return a < b;
        });
    }
}

}  // namespace pagegen
