// The list pages: the surname index, each surname's page, the lists of
// husbands and of wives, under letter headings.
#include "pagegen/pages.h"

#include <algorithm>
#include <utility>

#include "gedcom/unicode.h"
#include "pagegen/html.h"

namespace pagegen {

namespace {

// "DUPONT Jean (° 1850, † 1899)", or "Personne vivante".
void NameWithYears(std::string& out, const std::string& listName, const std::string& years) {
    // The name is escaped here but the years are appended as they stand, so callers must pass
    // years that are already fit for HTML.
    AppendEscaped(out, listName);
    if (!years.empty()) {
        out += " <span class=\"annees\">(";
        out += years;
        out += ")</span>";
    }
}

// Takes the year of the first MARR event that has one. A marriage without a year is passed over,
// so a later MARR event can still supply it, and the result is empty when none does.
std::string MarriageYear(const PublicFamily& f) {
    for (const PublicEvent& e : f.events)
        if (e.tag() == "MARR")
            if (gedcom::DateView d = e.when(); !d.year.empty()) return d.year;
    return std::string();
}

// Letter headings: the letters first as links, then each letter's list.
template <typename Item, typename KeyOf, typename WriteItem>
void LetterLists(std::string& out, const std::vector<Item>& items, KeyOf keyOf, WriteItem writeItem) {
    // Both passes below start a new group wherever the initial differs from the one before, so the
    // n-th link and the n-th heading share the id "lettre-n". The items must therefore arrive
    // sorted by key: a letter that came back after another would get a second link and a second
    // heading. Keys starting A, A, B give lettre-1 for A and lettre-2 for B.
    std::vector<std::string> initials;
    for (const Item& it : items) {
        std::string i = ListInitial(keyOf(it));
        if (initials.empty() || initials.back() != i) initials.push_back(i);
    }
    if (initials.empty()) {
        out += "<p>Aucun nom.</p>\n";
        return;
    }
    out += "<p class=\"lettres\">";
    for (std::size_t i = 0; i < initials.size(); ++i) {
        if (i) out += " ";
        out += "<a href=\"#lettre-" + std::to_string(i + 1) + "\">";
        AppendEscaped(out, initials[i]);
        out += "</a>";
    }
    out += "</p>\n";
    std::size_t group = 0;
    std::string current;
    bool open = false;
    for (const Item& it : items) {
        std::string i = ListInitial(keyOf(it));
        // The open flag marks the first item, which has no earlier list to close.
        if (!open || i != current) {
            if (open) out += "</ul>\n";
            ++group;
            out += "<h2 id=\"lettre-" + std::to_string(group) + "\">";
            AppendEscaped(out, i);
            out += "</h2>\n<ul class=\"liste\">\n";
            current = i;
            open = true;
        }
        out += "<li>";
        writeItem(out, it);
        out += "</li>\n";
    }
    if (open) out += "</ul>\n";
}

}  // namespace

// Packs the first eight bytes with the first one highest, so that comparing two numbers orders
// them like the bytes themselves. A shorter key is filled with zeros: "AB" gives
// 0x4142000000000000. Equal numbers settle nothing beyond those eight bytes, so the full keys must
// then be compared. Without the cast to unsigned char, a byte above 0x7F could turn negative and
// overwrite the bytes already packed.
std::uint64_t KeyPrefix(std::string_view key) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) v = v << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return v;
}

// Compares the order keys first, then the capitals, then the texts themselves, each step deciding
// only when the ones before are equal. Two entries thus tie only when all three strings are
// identical.
bool LessByKeys(std::string_view k1, std::string_view u1, std::string_view t1, std::string_view k2, std::string_view u2,
                std::string_view t2) {
    if (int c = k1.compare(k2)) return c < 0;
    if (int c = u1.compare(u2)) return c < 0;
    return t1 < t2;
}

// Returns positions, not texts: order[0] is the index in texts of the entry that comes first. If
// the second text sorts before the first and the third comes last, the result is 1, 0, 2. Keys and
// capitals are worked out once for each text, since the sort compares the same text many times,
// and identical texts keep their given order.
std::vector<std::size_t> FrenchOrder(const std::vector<std::string>& texts) {
    std::vector<std::string> keys, uppers;
    keys.reserve(texts.size());
    uppers.reserve(texts.size());
    for (const std::string& t : texts) {
        keys.push_back(gedcom::OrderKey(t));
        uppers.push_back(gedcom::UpperText(t));
    }
    std::vector<std::size_t> order(texts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return LessByKeys(keys[a], uppers[a], texts[a], keys[b], uppers[b], texts[b]);
    });
    return order;
}

