// The front door, index.html: what a web server shows first at the site's
// root. It says what the home page TILBERON wrote says (read back from
// it), and leads to the search, the indexes and the site's other pages.
#include "pagegen/front_door.h"

#include <cctype>
#include <cstdlib>

#include "app/site_layout.h"
#include "gedcom/unicode.h"
#include "pagegen/html.h"
#include "pagegen/page_kinds.h"
#include "pagegen/pages.h"
#include "pagegen/search_script.h"
#include "screen/cp437.h"

namespace pagegen {

namespace {

// pos must not exceed text.size(), or the unsigned subtraction wraps round and the test passes
// wrongly. FindNoCase keeps to this through its loop condition.
bool StartsWithNoCase(std::string_view text, std::size_t pos, std::string_view what) {
    if (text.size() - pos < what.size()) return false;
    for (std::size_t i = 0; i < what.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[pos + i])) !=
            std::tolower(static_cast<unsigned char>(what[i])))
            return false;
    return true;
}

std::size_t FindNoCase(std::string_view text, std::string_view what, std::size_t from = 0) {
    // Adding on the left avoids a subtraction that would wrap when the text is shorter than what
    // is sought; a start past the end simply finds nothing.
    for (std::size_t i = from; i + what.size() <= text.size(); ++i)
        if (StartsWithNoCase(text, i, what)) return i;
    return std::string_view::npos;
}

// The character references the home page may hold.
std::uint32_t NamedReference(std::string_view name) {
    static const std::pair<const char*, std::uint32_t> kNames[] = {
        {"amp", '&'},     {"lt", '<'},      {"gt", '>'},      {"quot", '"'},    {"apos", '\''},   {"nbsp", 0xA0},
        {"agrave", 0xE0}, {"acirc", 0xE2},  {"auml", 0xE4},   {"ccedil", 0xE7}, {"egrave", 0xE8}, {"eacute", 0xE9},
        {"ecirc", 0xEA},  {"euml", 0xEB},   {"icirc", 0xEE},  {"iuml", 0xEF},   {"ocirc", 0xF4},  {"ouml", 0xF6},
        {"ugrave", 0xF9}, {"ucirc", 0xFB},  {"uuml", 0xFC},   {"yuml", 0xFF},   {"Agrave", 0xC0}, {"Acirc", 0xC2},
        {"Ccedil", 0xC7}, {"Egrave", 0xC8}, {"Eacute", 0xC9}, {"Ecirc", 0xCA},  {"Icirc", 0xCE},  {"Ocirc", 0xD4},
        {"Ugrave", 0xD9}, {"Ucirc", 0xDB},  {"oelig", 0x153}, {"OElig", 0x152}, {"aelig", 0xE6},  {"AElig", 0xC6},
        {"szlig", 0xDF},  {"copy", 0xA9},   {"laquo", 0xAB},  {"raquo", 0xBB},
    };
    // The comparison is case-sensitive because eacute and Eacute are different letters. 0 stands
    // for an unknown name.
    for (const auto& [n, cp] : kNames)
        if (name == n) return cp;
    return 0;
}

