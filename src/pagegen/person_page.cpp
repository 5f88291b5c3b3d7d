// A person's page: identity, events, occupations, parents, unions,
// ancestors and notes.
#include "pagegen/pages.h"

#include "gedcom/unicode.h"
#include "pagegen/html.h"

namespace pagegen {

// Writes rows only, the table around them being EventTable's. A main row has three cells (label
// and value, date, place); each row of details under it has an empty cell and one spanning two, 1
// + 2 = 3, so a change in the number of columns must be made in both.
void PageRenderer::EventRows(std::string& out, const gedcom::List<PublicEvent>& events) const {
    for (const PublicEvent& e : events) {
        const gedcom::DateView d = e.when();
        // An event with nothing at all ("1 DEAT Y") happened, its date
        // unknown; a date held back is said to be, so that it does not
        // read as a missing one, even with nothing else to show.
        bool bare = !e.hasDate() && e.value().empty() && e.place.empty();
        // Made before the row is decided on, since a picture alone is enough to keep an event; the
        // text is then reused for its own row below.
        std::string figures;
        Figures(figures, e.media, e.pictures, e.label());
        // Drops an event that has a date, but one that gives no text and is not held back, when
        // nothing else tested here is filled. The test of bare keeps "1 DEAT Y" from being dropped
        // with it.
        if (d.text.empty() && !d.hidden && !bare && e.value().empty() && e.place.empty() && e.notes.empty() &&
            e.type().empty() && e.cause().empty() && e.age().empty() && figures.empty())
            continue;
        out += "<tr><th scope=\"row\">";
        AppendEscaped(out, e.label());
        if (!e.value().empty()) {
            // Without a label the value stands alone, with no leading colon.
            if (!e.label().empty()) out += " : ";
            AppendEscaped(out, e.value());
        }
        out += "</th><td>";
        // The order matters: a date held back is announced first, even when the event is otherwise
        // empty. An undated event that has a value or a place is not bare, so its cell takes the
        // date's own text, not "date inconnue".
        AppendEscaped(out, d.hidden ? std::string_view("date non publiée")
                           : bare   ? std::string_view("date inconnue")
                                    : d.text.view());
        out += "</td><td>";
        PlaceCell(out, e);
        out += "</td></tr>\n";
        // Its type, cause and the age at it, under the row.
        std::string more;
        // Joins the details that are filled: a type "civil", no cause and an age "72" give "civil
        // · âge : 72". Only the text is escaped, so what must be a literal fit for HTML.
        auto add = [&](const char* what, std::string_view text) {
            if (text.empty()) return;
            if (!more.empty()) more += " · ";
            more += what;
            AppendEscaped(more, text);
        };
        add("", e.type());
        add("cause : ", e.cause());
        add("âge : ", e.age());
        if (!more.empty()) out += "<tr><td></td><td colspan=\"2\" class=\"precisions\">" + more + "</td></tr>\n";
        if (!figures.empty()) out += "<tr><td></td><td colspan=\"2\" class=\"images\">" + figures + "</td></tr>\n";
        for (gedcom::NoteIndex n : e.notes) {
            if (tree_.notes[n].empty()) continue;
            out += "<tr><td></td><td colspan=\"2\" class=\"note\">";
            AppendEscapedLines(out, tree_.notes[n]);
            NoteFigures(out, n);
            out += "</td></tr>\n";
        }
        if (!e.citations.empty()) {
            out += "<tr><td></td><td colspan=\"2\" class=\"sources\">";
            Citations(out, e.citations);
            out += "</td></tr>\n";
        }
    }
}

// The section is opened by the first note that has text and closed only if it was opened, so a
// list of empty notes leaves no heading behind.
void PageRenderer::Notes(std::string& out, const gedcom::List<gedcom::NoteIndex>& notes) const {
    bool open = false;
    for (gedcom::NoteIndex n : notes) {
        if (tree_.notes[n].empty()) continue;
        if (!open) out += "<section>\n<h2>Notes</h2>\n";
        open = true;
        out += "<p class=\"note\">";
        AppendEscapedLines(out, tree_.notes[n]);
        out += "</p>\n";
        NoteFigures(out, n);
    }
    if (open) out += "</section>\n";
}

// The rows are made first, apart, because EventRows may drop every event: then neither heading nor
// table is written. A null heading gives the bare table, for a place that already has its own
// title; a heading is written as it is, unescaped.
void PageRenderer::EventTable(std::string& out, const gedcom::List<PublicEvent>& events, const char* heading) const {
    std::string rows;
    EventRows(rows, events);
    if (rows.empty()) return;
    if (heading) {
        out += "<section>\n<h2>";
        out += heading;
        out += "</h2>\n";
    }
    out += "<table class=\"evenements\">\n";
    out += rows;
    out += "</table>\n";
    if (heading) out += "</section>\n";
}

// The first parent family that names a husband wins, so with two families, the first without one,
// the father comes from the second. Mother searches by itself and may settle on another family.
// kNone gives kNone, so calls can be chained up the generations.
int PageRenderer::Father(int person) const {
    if (person == gedcom::kNone) return gedcom::kNone;
    for (int f : tree_.people[person].record.parentFamilies)
        if (tree_.families[f].record.husband != gedcom::kNone) return tree_.families[f].record.husband;
    return gedcom::kNone;
}

int PageRenderer::Mother(int person) const {
    if (person == gedcom::kNone) return gedcom::kNone;
    for (int f : tree_.people[person].record.parentFamilies)
        if (tree_.families[f].record.wife != gedcom::kNone) return tree_.families[f].record.wife;
    return gedcom::kNone;
}

void PageRenderer::PersonPage(std::string& out, int index) const {
    const PublicPerson& person = tree_.people[index];
    const gedcom::Person& p = person.record;
    const PersonInfo& in = info_[index];
    // Must stay ahead of everything read from the record: the page of a living person gets the
    // fixed wording and ends here, without name, events or relatives.
    if (person.living) {
        Head(out, kLivingPerson);
        out += "<h1>";
        out += kLivingPerson;
        out += "</h1>\n<p>Ce que l'arbre dit des personnes vivantes n'est pas publié.</p>\n";
        Foot(out);
        return;
    }
    std::string name = DisplayName(p);
    Head(out, name);
    out += "<h1>";
    if (!p.title.empty()) {
        AppendEscaped(out, p.title);
        out += ' ';
    }
    AppendEscaped(out, name);
    out += "</h1>\n";
    if (!p.nickname.empty()) {
        out += "<p class=\"surnom\">dit « ";
        AppendEscaped(out, p.nickname);
        out += " »</p>\n";
    }
    out += "<p class=\"identite\">";
    // Any value other than M or F, a missing one included, reads as unknown.
    out += p.sex == 'M' ? "Homme" : p.sex == 'F' ? "Femme" : "Sexe inconnu";
    // The surname's page is looked up only for a person who has a surname; the test guards the
    // index into surnames_ as well as the text.
    if (!p.surname.empty()) {
        out += " · Patronyme : <a href=\"../" + names_[app::Folder::kPatro] + "/";
        out += surnames_[in.surname].file;
        out += "\">";
        AppendEscaped(out, ShownSurname(p.surname));
        out += "</a>";
    }
    out += "</p>\n";
    if (!p.otherNames.empty()) {
        out += "<p>Autres noms : ";
        for (std::size_t i = 0; i < p.otherNames.size(); ++i) {
            if (i) out += ", ";
            AppendEscaped(out, OtherNameText(p.otherNames[i]));
        }
        out += "</p>\n";
    }
    Pictures(out, p.media, person.pictures, name);
    EventTable(out, person.events, "Événements");
    EventTable(out, person.occupations, "Profession");

    // Parents.
    if (!p.parentFamilies.empty() || !p.missingParentRefs.empty()) {
        out += "<section>\n<h2>Parents</h2>\n";
        // Every parent family gets its paragraph, where Father and Mother each keep a single
        // person.
        for (int fi : p.parentFamilies) {
            const gedcom::Family& f = tree_.families[fi].record;
            out += "<p>Père : ";
            RelativeLink(out, f.husband, f.husbandRef, "inconnu");
            out += "<br>\nMère : ";
            RelativeLink(out, f.wife, f.wifeRef, "inconnue");
            out += "<br>\n";
            // FamilyLink leaves its anchor open: the caller writes the text and the closing tag.
            FamilyLink(out, fi);
            out += "Page de la famille</a></p>\n";
        }
        for (const std::string& r : p.missingParentRefs) {
            out += "<p>";
            Missing(out, r, "famille");
            out += "</p>\n";
        }
        out += "</section>\n";
    }

    Siblings(out, index);

    // Unions.
    if (!p.spouseFamilies.empty() || !p.missingSpouseRefs.empty()) {
        out += "<section>\n<h2>Unions</h2>\n";
        for (int fi : p.spouseFamilies) {
            const PublicFamily& family = tree_.families[fi];
            const gedcom::Family& f = family.record;
            // The other side of the couple: with husband 7 and wife 12, the page of 7 shows 12 and
            // the page of 12 shows 7. It is kNone when that side is not filled. The reference
            // below is chosen by the same test and must stay so, or it would belong to the wrong
            // spouse.
            int spouse = f.husband == index ? f.wife : f.husband;
            const std::string& spouseRef = f.husband == index ? f.wifeRef : f.husbandRef;
            out += "<div class=\"union\">\n<h3>Avec ";
            RelativeLink(out, spouse, spouseRef, "conjoint inconnu");
            out += "</h3>\n";
            // Only the events depend on the family being shown; the spouse, the children and the
            // link to the family's page are written either way. No heading, the union having its
            // own.
            if (family.shown) EventTable(out, family.events, nullptr);
            // Tested on both lists, so that no empty numbered list is written.
            if (!f.children.empty() || !f.missingChildRefs.empty()) {
                out += "<p>Enfants :</p>\n<ol>\n";
                ChildItems(out, f);
                out += "</ol>\n";
            }
            out += "<p>";
            FamilyLink(out, fi);
            out += "Page de la famille</a></p>\n</div>\n";
        }
        for (const std::string& r : p.missingSpouseRefs) {
            out += "<p>";
            Missing(out, r, "famille");
            out += "</p>\n";
        }
        out += "</section>\n";
    }
    PedigreeChart(out, index);
    DescendantList(out, index);
    Notes(out, p.notes);
    CitationSection(out, p.citations);
    Foot(out);
}

}  // namespace pagegen
