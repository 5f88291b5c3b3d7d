// The places of the tree: an index of every place named by an event that
// may be shown, a page (cut in parts when long) of the events at each
// place, and the place of an event linked to its page, with a map link
// when the tree gives its coordinates.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gedcom/unicode.h"
#include "pagegen/html.h"
#include "pagegen/pages.h"

namespace pagegen {

namespace {

// A LATI or LONG value ("N49.0241", "W1.5", "-12.25") as a signed decimal
// number; false when it is not one in range.
bool Coordinate(std::string_view v, bool latitude, std::string& out) {
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    bool negative = false;
    if (!v.empty()) {
        char c = v.front();
        if (c == 'N' || c == 'S' || c == 'E' || c == 'W' || c == 'n' || c == 's' || c == 'e' || c == 'w') {
            if ((c == 'N' || c == 'S' || c == 'n' || c == 's') != latitude) return false;
            negative = c == 'S' || c == 's' || c == 'W' || c == 'w';
            v.remove_prefix(1);
        } else if (c == '-') {
            negative = true;
            v.remove_prefix(1);
        }
    }
    std::string number;
    bool dot = false;
    for (char c : v) {
        if (c >= '0' && c <= '9') number += c;
        else if ((c == '.' || c == ',') && !dot && !number.empty()) {
            number += '.';
            dot = true;
        } else return false;
    }
    if (number.empty() || number.back() == '.' || number.size() > 12) return false;
    double value = std::strtod(number.c_str(), nullptr);
    if (value > (latitude ? 90.0 : 180.0)) return false;
    out = (negative && value != 0.0 ? "-" : "") + number;
    return true;
}

// The map link of coordinates, empty when they are not valid.
std::string MapLink(const PublicEvent& e) {
    std::string lat, lon;
    if (e.latitude().empty() || !Coordinate(e.latitude(), true, lat) || !Coordinate(e.longitude(), false, lon))
        return std::string();
    return "<a class=\"carte\" href=\"https://www.openstreetmap.org/?mlat=" + lat + "&amp;mlon=" + lon + "#map=13/" +
           lat + "/" + lon + "\" title=\"Voir sur une carte\">" + lat + ", " + lon + "</a>";
}

std::string PlaceStem(const std::string& place) {
    std::string spaced = place;
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    return SurnameStem(spaced);
}

}  // namespace

void PageRenderer::PreparePlaces() {
    // Found by the text the event holds (no copy of it made for each),
    // which the tree keeps while the pages are made.
    std::unordered_map<std::string_view, int> byText;
    auto add = [&](int person, int family, const PublicEvent& e) {
        if (e.place.empty()) return;
        auto [it, added] = byText.emplace(e.place.view(), static_cast<int>(places_.size()));
        if (added) {
            Place p;
            p.text = e.place;
            p.key = gedcom::OrderKey(e.place);
            p.upper = gedcom::UpperText(e.place);
            places_.push_back(std::move(p));
        }
        places_[it->second].events.push_back({person, family, &e});
    };
    for (std::size_t i = 0; i < tree_.people.size(); ++i) {
        int p = static_cast<int>(i);
        if (!Published(p)) continue;
        for (const PublicEvent& e : tree_.people[i].events) add(p, gedcom::kNone, e);
        for (const PublicEvent& e : tree_.people[i].occupations) add(p, gedcom::kNone, e);
    }
    for (std::size_t i = 0; i < tree_.families.size(); ++i)
        if (FamilyPublished(tree_.families[i]))
            for (const PublicEvent& e : tree_.families[i].events) add(gedcom::kNone, static_cast<int>(i), e);

    // Places in French order; the events of each by year (undated last),
    // then by name.
    std::vector<int> order(places_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const Place &x = places_[a], &y = places_[b];
        return LessByKeys(x.key, x.upper, x.text, y.key, y.upper, y.text);
    });
    std::vector<Place> sorted;
    sorted.reserve(places_.size());
    for (int i : order) sorted.push_back(std::move(places_[i]));
    places_ = std::move(sorted);
    FileNamer namer({"INDEX"});
    // Each person's rank in the order of their keys (equal keys, equal
    // ranks), made once, so that the events are sorted on numbers.
    const std::vector<int>& keyRank = keyRank_;
    // A family without a spouse sorts by the empty key: first, or with
    // those whose key is empty.
    const int emptyRank = nameOrder_.empty() || !info_[nameOrder_[0]].key.empty() ? -1 : 0;
    auto nameRank = [&](const PlaceEvent& pe) {
        if (pe.person != gedcom::kNone) return keyRank[pe.person];
        const gedcom::Family& f = tree_.families[pe.family].record;
        return f.husband != gedcom::kNone ? keyRank[f.husband] : f.wife != gedcom::kNone ? keyRank[f.wife] : emptyRank;
    };
    // Each event's place in its order as two numbers: the undated last,
    // then by year; then by name rank, the events alike in the order they
    // were found.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> rank;
    for (std::size_t i = 0; i < places_.size(); ++i) {
        Place& p = places_[i];
        placeByText_.emplace(p.text, static_cast<int>(i));
        rank.clear();
        for (std::size_t k = 0; k < p.events.size(); ++k) {
            const int year = p.events[k].year();
            const std::uint64_t when = year == 0 ? 1ull << 32 : static_cast<std::uint32_t>(year) ^ 0x80000000u;
            const std::uint64_t name = static_cast<std::uint32_t>(nameRank(p.events[k])) ^ 0x80000000u;
            rank.emplace_back(when, name << 32 | k);
        }
        std::sort(rank.begin(), rank.end());
        // Held the whole run: made again at its size.
        std::vector<PlaceEvent> ordered;
        ordered.reserve(rank.size());
        for (const auto& r : rank) ordered.push_back(p.events[r.second & 0xFFFFFFFFu]);
        p.events = std::move(ordered);
        p.parts = SplitByCount(p.events.size(), kEntriesPerPage, namer.Claim(PlaceStem(p.text)) + ".htm");
        for (std::size_t k = 1; k < p.parts.size(); ++k)
            namer.Claim(p.parts[k].file.substr(0, p.parts[k].file.size() - 4));
    }
    if (places_.size() > kEntriesPerPage) {
        std::vector<std::string> initials;
        for (const Place& p : places_) initials.push_back(ListInitial(p.key));
        placeIndexParts_ = SplitByInitial(initials, kEntriesPerPage, namer);
    }
    for (std::size_t k = 0; k < placeIndexParts_.size(); ++k)
        placePages_.emplace_back(gedcom::kNone, static_cast<int>(k));
    for (std::size_t i = 0; i < places_.size(); ++i)
        for (std::size_t k = 0; k < places_[i].parts.size(); ++k)
            placePages_.emplace_back(static_cast<int>(i), static_cast<int>(k));
}