// The text of a piece of the home page: its tags dropped, its references
// read, its blanks run together, as UTF-8. Bytes that are not UTF-8 are
// read as TILBERON writes what is typed: in the screen's code page.
std::string PlainText(std::string_view html) {
    // The encoding is settled once for the whole piece: a single malformed byte makes every byte
    // from 0x80 up be read by the code page, where 0x82 is é.
    bool utf8 = gedcom::IsValidUtf8(html);
    std::string out;
    for (std::size_t i = 0; i < html.size();) {
        unsigned char c = static_cast<unsigned char>(html[i]);
        if (c == '<') {
            std::size_t end = html.find('>', i);
            // A tag that is never closed swallows the rest of the piece.
            i = end == std::string_view::npos ? html.size() : end + 1;
            continue;
        }
        std::uint32_t cp = c;
        if (c == '&') {
            std::size_t end = html.find(';', i);
            std::uint32_t ref = 0;
            // The semicolon must be within ten bytes of the ampersand, so a bare & in a sentence
            // does not pair with a distant one. The longest numeric form needed, &#x10FFFF;, has
            // it at nine.
            if (end != std::string_view::npos && end - i <= 10) {
                std::string_view name = html.substr(i + 1, end - i - 1);
                if (name.size() > 1 && name[0] == '#') {
                    bool hex = name[1] == 'x' || name[1] == 'X';
                    // Takes what follows "#" or "#x": both &#233; and &#xE9; give 0xE9.
                    std::string digits(name.substr(hex ? 2 : 1));
                    char* stop = nullptr;
                    unsigned long v = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
                    // The whole string must be a number, so 12z is refused. Zero, surrogates and
                    // values past U+10FFFF leave ref at 0 as well.
                    if (!digits.empty() && stop && *stop == '\0' && v > 0 && v < 0x110000 && (v < 0xD800 || v > 0xDFFF))
                        ref = static_cast<std::uint32_t>(v);
                } else {
                    ref = NamedReference(name);
                }
            }
            if (ref) {
                cp = ref;
                i = end + 1;
            } else {
                // An unread reference stays as typed: only the ampersand is consumed here, and the
                // characters after it follow as ordinary text.
                ++i;
            }
        } else if (c >= 0x80 && utf8) {
            // This moves i past the whole sequence, and it cannot give kBadSequence because the
            // piece was found valid above.
            cp = gedcom::NextCodePoint(html, i);
        } else {
            if (c >= 0x80) cp = static_cast<std::uint32_t>(video::Cp437ToUnicode(c));
            ++i;
        }
        // Line breaks, tabs and no-break spaces all become plain spaces, so the next test can run
        // them together: "Les&nbsp;", a line break and " familles " give "Les familles".
        if (cp < 0x20 || cp == 0x7F || cp == 0xA0) cp = ' ';
        if (cp == ' ' && (out.empty() || out.back() == ' ')) continue;
        gedcom::AppendUtf8(out, cp);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // The references are decoded by now, so the text may hold a real < or & and must be escaped
    // before it goes into a page again.
    return out;
}

}  // namespace

// Fields are filled by the first paragraph that fits and stay empty when none does; FrontDoor then
// leaves them out or uses a default title.
HomeDetails ReadHomeDetails(std::string_view page) {
    HomeDetails home;
    // What TILBERON wrote: everything before the generator's own block.
    std::size_t marker = page.find(app::kHomeMarker);
    // Without the cut, paragraphs and links of the generated block could be taken for the
    // webmaster's own.
    if (marker != std::string_view::npos) page = page.substr(0, marker);
    // Its paragraphs, in order: the title, "de" and the webmaster's name,
    // the link to write to them, the date of the update, the notice.
    for (std::size_t at = FindNoCase(page, "<p"); at != std::string_view::npos; at = FindNoCase(page, "<p", at + 2)) {
        if (at + 2 < page.size() && std::isalpha(static_cast<unsigned char>(page[at + 2]))) continue;  // <PRE>, <PARAM>
        std::size_t end = FindNoCase(page, "</p", at);
        // The piece begins at the "<p" itself, and PlainText drops that tag. Without a closing tag
        // it runs to the end of the page.
        std::string_view piece = page.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        std::string text = PlainText(piece);
        // A paragraph without text leaves the title empty, so the next one gets its turn. The
        // title is settled before the other two are looked for, and may therefore begin with "de "
        // itself.
        if (home.title.empty()) {
            home.title = text;
        } else if (home.webmaster.empty() && text.rfind("de ", 0) == 0) {
            home.webmaster = text.substr(3);
        } else if (home.updated.empty() && text.rfind("mise à jour le ", 0) == 0) {
            // The length is taken from the string because à is more than one byte in UTF-8. The
            // prefix matches whatever encoding the page had, since PlainText always returns UTF-8.
            home.updated = text.substr(std::string("mise à jour le ").size());
        }
    }
    std::size_t mailto = FindNoCase(page, "mailto:");
    if (mailto != std::string_view::npos) {
        // The address ends at a quote, a closing bracket or a blank, which also covers an unquoted
        // attribute; 7 is the length of "mailto:".
        std::size_t end = page.find_first_of("\"'> \r\n", mailto);
        home.email = PlainText(
            page.substr(mailto + 7, end == std::string_view::npos ? std::string_view::npos : end - mailto - 7));
    }
    return home;
}

