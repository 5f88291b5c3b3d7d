/*
 * Cuts an ordered list into pages and writes the links between them. The parts hold index ranges
 * and file names, not entries, so they are valid only while the caller keeps its list in the same
 * order. Cutting by initial starts a page at each new letter, cutting by count looks at the length
 * alone, and the titles and links read either result, with number 0 standing for an uncut group.
 */
#include "pagegen/list_split.h"

#include "gedcom/unicode.h"
#include "pagegen/html.h"

namespace pagegen {

std::string ListInitial(const std::string& key) {
    if (key.empty()) return "#";
    std::size_t pos = 0;
    std::uint32_t cp = gedcom::NextCodePoint(key, pos);
    if (cp >= '0' && cp <= '9') return "#";
    // NextCodePoint has moved pos past the first character, so a letter of several bytes is kept
    // whole.
    return key.substr(0, pos);
}

namespace {

std::string InitialStem(const std::string& initial) {
    if (initial == "#") return "autres";
    return SafeStem(initial);
}

}  // namespace

// Equal initials must stand together, since each run is cut on its own. perPage must not be zero,
// as it is a divisor.
std::vector<ListPart> SplitByInitial(const std::vector<std::string>& initials, std::size_t perPage, FileNamer& namer) {
    std::vector<ListPart> parts;
    std::size_t i = 0;
    while (i < initials.size()) {
        std::size_t j = i;
        while (j < initials.size() && initials[j] == initials[i]) ++j;
        // The letter's entries in parts as even as the page allows.
        std::size_t count = j - i, pieces = (count + perPage - 1) / perPage;
        std::string stem = InitialStem(initials[i]);
        for (std::size_t k = 0; k < pieces; ++k) {
            ListPart p;
            p.initial = initials[i];
            p.number = pieces > 1 ? static_cast<int>(k + 1) : 0;
            // Multiplying before dividing spreads the remainder: 700 entries at 300 a page give 3
            // pieces, [0, 233), [233, 466) and [466, 700).
            p.begin = i + count * k / pieces;
            p.end = i + count * (k + 1) / pieces;
            p.file = namer.Claim(k ? stem + "-" + std::to_string(k + 1) : stem) + ".htm";
            parts.push_back(std::move(p));
        }
        i = j;
    }
    return parts;
}

std::vector<ListPart> SplitByCount(std::size_t count, std::size_t perPage, const std::string& first) {
    std::vector<ListPart> parts;
    // An empty list still gets one part, so its page exists.
    std::size_t pieces = count ? (count + perPage - 1) / perPage : 1;
    std::string stem = first.substr(0, first.rfind('.'));
    for (std::size_t k = 0; k < pieces; ++k) {
        ListPart p;
        p.number = pieces > 1 ? static_cast<int>(k + 1) : 0;
        p.begin = count * k / pieces;
        p.end = count * (k + 1) / pieces;
        // From "X.htm" the second part becomes "X__p2.htm".
        p.file = k ? stem + "__p" + std::to_string(k + 1) + ".htm" : first;
        parts.push_back(std::move(p));
    }
    return parts;
}

std::string PartTitle(const ListPart& part) {
    std::string t;
    AppendEscaped(t, part.initial);
    if (part.number) {
        if (!t.empty()) t += " ";
        t += "(" + std::to_string(part.number) + ")";
    }
    return t;
}

void PartLinks(std::string& out, const std::vector<ListPart>& parts, std::size_t current, const char* indexFile,
               bool bottom) {
    if (parts.size() < 2) return;
    out += bottom ? "<nav class=\"pages\" aria-label=\"Pages de la liste, en bas\">"
                  : "<nav class=\"pages\" aria-label=\"Pages de la liste\">";
    if (indexFile) out += "<a href=\"" + std::string(indexFile) + "\">Sommaire</a> ";
    // On the index page current equals parts.size(), so neither neighbour link is written and no
    // part is shown as current.
    if (current < parts.size() && current > 0)
        out += "<a href=\"" + parts[current - 1].file + "\" rel=\"prev\">« Précédente</a> ";
    if (current + 1 < parts.size()) out += "<a href=\"" + parts[current + 1].file + "\" rel=\"next\">Suivante »</a> ";
    out += "<span class=\"lettres\">";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string label;
        AppendEscaped(label, parts[i].initial);
        if (parts[i].number) label += (label.empty() ? "" : " ") + std::to_string(parts[i].number);
        if (i == current) out += "<strong>" + label + "</strong> ";
        else out += "<a href=\"" + parts[i].file + "\">" + label + "</a> ";
    }
    out += "</span></nav>\n";
}

}  // namespace pagegen