void PageRenderer::SurnameIndex(std::string& out) const {
    Head(out, "Index des patronymes");
    out += "<h1>Index des patronymes</h1>\n<p>";
    // French keeps the singular for zero as well as for one, hence the test for more than one here
    // and in the other counts.
    out += std::to_string(tree_.people.size()) + (tree_.people.size() > 1 ? " individus, " : " individu, ");
    std::size_t named = NamedSurnames();
    out += std::to_string(named) + (named > 1 ? " patronymes." : " patronyme.");
    out += "</p>\n";
    // The entry with an empty text is held back from the letter lists and gets its own heading at
    // the end of the page. The others keep the order of surnames_, which LetterLists needs to be
    // that of their keys.
    std::vector<const Surname*> withName;
    const Surname* without = nullptr;
    for (const Surname& s : surnames_) {
        if (s.text.empty()) without = &s;
        else withName.push_back(&s);
    }
    LetterLists(
        out, withName, [](const Surname* s) -> const std::string& { return s->key; },
        [](std::string& o, const Surname* s) {
            o += "<a href=\"" + s->file + "\">";
            AppendEscaped(o, s->text);
            o += "</a> (" + std::to_string(s->people.size()) + ")";
        });
    if (without) {
        out += "<h2>Sans patronyme</h2>\n<ul class=\"liste\">\n<li><a href=\"" + without->file +
               "\">Individus sans patronyme</a> (" + std::to_string(without->people.size()) + ")</li>\n</ul>\n";
    }
    Foot(out);
}

// Fills the tables that SurnamePage, SpouseListFile and SpouseList read without any check, so it
// must run before them, and after surnames_, info_ and keyUpperRank_ are ready. Each table is
// cleared first, so a second run starts afresh.
void PageRenderer::PrepareLists() {
    surnameParts_.clear();
    // One entry for each surname, in the same order, so that a single index serves both surnames_
    // and surnameParts_.
    for (const Surname& s : surnames_) surnameParts_.push_back(SplitByCount(s.people.size(), kEntriesPerPage, s.file));
    // Index 1 holds the husbands and 0 the wives, which lets the page methods use their bool
    // husbands directly as the index.
    for (int husbands = 0; husbands < 2; ++husbands) {
        std::vector<SpouseLine>& lines = spouseLines_[husbands];
        lines.clear();
        // The living are not listed: their place in the list would tell their name.
        spouseLiving_[husbands] = 0;
        // The unit is the union, not the person: someone with two marriages gets two lines, or
        // counts twice among the living.
        for (std::size_t i = 0; i < tree_.families.size(); ++i) {
            int person = husbands ? tree_.families[i].record.husband : tree_.families[i].record.wife;
            if (person == gedcom::kNone) continue;
            if (tree_.people[person].living) ++spouseLiving_[husbands];
            else lines.push_back({static_cast<int>(i), person});
        }
        // By key and capitals (their rank, worked out once), then year,
        // then family.
        std::sort(lines.begin(), lines.end(), [&](const SpouseLine& a, const SpouseLine& b) {
            if (keyUpperRank_[a.person] != keyUpperRank_[b.person])
                return keyUpperRank_[a.person] < keyUpperRank_[b.person];
            const int ya = info_[a.person].sortYear, yb = info_[b.person].sortYear;
            if (ya != yb) return ya < yb;
            // A family gives at most one line to each list, so its index settles every tie and the
            // order is the same on each run, though std::sort is not stable.
            return a.family < b.family;
        });
        spouseParts_[husbands].clear();
        // An empty spouseParts_ tells SpouseList to put the whole list on the index page: 300
        // lines stay together, 301 are cut.
        if (lines.size() <= kEntriesPerPage) continue;
        std::vector<std::string> initials;
        initials.reserve(lines.size());
        // Initials are taken after the sort and line for line, so the ranges in the resulting
        // parts index spouseLines_ directly.
        for (const SpouseLine& l : lines) initials.push_back(ListInitial(info_[l.person].key));
        FileNamer namer({"INDEX"});
        spouseParts_[husbands] = SplitByInitial(initials, kEntriesPerPage, namer);
    }
}