// Writes the page from the details read back and from counts taken from the tree. The details are
// decoded text, so each goes through AppendEscaped.
void PageRenderer::FrontDoor(std::string& out, const HomeDetails& home) const {
    const std::string title = home.title.empty() ? std::string("Généalogie") : home.title;
    Head(out, title, "", false);
    out += "<h1>";
    AppendEscaped(out, title);
    out += "</h1>\n";
    // The paragraph is written if either is known, and the dot between them only if both are.
    if (!home.webmaster.empty() || !home.email.empty()) {
        out += "<p class=\"auteur\">";
        if (!home.webmaster.empty()) {
            out += "de ";
            AppendEscaped(out, home.webmaster);
        }
        if (!home.email.empty()) {
            if (!home.webmaster.empty()) out += " · ";
            // The address as typed, in a link of our own making: it can only write a message.
            out += "<a href=\"mailto:";
            AppendEscaped(out, home.email);
            out += "\">Écrivez-moi</a>";
        }
        out += "</p>\n";
    }
    if (!home.updated.empty()) {
        out += "<p class=\"mise-a-jour\">Mise à jour le ";
        AppendEscaped(out, home.updated);
        out += "</p>\n";
    }
    out += "<div class=\"accueil-recherche\">" + SearchForm("", names_, true) + "</div>\n";

    const std::size_t people = tree_.people.size(), families = tree_.families.size(), surnames = NamedSurnames();
    out += "<h2>En quelques chiffres</h2>\n<ul class=\"chiffres-cles\">\n";
    // French keeps the singular for 0 as well as for 1, hence n > 1.
    auto figure = [&](std::size_t n, const char* one, const char* many) {
        out += "<li><strong>" + FrenchNumber(n) + "</strong> " + (n > 1 ? many : one) + "</li>\n";
    };
    figure(people, "individu", "individus");
    figure(families, "famille", "familles");
    figure(surnames, "patronyme", "patronymes");
    auto [first, last] = ShownYears();
    if (first || last)
        out += "<li>de <strong>" + YearText(first) + "</strong> à <strong>" + YearText(last) + "</strong></li>\n";
    out += "</ul>\n";

    // The lists a visitor starts from, as the home page links them; then
    // the pages to look at.
    out += "<h2>Les index</h2>\n<ul class=\"portes\">\n";
    // The page kinds marked for the home page decide which indexes appear, in their own order.
    // Links carry no "../" because this page lies at the site's root.
    for (const PageKind& kind : PageKinds())
        if (kind.homeLink)
            out += "<li><a href=\"" + names_[kind.folder] + "/" + app::kIndexPage + "\">" + kind.nav + "</a></li>\n";
    out +=
        "</ul>\n<h2>À découvrir</h2>\n<ul class=\"portes\">\n"
        "<li><a href=\"" +
        names_[app::Folder::kStatistiques] + "/" + app::kIndexPage +
        "\">Statistiques</a> <span class=\"annees\">les naissances, les âges, les noms et les lieux en "
        "images</span></li>\n"
        "<li><a href=\"" +
        names_[app::Folder::kParente] + "/" + app::kIndexPage +
        "\">Lien de parenté</a> <span class=\"annees\">comment deux personnes sont parentes</span></li>\n";
    // The gallery is offered only when it has pictures to show.
    if (std::size_t n = GalleryPictureCount())
        out += "<li><a href=\"" + names_[app::Folder::kGalerie] + "/" + app::kIndexPage +
               "\">Galerie d'images</a> <span class=\"annees\">" + FrenchNumber(n) +
               (n > 1 ? " images de l'arbre, avec les pages où elles paraissent"
                      : " image de l'arbre, avec la page où elle paraît") +
               "</span></li>\n";
    out += "<li><a href=\"" + names_.home + "\">La page d'accueil d'origine</a></li>\n</ul>\n";
    Foot(out);
}

}  // namespace pagegen