std::size_t PageRenderer::PlacePageCount() const { return placePages_.size() + 1; }

std::string PageRenderer::PlacePageFile(std::size_t page) const {
    if (page == 0) return "index.htm";
    auto [place, part] = placePages_[page - 1];
    return place == gedcom::kNone ? placeIndexParts_[part].file : places_[place].parts[part].file;
}

void PageRenderer::PlaceCell(std::string& out, const PublicEvent& e) const {
    auto it = placeByText_.find(e.place);
    if (it != placeByText_.end()) {
        out += "<a href=\"../" + names_[app::Folder::kLieux] + "/" + places_[it->second].parts[0].file + "\">";
        AppendEscaped(out, e.place);
        out += "</a>";
    } else {
        AppendEscaped(out, e.place);
    }
    // The coordinates and the map are the place's page's.
}

void PageRenderer::PlacePage(std::string& out, std::size_t page) const {
    auto placeItem = [&](std::string& o, const Place& p) {
        o += "<li><a href=\"" + p.parts[0].file + "\">";
        AppendEscaped(o, p.text);
        o += "</a> <span class=\"annees\">(" + std::to_string(p.events.size()) +
             (p.events.size() > 1 ? " événements)" : " événement)") + "</span></li>\n";
    };
    if (page == 0 || placePages_[page - 1].first == gedcom::kNone) {
        // The index, or one of its parts.
        const ListPart* part = page == 0 ? nullptr : &placeIndexParts_[placePages_[page - 1].second];
        std::string title = part ? "Index des lieux : " + PartTitle(*part) : std::string("Index des lieux");
        Head(out, title);
        out += "<h1>" + title + "</h1>\n";
        if (!part) {
            out += places_.empty() ? std::string("<p>Aucun lieu.</p>\n")
                                   : "<p>" + std::to_string(places_.size()) +
                                         (places_.size() > 1 ? " lieux.</p>\n" : " lieu.</p>\n");
            if (!placeIndexParts_.empty()) {
                // Each end of a range by its place's first name, the rest of
                // it (region, country) left out on a narrow screen.
                PartTable(out, placeIndexParts_, [&](std::size_t i) {
                    std::string s;
                    const std::string& text = places_[i].text;
                    std::size_t comma = text.find(',');
                    AppendEscaped(s, std::string_view(text).substr(0, comma));
                    if (comma != std::string::npos) {
                        s += "<span class=\"lieu-suite\">";
                        AppendEscaped(s, std::string_view(text).substr(comma));
                        s += "</span>";
                    }
                    return s;
                });
            } else if (!places_.empty()) {
                out += "<ul class=\"colonnes\">\n";
                for (const Place& p : places_) placeItem(out, p);
                out += "</ul>\n";
            }
        } else {
            std::size_t current = static_cast<std::size_t>(part - placeIndexParts_.data());
            PartLinks(out, placeIndexParts_, current, "index.htm");
            out += "<ul class=\"colonnes\">\n";
            for (std::size_t i = part->begin; i < part->end; ++i) placeItem(out, places_[i]);
            out += "</ul>\n";
            PartLinks(out, placeIndexParts_, current, "index.htm", true);
        }
        Foot(out);
        return;
    }
    auto [placeIndex, partIndex] = placePages_[page - 1];
    const Place& p = places_[placeIndex];
    const ListPart& part = p.parts[partIndex];
    std::string title = p.text;
    if (part.number) title += " (" + std::to_string(part.number) + ")";
    Head(out, title);
    out += "<h1>";
    AppendEscaped(out, title);
    out += "</h1>\n<p>" + std::to_string(p.events.size()) + (p.events.size() > 1 ? " événements" : " événement");
    for (const PlaceEvent& pe : p.events) {
        std::string map = MapLink(*pe.event);
        if (!map.empty()) {
            out += " · coordonnées : " + map;
            break;
        }
    }
    out += " · <a href=\"index.htm\">Tous les lieux</a></p>\n";
    PartLinks(out, p.parts, partIndex, nullptr);
    out += "<ul class=\"colonnes\">\n";
    for (std::size_t i = part.begin; i < part.end; ++i) {
        const PlaceEvent& pe = p.events[i];
        const PublicEvent& e = *pe.event;
        out += "<li>";
        AppendEscaped(out, e.label().empty() ? std::string_view("Profession") : e.label());
        if (pe.year()) out += " " + YearText(pe.year());
        out += " : ";
        if (pe.person != gedcom::kNone) {
            PersonLink(out, pe.person);
        } else {
            FamilyLink(out, pe.family);
            AppendEscaped(out, SpousesText(tree_.families[pe.family].record, true));
            out += "</a>";
        }
        out += "</li>\n";
    }
    out += "</ul>\n";
    PartLinks(out, p.parts, partIndex, nullptr, true);
    Foot(out);
}

}  // namespace pagegen
