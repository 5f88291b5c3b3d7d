// The charts of a person's page: four generations of ancestors, one column
// per generation (stacked on a narrow screen); the brothers and sisters.
// The descendants are descendant_pages.cpp's.
#include <algorithm>

#include "gedcom/unicode.h"
#include "pagegen/html.h"
#include "pagegen/pages.h"

namespace pagegen {

namespace {

// Indexed by generation, so it needs an entry for each of the kDepth generations of PedigreeChart.
// The first is empty because the person's own column has no heading.
const char* const kGenerations[] = {"", "Parents", "Grands-parents", "Arrière-grands-parents"};

}  // namespace

// Writes one box of the chart: a question mark for nobody, a link without years for someone not
// published, and otherwise the name with the years. The person whose page it is appears in bold
// rather than as a link.
void PageRenderer::PedigreeCell(std::string& out, int person, bool self) const {
    out += "<div class=\"case\">";
    // This test comes first because kNone is no index into people or info_.
    if (person == gedcom::kNone) {
        out += "<span class=\"inconnu\">?</span>";
    } else if (!Published(person)) {
        PersonLink(out, person, false);
    } else {
        if (self) {
            out += "<strong>";
            AppendEscaped(out, DisplayName(tree_.people[person].record));
            out += "</strong>";
        } else {
            PersonLink(out, person, false);
        }
        if (!info_[person].years.empty()) out += "<br><span class=\"annees\">" + info_[person].years + "</span>";
    }
    out += "</div>\n";
}

void PageRenderer::PedigreeChart(std::string& out, int person) const {
    constexpr int kDepth = 4;
    // The generations up to the last of which someone is known: a chart of
    // question marks tells nothing, and none at all without parents.
    std::vector<std::vector<int>> generations{{person}};
    while (generations.size() < kDepth) {
        std::vector<int> next;
        bool anyone = false;
        for (int p : generations.back()) {
            // The ancestors of someone hidden are theirs: not shown.
            bool known = p != gedcom::kNone && Published(p);
            next.push_back(known ? Father(p) : gedcom::kNone);
            next.push_back(known ? Mother(p) : gedcom::kNone);
            // A hidden parent still counts as someone and keeps the column; it is that parent's
            // own parents that become kNone in the next round.
            anyone = anyone || next[next.size() - 2] != gedcom::kNone || next.back() != gedcom::kNone;
        }
        // Leaving before the push drops the empty generation. With only a published father and his
        // father known, the columns are 1, 2 and 4 boxes, and the 8 great-grandparents are left
        // out.
        if (!anyone) break;
        generations.push_back(std::move(next));
    }
    if (generations.size() == 1) return;
    out += "<section>\n<h2>Ascendance</h2>\n<div class=\"ascendance\">\n";
    for (std::size_t g = 0; g < generations.size(); ++g) {
        out += "<div class=\"generation g" + std::to_string(g) + "\">\n";
        if (g) out += "<h3>" + std::string(kGenerations[g]) + "</h3>\n";
        out += "<div class=\"cases\">\n";
        for (int p : generations[g]) PedigreeCell(out, p, g == 0);
        out += "</div>\n</div>\n";
    }
    out += "</div>\n</section>\n";
}

// Full siblings are the other children of the families the person is a child in; half-siblings
// come from the other unions of those families' spouses.
void PageRenderer::Siblings(std::string& out, int person) const {
    const gedcom::Person& p = tree_.people[person].record;
    std::vector<int> full;
    std::vector<std::pair<int, bool>> half;  // the half-sibling, shared by the father
    // Keeps the person out and names each sibling once. The full list is completed before the half
    // list is begun, so a child found both ways stays a full sibling.
    auto seen = [&](int c) {
        if (c == person || std::find(full.begin(), full.end(), c) != full.end()) return true;
        for (const auto& h : half)
            if (h.first == c) return true;
        return false;
    };
    for (int fi : p.parentFamilies)
        for (int c : tree_.families[fi].record.children)
            if (!seen(c)) full.push_back(c);
    for (int fi : p.parentFamilies) {
        const gedcom::Family& f = tree_.families[fi].record;
        for (int parent : {f.husband, f.wife}) {
            if (parent == gedcom::kNone) continue;
            for (int other : tree_.people[parent].record.spouseFamilies) {
                // The person's own parent families were already read above, and all their children
                // are full siblings.
                if (std::find(p.parentFamilies.begin(), p.parentFamilies.end(), other) != p.parentFamilies.end())
                    continue;
                for (int c : tree_.families[other].record.children)
                    if (!seen(c)) half.emplace_back(c, parent == f.husband);
            }
        }
    }
    if (full.empty() && half.empty()) return;
    out += "<section>\n<h2>Frères et sœurs</h2>\n";
    if (!full.empty()) {
        out += "<ul>\n";
        for (int c : full) {
            out += "<li>";
            PersonLink(out, c);
            out += "</li>\n";
        }
        out += "</ul>\n";
    }
    if (!half.empty()) {
        out += "<h3>Demi-frères et demi-sœurs</h3>\n<ul>\n";
        for (const auto& [c, byFather] : half) {
            out += "<li>";
            PersonLink(out, c);
            out += byFather ? " (même père)" : " (même mère)";
            out += "</li>\n";
        }
        out += "</ul>\n";
    }
    out += "</section>\n";
}

}  // namespace pagegen
