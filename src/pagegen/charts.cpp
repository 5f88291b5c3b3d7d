// The charts of a person's page: four generations of ancestors, one column
// per generation (stacked on a narrow screen), and three generations of
// descendants as nested lists.
#include "gedcom/unicode.h"
#include "pagegen/html.h"
#include "pagegen/pages.h"

namespace pagegen {

namespace {

const char* const kGenerations[] = {"", "Parents", "Grands-parents", "Arrière-grands-parents"};

}  // namespace

void PageRenderer::PedigreeCell(std::string& out, int person, bool self) const {
    out += "<div class=\"case\">";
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
            anyone = anyone || next[next.size() - 2] != gedcom::kNone || next.back() != gedcom::kNone;
        }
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

void PageRenderer::Descendants(std::string& out, int person, int depth) const {
    out += "<ul>\n";
    for (int fi : tree_.people[person].record.spouseFamilies) {
        const gedcom::Family& f = tree_.families[fi].record;
        for (int c : f.children) {
            out += "<li>";
            PersonLink(out, c);
            // The family of someone hidden is theirs: not shown.
            if (depth > 1 && Published(c)) {
                bool any = false;
                for (int cf : tree_.people[c].record.spouseFamilies) any = any || !tree_.families[cf].record.children.empty();
                if (any) {
                    out += "\n";
                    Descendants(out, c, depth - 1);
                }
            }
            out += "</li>\n";
        }
    }
    out += "</ul>\n";
}

void PageRenderer::DescendantList(std::string& out, int person) const {
    bool any = false;
    for (int fi : tree_.people[person].record.spouseFamilies) any = any || !tree_.families[fi].record.children.empty();
    if (!any) return;
    out += "<section>\n<h2>Descendance</h2>\n<div class=\"descendance\">\n";
    Descendants(out, person, 3);
    out += "</div>\n</section>\n";
}

void PageRenderer::Pictures(std::string& out, const PublicPerson& person) const {
    bool open = false;
    for (std::size_t k = 0; k < person.pictures.size(); ++k) {
        const PublicPicture& m = person.pictures[k];
        const std::string& title = person.record.media[k].title;
        if (m.file.empty()) continue;  // never a broken image
        if (!open) out += "<section>\n<h2>Images</h2>\n";
        open = true;
        const std::string picture = "../" + names_[app::Folder::kImages] + "/" + m.file;
        out += "<figure class=\"image\">";
        // A thumbnail leads to the picture itself.
        if (!m.thumbnail.empty())
            out += "<a href=\"" + picture + "\"><img src=\"../" + names_[app::Folder::kImages] + "/" + m.thumbnail + "\" width=\"" +
                   std::to_string(m.thumbnailWidth) + "\" height=\"" + std::to_string(m.thumbnailHeight) + "\" alt=\"";
        else
            out += "<img src=\"" + picture + "\" alt=\"";
        AppendEscaped(out, title.empty() ? DisplayName(person.record) : title);
        out += "\" loading=\"lazy\">";
        if (!m.thumbnail.empty()) out += "</a>";
        if (!title.empty()) {
            out += "<figcaption>";
            AppendEscaped(out, title);
            out += "</figcaption>";
        }
        out += "</figure>\n";
    }
    if (open) out += "</section>\n";
}

}  // namespace pagegen
