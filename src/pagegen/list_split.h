// Long lists cut into pages of a few hundred entries: by initial letter,
// a letter with more entries than a page holds cut again into numbered
// parts. The entries of a page stand in columns read left to right.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pagegen/public/file_names.h"

namespace pagegen {

// The most entries a list page holds.
inline constexpr std::size_t kEntriesPerPage = 300;

// The letter heading of an order key: its first letter, "#" for a digit
// or an empty key.
std::string ListInitial(const std::string& key);

// One page of a cut list: the entries [begin, end) of the whole list.
struct ListPart {
    std::string initial;  // "" when the list is cut by number only
    int number = 0;       // 1, 2 ... within its initial; 0 when it is the only part
    std::size_t begin = 0, end = 0;
    std::string file;  // "A.htm", "A-2.htm"
};

// Cuts a list, given in order by the initials of its entries, into pages
// named after their initial (and number), each name claimed from namer.
std::vector<ListPart> SplitByInitial(const std::vector<std::string>& initials, std::size_t perPage, FileNamer& namer);
// Cuts a list into numbered parts only; the first one is named first, the
// others first's stem with "__p2", "__p3" ...
std::vector<ListPart> SplitByCount(std::size_t count, std::size_t perPage, const std::string& first);

// "A", "A (2)".
std::string PartTitle(const ListPart& part);

// The links between the pages of a cut list: the index page, the previous
// and next page, every page by its title; current is not a link (pass
// parts.size() on the index page itself). The links below the list (bottom)
// are labelled apart from those above it.
void PartLinks(std::string& out, const std::vector<ListPart>& parts, std::size_t current, const char* indexFile,
               bool bottom = false);

// The index page's table of the parts: each linked with its first and last
// entry. first(i) and last(i) give the escaped HTML of entry i.
template <typename Label>
void PartTable(std::string& out, const std::vector<ListPart>& parts, Label label) {
    out += "<ul class=\"parties\">\n";
    for (const ListPart& p : parts) {
        out += "<li><a href=\"" + p.file + "\">";
        out += PartTitle(p);
        out += "</a> : ";
        out += label(p.begin);
        if (p.end - p.begin > 1) {
            out += " – ";
            out += label(p.end - 1);
        }
        out += " (" + std::to_string(p.end - p.begin) + ")</li>\n";
    }
    out += "</ul>\n";
}

}  // namespace pagegen
