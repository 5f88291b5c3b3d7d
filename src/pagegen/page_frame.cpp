// The frame of every page: head, navigation bar, footer, and the links to
// persons and families.
#include "pagegen/pages.h"

#include "gedcom/unicode.h"
#include "pagegen/html.h"
#include "pagegen/page_kinds.h"
#include "pagegen/public/living.h"
#include "pagegen/search_script.h"

namespace pagegen {

namespace {

// The rule on the dates, as the footer states it.
std::string PrivacyNote() {
    return "Pour le respect des lois, les dates après " + std::to_string(kLastShownYear) +
           " sont volontairement supprimées.";
}

// The rule on the living, as the footer states it.
std::string LivingNote() {
    return "Les personnes vivantes ne sont pas publiées : toute personne dont ni le décès ni l'inhumation ne sont "
           "connus est tenue pour vivante, sauf si sa naissance, connue ou déduite de celle de ses proches, remonte à "
           "plus de " +
           std::to_string(kLivingYears) + " ans.";
}

}  // namespace

void PageRenderer::Head(std::string& out, const std::string& title, const std::string& base, bool search) const {
    out +=
        "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    // The title is escaped because names can hold markup characters; the base and the file names
    // go in as they are.
    AppendEscaped(out, title);
    out += "</title>\n<link rel=\"stylesheet\" href=\"" + base + names_.styleSheet + "\">\n</head>\n<body>\n";
    out += "<nav><a href=\"" + base + names_.frontDoor + "\">Accueil</a>";
    // Each kind's index, in the order of the list.
    for (const PageKind& kind : PageKinds()) {
        // A kind whose nav is null stays out of the bar, as the statistics do; the others link to
        // the index page of their folder.
        if (!kind.nav) continue;
        out += " · <a href=\"" + base + names_[kind.folder] + "/" + app::kIndexPage + "\">";
        out += kind.nav;
        out += "</a>";
    }
    // Body and main are left open for Foot to close, so a page is Head, its content, then Foot,
    // all appended to one string.
    out += "\n" + (search ? SearchForm(base, names_, true) : std::string()) + "</nav>\n<main>\n";
}

void PageRenderer::Foot(std::string& out) const {
    out += "</main>\n<footer><p>";
    out += PrivacyNote();
    out += "</p>\n<p>";
    out += LivingNote();
    out += "</p></footer>\n</body>\n</html>\n";
}

void PageRenderer::PersonLink(std::string& out, int person, bool withYears) const {
    const PublicPerson& p = tree_.people[person];
    // A living person gets the fixed text alone, with no link, name or years, so this test must
    // stay ahead of anything written from the record. The index must be a real one: RelativeLink
    // deals with kNone before it comes here.
    if (p.living) {
        out += "<span class=\"vivant\">";
        out += kLivingPerson;
        out += "</span>";
        return;
    }
    out += "<a href=\"../" + names_[app::Folder::kIndiv] + "/";
    out += p.file;  // made of letters, digits, "-" and "_" only
    out += "\">";
    AppendEscaped(out, DisplayName(p.record));
    out += "</a>";
    if (withYears && !info_[person].years.empty()) {
        out += " <span class=\"annees\">(";
        out += info_[person].years;
        out += ")</span>";
    }
}

// The anchor is left open: the caller writes its text, then the closing tag. The path starts from
// a page one folder below the root, as in PersonLink.
void PageRenderer::FamilyLink(std::string& out, int family) const {
    out += "<a href=\"../" + names_[app::Folder::kFamilles] + "/";
    out += tree_.families[family].file;
    out += "\">";
}

// The order of the cases matters: a person of the tree is linked, a pointer that led to nobody is
// shown as missing, and with neither the caller's text goes out unescaped.
void PageRenderer::RelativeLink(std::string& out, int person, const std::string& pointer, const char* unknown) const {
    if (person != gedcom::kNone) PersonLink(out, person);
    else if (!pointer.empty()) Missing(out, pointer, "individu");
    else out += unknown;
}

// Gives plain text, so a caller that puts it in a page has to escape it. With no husband and a
// wife shown as X, it gives "époux inconnu et X".
std::string PageRenderer::SpousesText(const gedcom::Family& f, bool listOrder) const {
    auto name = [&](int person, const char* unknown) -> std::string {
        if (person == gedcom::kNone) return unknown;
        if (listOrder) return info_[person].listName;
        return tree_.people[person].living ? std::string(kLivingPerson) : DisplayName(tree_.people[person].record);
    };
    return name(f.husband, "époux inconnu") + " et " + name(f.wife, "épouse inconnue");
}

// Only the pointer is escaped, as it comes from the data. For I12 and individu the span reads
// "individu @I12@ (absent du fichier)".
void PageRenderer::Missing(std::string& out, std::string_view pointer, const char* what) const {
    out += "<span class=\"absent\">";
    out += what;
    out += " @";
    AppendEscaped(out, pointer);
    out += "@ (absent du fichier)</span>";
}

}  // namespace pagegen
