// The sources of the tree: a page for each (what the source is, where it
// is kept, its text and notes, and who cites it), their index, and the
// citations shown beside the events and on the pages that cite them.
#include <algorithm>

#include "gedcom/unicode.h"
#include "pagegen/html.h"
#include "pagegen/pages.h"

namespace pagegen {

namespace {

// A value outside 0 to 3 gives null, which CitationDetails takes as nothing to say.
const char* QualityText(int quality) {
    switch (quality) {
        case 0: return "peu fiable";
        case 1: return "douteuse";
        case 2: return "indirecte";
        case 3: return "directe";
        default: return nullptr;
    }
}

}  // namespace

// The name a source goes by in headings, links and the index: its title, else its abbreviation,
// else the first line of its text, else its identifier.
std::string SourceTitle(const gedcom::Source& s) {
    if (!s.title.empty()) return s.title;
    if (!s.abbreviation.empty()) return s.abbreviation;
    if (!s.text.empty()) {
        std::string first = s.text.substr(0, s.text.find('\n'));
        if (first.size() > 80) {
            // Steps back from byte 80 while it is a UTF-8 continuation byte, so that no character
            // is split. If an "é" fills bytes 79 and 80, the cut moves to 79 and the letter is
            // left out whole. Reading byte 80 is within bounds because the line is longer than
            // that.
            std::size_t cut = 80;
            while (cut > 0 && (static_cast<unsigned char>(first[cut]) & 0xC0) == 0x80) --cut;
            first = first.substr(0, cut) + "…";
        }
        return first;
    }
    return "Source " + s.id;
}

namespace {

// "p. 12, fiabilité : directe".
void CitationDetails(std::string& out, const gedcom::Citation& c) {
    // Each detail brings its own leading comma, so either can be absent.
    if (!c.page.empty()) {
        out += ", ";
        AppendEscaped(out, c.page);
    }
    if (const char* q = QualityText(c.quality)) {
        out += ", fiabilité : ";
        out += q;
    }
}

}  // namespace

// Turns the citations round: for each source, the people and families that cite it, people first,
// both in tree order. It must run before SourceIndex and SourcePage, which look up citedBy_ by
// source number. Each mention keeps a pointer to its citation, so the tree's citation lists must
// not move or change afterwards.
void PageRenderer::PrepareSources() {
    // Assigning starts from empty lists, so a second call does not double the mentions.
    citedBy_.assign(tree_.sources.size(), {});
    auto note = [&](int person, int family, std::string_view what, const gedcom::List<gedcom::Citation>& cs) {
        for (const gedcom::Citation& c : cs)
            if (c.source != gedcom::kNone) citedBy_[c.source].push_back({person, family, std::string(what), &c});
    };
    for (std::size_t i = 0; i < tree_.people.size(); ++i) {
        int p = static_cast<int>(i);
        // Someone who is not published is passed over here, which keeps them out of the source's
        // list of citers and out of its count.
        if (!Published(p)) continue;
        const PublicPerson& person = tree_.people[i];
        // The empty label marks a citation of the record as a whole; those of events carry the
        // event's label.
        note(p, gedcom::kNone, {}, person.record.citations);
        for (const PublicEvent& e : person.events) note(p, gedcom::kNone, e.label(), e.citations);
        for (const PublicEvent& e : person.occupations) note(p, gedcom::kNone, "Profession", e.citations);
    }
    for (std::size_t i = 0; i < tree_.families.size(); ++i) {
        const PublicFamily& f = tree_.families[i];
        if (!FamilyPublished(f)) continue;
        int fi = static_cast<int>(i);
        // A mention has either a person or a family, the other being kNone; SourcePage relies on
        // this to choose the link.
        note(gedcom::kNone, fi, {}, f.record.citations);
        for (const PublicEvent& e : f.events) note(gedcom::kNone, fi, e.label(), e.citations);
    }
}

// Three kinds of citation are told apart: one tied to a source of the tree becomes a link, one
// whose reference led to no source goes to Missing, and one with no reference shows its own text.
void PageRenderer::Citations(std::string& out, const gedcom::List<gedcom::Citation>& citations) const {
    for (std::size_t i = 0; i < citations.size(); ++i) {
        const gedcom::Citation& c = citations[i];
        if (i) out += "<br>\n";
        out += "<span class=\"citation\">Source : ";
        if (c.source != gedcom::kNone) {
            const PublicSource& s = tree_.sources[c.source];
            // The path climbs one level first, so the page that cites must itself lie in a
            // sub-folder of the site.
            out += "<a href=\"../" + names_[app::Folder::kSources] + "/" + s.file + "\">";
            AppendEscaped(out, SourceTitle(s.record));
            out += "</a>";
        } else if (!c.ref.empty()) {
            Missing(out, c.ref, "source");
        } else {
            AppendEscapedLines(out, c.text);
        }
        CitationDetails(out, c);
        // The text a citation quotes from its source.
        if (c.source != gedcom::kNone && !c.text.empty()) {
            // Only for a linked source: a citation without a reference has already shown this text
            // in place of the link.
            out += " : « ";
            AppendEscapedLines(out, c.text);
            out += " »";
        }
        out += "</span>";
    }
}

void PageRenderer::CitationSection(std::string& out, const gedcom::List<gedcom::Citation>& citations) const {
    // Without citations not even the heading is written.
    if (citations.empty()) return;
    out += "<section>\n<h2>Sources</h2>\n<p class=\"sources\">";
    Citations(out, citations);
    out += "</p>\n</section>\n";
}

void PageRenderer::SourceIndex(std::string& out) const {
    Head(out, "Index des sources");
    out += "<h1>Index des sources</h1>\n";
    // Kept in the order of tree_.sources, because each index in the sorted order below serves for
    // the title, the source and its mentions alike.
    std::vector<std::string> titles;
    titles.reserve(tree_.sources.size());
    for (const PublicSource& s : tree_.sources) titles.push_back(SourceTitle(s.record));
    const std::vector<std::size_t> order = FrenchOrder(titles);
    if (order.empty()) out += "<p>Aucune source.</p>\n";
    else out += "<p>" + std::to_string(order.size()) + (order.size() > 1 ? " sources.</p>\n" : " source.</p>\n");
    if (!order.empty()) out += "<ul class=\"colonnes\">\n";
    for (std::size_t i : order) {
        const gedcom::Source& s = tree_.sources[i].record;
        // No folder in the link, as the index lies beside the source pages.
        out += "<li><a href=\"" + tree_.sources[i].file + "\">";
        AppendEscaped(out, titles[i]);
        out += "</a>";
        if (!s.author.empty()) {
            out += ", ";
            AppendEscaped(out, s.author);
        }
        // Counts citations, not citers: a person who cites the source for both birth and death
        // counts twice. A source nobody cites shows no figure.
        std::size_t n = citedBy_[i].size();
        if (n)
            out += " <span class=\"annees\">(" + std::to_string(n) + (n > 1 ? " citations)" : " citation)") + "</span>";
        out += "</li>\n";
    }
    if (!order.empty()) out += "</ul>\n";
    Foot(out);
}

// The index must be a valid position in tree_.sources; it is not checked.
void PageRenderer::SourcePage(std::string& out, std::size_t index) const {
    const gedcom::Source& s = tree_.sources[index].record;
    std::string title = SourceTitle(s);
    Head(out, title);
    out += "<h1>";
    AppendEscaped(out, title);
    out += "</h1>\n<p><a href=\"index.htm\">Toutes les sources</a></p>\n";
    // Rows are gathered apart so that the table is opened only when there is at least one.
    std::string rows;
    // An empty value adds no row. The label goes in as it is, so it must already be valid HTML;
    // the value is escaped.
    auto row = [&](const char* label, const std::string& value) {
        if (value.empty()) return;
        rows += "<tr><th scope=\"row\">";
        rows += label;
        rows += "</th><td>";
        AppendEscapedLines(rows, value);
        rows += "</td></tr>\n";
    };
    if (s.title.empty() || title != s.title) row("Titre", s.title);
    row("Auteur", s.author);
    row("Publication", s.publication);
    // Left out when the abbreviation is already the heading. An untitled source abbreviated "Reg."
    // has that as its heading and no row; one titled "Registre" gets the row.
    if (title != s.abbreviation) row("Abréviation", s.abbreviation);
    row("Dépôt", s.repository);
    if (!rows.empty()) out += "<table class=\"evenements\">\n" + rows + "</table>\n";
    Pictures(out, s.media, tree_.sources[index].pictures, title);
    // The text is given whole, even when its first line also serves as the heading.
    if (!s.text.empty()) {
        out += "<section>\n<h2>Texte</h2>\n<p class=\"note\">";
        AppendEscapedLines(out, s.text);
        out += "</p>\n</section>\n";
    }
    Notes(out, s.notes);
    const std::vector<Mention>& mentions = citedBy_[index];
    if (!mentions.empty()) {
        out += "<section>\n<h2>Citée par</h2>\n<ul>\n";
        for (const Mention& m : mentions) {
            out += "<li>";
            if (m.person != gedcom::kNone) {
                PersonLink(out, m.person);
            } else {
                // FamilyLink leaves its link open, so the family's names go inside it and the
                // closing tag is written here; PersonLink needs none.
                FamilyLink(out, m.family);
                out += "Famille ";
                AppendEscaped(out, SpousesText(tree_.families[m.family].record, true));
                out += "</a>";
            }
            if (!m.what.empty()) {
                out += " : ";
                AppendEscaped(out, m.what);
            }
            // The page and reliability belong to this one citation, so two mentions of the same
            // person can differ.
            CitationDetails(out, *m.citation);
            out += "</li>\n";
        }
        out += "</ul>\n</section>\n";
    }
    Foot(out);
}

}  // namespace pagegen