// The part must be below the size of surnameParts_[surname]. Part 0 is there even for a surname
// without people, because SplitByCount returns at least one part.
void PageRenderer::SurnamePage(std::string& out, std::size_t surname, std::size_t part) const {
    const Surname& s = surnames_[surname];
    const std::vector<ListPart>& parts = surnameParts_[surname];
    std::string title = s.text.empty() ? std::string("Individus sans patronyme") : s.text;
    if (parts[part].number) title += " (" + std::to_string(parts[part].number) + ")";
    Head(out, title);
    out += "<h1>";
    AppendEscaped(out, title);
    out += "</h1>\n<p>" + std::to_string(s.people.size()) + (s.people.size() > 1 ? " individus." : " individu.") +
           " <a href=\"index.htm\">Tous les patronymes</a></p>\n";
    // No index file is passed, since the pages of one surname have no summary page of their own.
    PartLinks(out, parts, part, nullptr);
    out += "<ul class=\"liste\">\n";
    for (std::size_t i = parts[part].begin; i < parts[part].end; ++i) {
        out += "<li>";
        PersonLink(out, s.people[i]);
        out += "</li>\n";
    }
    out += "</ul>\n";
    PartLinks(out, parts, part, nullptr, true);
    Foot(out);
}

// Page 0 is the index and page n is part n - 1, the same numbering as in SpouseList, so page may
// not exceed the number of parts.
std::string PageRenderer::SpouseListFile(bool husbands, std::size_t page) const {
    return page == 0 ? std::string("index.htm") : spouseParts_[husbands][page - 1].file;
}

void PageRenderer::SpouseList(std::string& out, bool husbands, std::size_t page) const {
    const std::vector<SpouseLine>& lines = spouseLines_[husbands];
    const std::vector<ListPart>& parts = spouseParts_[husbands];
    // Shared by the uncut list and the numbered pages, so an entry looks the same in both. The
    // closing tag after the name ends the link begun by FamilyLink.
    auto line = [&](std::string& o, const SpouseLine& l) {
        const PublicFamily& family = tree_.families[l.family];
        const gedcom::Family& f = family.record;
        FamilyLink(o, l.family);
        AppendEscaped(o, info_[l.person].listName);
        o += "</a>";
        if (!info_[l.person].years.empty()) o += " <span class=\"annees\">(" + info_[l.person].years + ")</span>";
        int spouse = husbands ? f.wife : f.husband;
        // PrepareLists looks only at whether the listed person is living, so the spouse named here
        // may be a living one; what appears is the listName and years held in info_.
        if (spouse != gedcom::kNone) {
            o += husbands ? ", époux de " : ", épouse de ";
            NameWithYears(o, info_[spouse].listName, info_[spouse].years);
        } else {
            o += husbands ? ", époux d'une épouse inconnue" : ", épouse d'un époux inconnu";
        }
        // The marriage year is given only for a family marked as shown.
        std::string year = family.shown ? MarriageYear(family) : std::string();
        if (!year.empty()) o += ", mariage : " + year;
    };
    std::string title = husbands ? "Liste des époux" : "Liste des épouses";
    if (page > 0) {
        const ListPart& part = parts[page - 1];
        title += " : " + PartTitle(part);
        Head(out, title);
        out += "<h1>" + title + "</h1>\n";
        PartLinks(out, parts, page - 1, "index.htm");
        out += "<ul class=\"liste\">\n";
        for (std::size_t i = part.begin; i < part.end; ++i) {
            out += "<li>";
            line(out, lines[i]);
            out += "</li>\n";
        }
        out += "</ul>\n";
        PartLinks(out, parts, page - 1, "index.htm", true);
        Foot(out);
        return;
    }
    Head(out, title);
    out += "<h1>" + title + "</h1>\n";
    if (parts.empty()) {
        LetterLists(
            out, lines, [&](const SpouseLine& l) -> const gedcom::Text& { return info_[l.person].key; }, line);
    } else {
        // Parts exist only above 300 lines, so the plural needs no test.
        out += "<p>" + std::to_string(lines.size()) + " unions.</p>\n";
        // PartTable asks by position in the whole list and inserts the answer as it is, hence the
        // escaping here.
        PartTable(out, parts, [&](std::size_t i) {
            std::string s;
            AppendEscaped(s, info_[lines[i].person].listName);
            return s;
        });
    }
    // Reached only on the index page, as the part pages have returned above, so the note appears
    // once for each list.
    std::size_t living = spouseLiving_[husbands];
    if (living) {
        out += "<p>" + std::to_string(living) +
               (living > 1 ? " unions de personnes vivantes ne sont pas listées.</p>\n"
                           : " union d'une personne vivante n'est pas listée.</p>\n");
    }
    Foot(out);
}

}  // namespace pagegen
