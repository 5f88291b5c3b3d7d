// A family's page: the spouses, the events and the children.
#include "pagegen/pages.h"

#include "gedcom/unicode.h"
#include "pagegen/html.h"

namespace pagegen {

// Writes only the list items; the caller opens and closes the list around them.
void PageRenderer::ChildItems(std::string& out, const gedcom::Family& f) const {
    for (int c : f.children) {
        out += "<li>";
        PersonLink(out, c);
        out += "</li>\n";
    }
    // References without a person come after all the known children, so their place in the
    // numbered list need not be their place in the family.
    for (const std::string& r : f.missingChildRefs) {
        out += "<li>";
        Missing(out, r, "individu");
        out += "</li>\n";
    }
}

// The spouses and children are listed whether or not the family is shown; pictures, events, notes
// and citations depend on that flag.
void PageRenderer::FamilyPage(std::string& out, int index) const {
    const PublicFamily& family = tree_.families[index];
    const gedcom::Family& f = family.record;
    std::string title = SpousesText(f, false);
    Head(out, title);
    out += "<h1>";
    AppendEscaped(out, title);
    out += "</h1>\n<section>\n<h2>Époux</h2>\n<p>Mari : ";
    RelativeLink(out, f.husband, f.husbandRef, "inconnu");
    out += "<br>\nÉpouse : ";
    RelativeLink(out, f.wife, f.wifeRef, "inconnue");
    out += "</p>\n</section>\n";
    // A living spouse's union is theirs: neither its events nor its notes.
    bool open = family.shown;
    if (open) Pictures(out, f.media, family.pictures, title);
    if (open) EventTable(out, family.events, "Événements");
    // Unresolved references alone are enough to open the section, and with neither kind no empty
    // list is written.
    if (!f.children.empty() || !f.missingChildRefs.empty()) {
        out += "<section>\n<h2>Enfants</h2>\n<ol>\n";
        ChildItems(out, f);
        out += "</ol>\n</section>\n";
    }
    if (open) Notes(out, f.notes);
    if (open) CitationSection(out, f.citations);
    Foot(out);
}

}  // namespace pagegen
