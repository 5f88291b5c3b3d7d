// The statistics page: the published people in pictures drawn as inline
// SVG, which needs no script, each with its figures in a table. Only the
// people the site publishes count, and only the dates it shows (none after
// 1900).
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gedcom/unicode.h"
#include "pagegen/html.h"
#include "pagegen/pages.h"
#include "pagegen/two_threads.h"

namespace pagegen {

namespace {

bool Shown(const gedcom::DateView& d) { return d.dated && !d.hidden; }

// A date given as such, not as "vers", "avant", a range or a year before
// the common era: its year is all digits.
bool Exact(const gedcom::DateView& d) {
    return Shown(d) && !d.year.empty() &&
           std::all_of(d.year.begin(), d.year.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first shown date of a person's birth (failing that, baptism), of
// their birth alone, and of their death (failing that, burial), found in
// one pass over their events.
struct LifeDates {
    gedcom::DateView birth, born, death;
};

LifeDates FirstDates(const PublicPerson& p) {
    // Of each tag in this order, the first shown.
    static constexpr std::string_view kTags[] = {"BIRT", "CHR", "BAPM", "DEAT", "BURI", "CREM"};
    const PublicEvent* first[std::size(kTags)] = {};
    for (const PublicEvent& e : p.events) {
        if (!e.dated() || e.dateHidden()) continue;
        std::string_view tag = e.tag();
        for (std::size_t t = 0; t < std::size(kTags); ++t)
            if (!first[t] && tag == kTags[t]) first[t] = &e;
    }
    auto firstOf = [&](std::size_t from) {
        for (std::size_t t = from; t < from + 3; ++t)
            if (first[t]) return first[t]->when();
        return gedcom::DateView();
    };
    // The birth's own, when there is one, is the first of the three.
    gedcom::DateView birth = firstOf(0);
    gedcom::DateView born = first[0] ? birth : gedcom::DateView();
    return {std::move(birth), std::move(born), firstOf(3)};
}

std::string Roman(int n) {
    static const std::pair<int, const char*> kDigits[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                                                          {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                                                          {5, "V"},    {4, "IV"},   {1, "I"}};
    std::string out;
    for (const auto& [value, digits] : kDigits)
        for (; n >= value; n -= value) out += digits;
    return out;
}

// One bar of a chart: what it stands for, how many, and where it leads.
struct Bar {
    std::string label;
    std::size_t count = 0;
    std::string link;
};

// At most this many code points of a label in a picture; the table holds it whole.
std::string Shortened(const std::string& label, std::size_t most) {
    std::size_t pos = 0, points = 0;
    while (pos < label.size() && points < most) {
        gedcom::NextCodePoint(label, pos);
        ++points;
    }
    return pos < label.size() ? label.substr(0, pos) + "…" : label;
}

// The text alternative of a chart: its title, then each bar and its count.
std::string Alternative(const std::string& title, const std::vector<Bar>& bars) {
    std::string out = title + " : ";
    for (std::size_t i = 0; i < bars.size(); ++i)
        out += (i ? " ; " : "") + bars[i].label + ", " + FrenchNumber(bars[i].count);
    return out + ".";
}

// A picture whose first child, its title, is its text alternative.
void SvgOpen(std::string& out, int height, const std::string& title, const std::vector<Bar>& bars) {
    out += "<svg viewBox=\"0 0 320 " + std::to_string(height) + "\" role=\"img\"><title>";
    AppendEscaped(out, Alternative(title, bars));
    out += "</title>\n";
}

// Bars across, each under its label: for lists of names, of any length.
void Across(std::string& out, const std::string& title, const std::vector<Bar>& bars) {
    std::size_t most = 1;
    for (const Bar& b : bars) most = std::max(most, b.count);
    const int row = 26;
    SvgOpen(out, static_cast<int>(bars.size()) * row + 2, title, bars);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        int y = static_cast<int>(i) * row;
        int width = bars[i].count ? std::max(1, static_cast<int>(260 * bars[i].count / most)) : 0;
        out += "<text x=\"0\" y=\"" + std::to_string(y + 11) + "\" class=\"etiquette\">";
        AppendEscaped(out, Shortened(bars[i].label, 48));
        out += "</text>";
        if (width)
            out += "<rect x=\"0\" y=\"" + std::to_string(y + 14) + "\" width=\"" + std::to_string(width) +
                   "\" height=\"9\" class=\"barre\"/>";
        out += "<text x=\"" + std::to_string(width + 4) + "\" y=\"" + std::to_string(y + 23) + "\" class=\"valeur\">" +
               FrenchNumber(bars[i].count) + "</text>\n";
    }
    out += "</svg>\n";
}

// Columns side by side, each over its short label: for the months and the ages.
void Columns(std::string& out, const std::string& title, const std::vector<Bar>& bars) {
    std::size_t most = 1;
    for (const Bar& b : bars) most = std::max(most, b.count);
    const int top = 14, bottom = 140, height = 158, left = 4, width = 312;
    SvgOpen(out, height, title, bars);
    const int n = static_cast<int>(bars.size());
    out += "<line x1=\"" + std::to_string(left) + "\" y1=\"" + std::to_string(bottom) + "\" x2=\"" +
           std::to_string(left + width) + "\" y2=\"" + std::to_string(bottom) + "\" class=\"axe\"/>\n";
    for (int i = 0; i < n; ++i) {
        const Bar& b = bars[i];
        int slot = width / n, x = left + i * slot, centre = x + slot / 2;
        int h = static_cast<int>((bottom - top) * b.count / most);
        if (b.count && h < 1) h = 1;
        out += "<rect x=\"" + std::to_string(x + slot / 6) + "\" y=\"" + std::to_string(bottom - h) + "\" width=\"" +
               std::to_string(slot - slot / 3) + "\" height=\"" + std::to_string(h) + "\" class=\"barre\"/>";
        if (b.count)
            out += "<text x=\"" + std::to_string(centre) + "\" y=\"" + std::to_string(bottom - h - 3) +
                   "\" class=\"valeur\" text-anchor=\"middle\">" + FrenchNumber(b.count) + "</text>";
        out += "<text x=\"" + std::to_string(centre) + "\" y=\"" + std::to_string(bottom + 13) +
               "\" class=\"etiquette\" text-anchor=\"middle\">";
        AppendEscaped(out, b.label);
        out += "</text>\n";
    }
    out += "</svg>\n";
}

// A chart in its figure, with its caption, a note under it, and its
// figures in a table that can be opened.
void Figure(std::string& out, const std::string& id, const std::string& title, const char* what, const char* counted,
            const std::vector<Bar>& bars, bool columns, const std::vector<std::string>& tableLabels = {},
            const std::string& note = {}) {
    out += "<figure class=\"graphique\" id=\"" + id + "\">\n<figcaption>";
    AppendEscaped(out, title);
    out += "</figcaption>\n";
    std::size_t total = 0;
    for (const Bar& b : bars) total += b.count;
    if (total == 0) {
        out += "<p class=\"vide\">Aucune donnée publiée.</p>\n</figure>\n";
        return;
    }
    if (columns) Columns(out, title, bars);
    else Across(out, title, bars);
    if (!note.empty()) out += "<p class=\"note\">" + note + "</p>\n";
    out += "<details><summary>Les chiffres</summary>\n<table class=\"chiffres\">\n<tr><th scope=\"col\">";
    out += what;
    out += "</th><th scope=\"col\">";
    out += counted;
    out += "</th></tr>\n";
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const Bar& b = bars[i];
        out += "<tr><td>";
        if (!b.link.empty()) out += "<a href=\"" + b.link + "\">";
        AppendEscaped(out, i < tableLabels.size() ? tableLabels[i] : b.label);
        if (!b.link.empty()) out += "</a>";
        out += "</td><td>" + FrenchNumber(b.count) + "</td></tr>\n";
    }
    out += "</table>\n</details>\n</figure>\n";
}

// The first ten of counted names, the most frequent first, those as
// frequent in the order given.
std::vector<Bar> Commonest(std::vector<Bar> bars, std::size_t most = 10) {
    bars.erase(std::remove_if(bars.begin(), bars.end(), [](const Bar& b) { return b.count == 0; }), bars.end());
    std::stable_sort(bars.begin(), bars.end(), [](const Bar& a, const Bar& b) { return a.count > b.count; });
    if (bars.size() > most) bars.resize(most);
    return bars;
}

// What the charts count of the people, over a share of them: by century
// of birth (failing that, of baptism); the ages at death (failing that, at
// burial) of those whose two dates are given as such; the births by month;
// the first given names by sex.
struct Counts {
    std::map<int, std::size_t> centuries;
    std::size_t ages[11] = {}, months[12] = {};
    std::vector<int> allAges;
    // Each first given name as spelt: how many bear it, and the first who
    // does (by number in the tree); then by order key (below).
    std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>> spelt[2];
    std::size_t published = 0;

    // Those of a later share of the people added.
    void Add(Counts&& later) {
        for (const auto& [century, n] : later.centuries) centuries[century] += n;
        for (std::size_t k = 0; k < std::size(ages); ++k) ages[k] += later.ages[k];
        for (std::size_t k = 0; k < std::size(months); ++k) months[k] += later.months[k];
        allAges.insert(allAges.end(), later.allAges.begin(), later.allAges.end());
        for (int sex = 0; sex < 2; ++sex)
            for (const auto& [name, seen] : later.spelt[sex]) {
                // One borne in this share too was borne first here.
                auto [it, added] = spelt[sex].try_emplace(name, 0, seen.second);
                it->second.first += seen.first;
                (void)added;
            }
        published += later.published;
    }
};

void CountPeople(const std::vector<PublicPerson>& people, std::size_t from, std::size_t to, Counts& c) {
    for (std::size_t i = from; i < to; ++i) {
        const PublicPerson& person = people[i];
        if (person.living) continue;
        ++c.published;
        const gedcom::Person& p = person.record;
        const LifeDates dates = FirstDates(person);
        const gedcom::DateView &birth = dates.birth, &death = dates.death, &born = dates.born;
        if (Shown(birth)) {
            int y = birth.yearNumber;
            ++c.centuries[y > 0 ? (y - 1) / 100 + 1 : 0];
        }
        int bornMonth = static_cast<int>(born.orderKey / 100 % 100);
        if (Exact(born) && bornMonth >= 1 && bornMonth <= 12) ++c.months[bornMonth - 1];
        if (Exact(birth) && Exact(death)) {
            int age = death.yearNumber - birth.yearNumber;
            long bm = birth.orderKey % 10000, dm = death.orderKey % 10000;  // month * 100 + day
            if (bm / 100 && dm / 100 &&
                (dm / 100 < bm / 100 || (dm / 100 == bm / 100 && bm % 100 && dm % 100 && dm % 100 < bm % 100)))
                --age;
            if (age >= 0) {
                ++c.ages[std::min(age / 10, 10)];
                c.allAges.push_back(age);
            }
        }
        if (p.sex == 'M' || p.sex == 'F') {
            std::string_view given = p.given.view();
            auto [it, added] = c.spelt[p.sex == 'F'].try_emplace(given.substr(0, given.find(' ')), 0, i);
            ++it->second.first;
            (void)added;
        }
    }
}

const char* const kMonthShort[] = {"jan", "fév", "mar", "avr", "mai", "jun", "jul", "aoû", "sep", "oct", "nov", "déc"};
const char* const kMonthNames[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                   "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

}  // namespace

std::pair<int, int> PageRenderer::CountShownYears() const {
    int first = 0, last = 0;
    bool any = false;
    for (const PublicPerson& p : tree_.people) {
        if (p.living) continue;
        for (const PublicEvent& e : p.events) {
            if (!e.dated() || e.dateHidden()) continue;
            int y = e.yearNumber();
            if (!any || y < first) first = y;
            if (!any || y > last) last = y;
            any = true;
        }
    }
    return {first, last};
}

void PageRenderer::StatisticsPage(std::string& out) const {
    // Counted in two halves of the people, on two threads, then added up.
    Counts halves[2];
    InHalves(tree_.people.size(), kLeastHalf,
             [&](std::size_t from, std::size_t to) { CountPeople(tree_.people, from, to, halves[from == 0 ? 0 : 1]); });
    halves[0].Add(std::move(halves[1]));
    const std::map<int, std::size_t>& centuries = halves[0].centuries;
    std::vector<Bar> ages(11), months(12);
    for (std::size_t k = 0; k < ages.size(); ++k) ages[k].count = halves[0].ages[k];
    for (std::size_t k = 0; k < months.size(); ++k) months[k].count = halves[0].months[k];
    std::vector<int>& allAges = halves[0].allAges;
    const auto& spelt = halves[0].spelt;
    const std::size_t published = halves[0].published;
    // The spellings of one name by its order key: the bar in the spelling
    // of the first who bore it, and that one.
    std::map<std::string, std::pair<Bar, std::size_t>> given[2];
    for (int sex = 0; sex < 2; ++sex)
        for (const auto& [first, seen] : spelt[sex]) {
            std::string key = gedcom::OrderKey(first);
            if (key.empty()) continue;
            auto [it, added] = given[sex].try_emplace(key, Bar{std::string(first), 0, {}}, seen.second);
            if (!added && seen.second < it->second.second) {
                it->second.first.label = first;
                it->second.second = seen.second;
            }
            it->second.first.count += seen.first;
        }
    for (int k = 0; k < 12; ++k) months[k].label = kMonthShort[k];
    for (int k = 0; k < 11; ++k) ages[k].label = k < 10 ? std::to_string(k * 10) : std::string("100+");
    std::vector<Bar> centuryBars;
    if (!centuries.empty()) {
        // Every century from the first to the last, those without a birth too.
        int from = centuries.begin()->first, to = centuries.rbegin()->first;
        for (int c = from; c <= to; ++c) {
            auto it = centuries.find(c);
            centuryBars.push_back(
                {c == 0 ? std::string("Avant notre ère") : Roman(c) + (c == 1 ? "er siècle" : "e siècle"),
                 it == centuries.end() ? 0 : it->second,
                 {}});
        }
    }
    std::vector<Bar> surnameBars;
    for (std::size_t s = 0; s < surnames_.size(); ++s) {
        if (surnames_[s].text.empty()) continue;
        std::size_t n = std::count_if(surnames_[s].people.begin(), surnames_[s].people.end(),
                                      [&](int p) { return !tree_.people[p].living; });
        surnameBars.push_back(
            {surnames_[s].text, n, "../" + names_[app::Folder::kPatro] + "/" + SurnamePartFile(s, 0)});
    }
    std::vector<Bar> placeBars;
    for (const Place& place : places_)
        placeBars.push_back(
            {place.text, place.events.size(), "../" + names_[app::Folder::kLieux] + "/" + place.parts[0].file});
    std::vector<Bar> givenBars[2];
    for (int sex = 0; sex < 2; ++sex) {
        // In the order of the first who bore them.
        std::vector<std::pair<std::size_t, Bar>> seen;
        for (auto& [key, entry] : given[sex]) seen.emplace_back(entry.second, entry.first);
        std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& s : seen) givenBars[sex].push_back(std::move(s.second));
        givenBars[sex] = Commonest(std::move(givenBars[sex]));
    }

    Head(out, "Statistiques");
    out += "<h1>Statistiques</h1>\n<p>Ces graphiques ne comptent que les " + FrenchNumber(published) +
           (published > 1 ? " personnes publiées" : " personne publiée") +
           " : les personnes vivantes n'y figurent pas, et seules comptent les dates publiées (aucune après " +
           std::to_string(kLastShownYear) + ").";
    auto [first, last] = ShownYears();
    if (first || last) out += " Les dates vont de " + YearText(first) + " à " + YearText(last) + ".";
    out += "</p>\n<div class=\"graphiques\">\n";
    Figure(out, "siecles", "Naissances par siècle", "Siècle", "Naissances", centuryBars, false);
    std::string ageNote;
    if (!allAges.empty()) {
        std::sort(allAges.begin(), allAges.end());
        auto at = [&](std::size_t q) { return allAges[(allAges.size() - 1) * q / 4]; };
        ageNote = "Âge médian : " + std::to_string(at(2)) + " ans ; la moitié des personnes sont mortes entre " +
                  std::to_string(at(1)) + " et " + std::to_string(at(3)) + " ans (sur " + FrenchNumber(allAges.size()) +
                  (allAges.size() > 1 ? " personnes" : " personne") + " dont les deux dates sont connues).";
    }
    std::vector<std::string> ageLabels;
    ageLabels.reserve(11);
    for (int k = 0; k < 10; ++k)
        ageLabels.push_back(std::to_string(k * 10) + " à " + std::to_string(k * 10 + 9) + " ans");
    ageLabels.push_back("100 ans et plus");
    Figure(out, "ages", "Âge au décès, par tranche de dix ans", "Âge", "Personnes", ages, true, ageLabels, ageNote);
    Figure(out, "mois", "Naissances par mois", "Mois", "Naissances", months, true,
           std::vector<std::string>(std::begin(kMonthNames), std::end(kMonthNames)));
    Figure(out, "patronymes", "Les patronymes les plus portés", "Patronyme", "Personnes", Commonest(surnameBars),
           false);
    Figure(out, "prenoms-hommes", "Les prénoms d'hommes les plus donnés", "Prénom", "Hommes", givenBars[0], false);
    Figure(out, "prenoms-femmes", "Les prénoms de femmes les plus donnés", "Prénom", "Femmes", givenBars[1], false);
    Figure(out, "lieux", "Les lieux les plus cités", "Lieu", "Événements", Commonest(placeBars), false);
    out += "</div>\n";
    Foot(out);
}

}  // namespace pagegen
