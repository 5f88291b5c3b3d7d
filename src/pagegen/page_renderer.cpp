// The lists' names, keys and order, and the pages' file names, worked out
// once before any page is rendered.
#include "pagegen/pages.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "gedcom/dates.h"
#include "gedcom/unicode.h"
#include "pagegen/file_names.h"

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

}  // namespace

PageRenderer::PageRenderer(gedcom::Tree& tree, SiteNames names) : tree_(tree), names_(std::move(names)) {
    Prepare();
    PrepareIndexes();
}

std::size_t PageRenderer::NamedSurnames() const {
    std::size_t named = 0;
    for (const Surname& s : surnames_) named += !s.text.empty();
    return named;
}

void PageRenderer::Prepare() {
    FileNamer people, families, surnames({"INDEX"});
    info_.resize(tree_.people.size());
    std::unordered_map<std::string, int> bySurname;
    for (std::size_t i = 0; i < tree_.people.size(); ++i) {
        const gedcom::Person& p = tree_.people[i];
        tree_.people[i].file = people.Claim(SafeStem(p.id)) + ".htm";
        PersonInfo& in = info_[i];
        in.listName = gedcom::ListName(p);
        in.key = gedcom::OrderKey(in.listName);
        in.upper = gedcom::UpperText(in.listName);
        in.givenKey = gedcom::OrderKey(p.given);
        in.givenUpper = gedcom::UpperText(p.given);
        in.years = YearsOf(p, in.sortYear);
        auto [it, added] = bySurname.emplace(p.surname, static_cast<int>(surnames_.size()));
        if (added) {
            Surname s;
            s.text = p.surname;
            s.key = gedcom::OrderKey(p.surname);
            s.upper = gedcom::UpperText(p.surname);
            surnames_.push_back(std::move(s));
        }
        in.surname = it->second;
        surnames_[it->second].people.push_back(static_cast<int>(i));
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
        s.file = surnames.Claim(s.text.empty() ? std::string("__0") : SurnameStem(s.text)) + ".htm";
        std::sort(s.people.begin(), s.people.end(), [&](int a, int b) {
            const PersonInfo &x = info_[a], &y = info_[b];
            if (x.givenKey != y.givenKey) return x.givenKey < y.givenKey;
            if (x.givenUpper != y.givenUpper) return x.givenUpper < y.givenUpper;
            if (x.sortYear != y.sortYear) return x.sortYear < y.sortYear;
            return a < b;
        });
    }
}

}  // namespace pagegen
