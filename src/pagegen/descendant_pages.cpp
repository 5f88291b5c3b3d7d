// A person's descendants over three generations, each union's children
// under the spouse: on the person's page, nested, no more than
// kDescendantsShown of them; and, for a person who has more, on pages of
// their own in the descendance folder, every one of them in order with its
// d'Aboville number (1.2.3: the third child of the second child), cut into
// parts like the other lists.
#include <algorithm>

#include "pagegen/html.h"
#include "pagegen/pages.h"

namespace pagegen {

namespace {

// The generations the descendants are followed over.
constexpr int kDescentGenerations = 3;

}  // namespace

void PageRenderer::DescentLines(std::vector<DescentLine>& lines, int person, int generation, std::size_t& room) const {
    for (int fi : tree_.people[person].record.spouseFamilies) {
        const gedcom::Family& f = tree_.families[fi].record;
        if (f.children.empty() || room == 0) continue;
        lines.push_back({fi, person, generation, true});
        for (int c : f.children) {
            if (room == 0) break;
            --room;
            lines.push_back({fi, c, generation, false});
            // The family of someone hidden is theirs: not shown.
            if (generation < kDescentGenerations && Published(c)) DescentLines(lines, c, generation + 1, room);
        }
    }
}

void PageRenderer::PrepareDescendants() {
    descendantPeople_.clear();
    descendantParts_.clear();
    descendantPages_.clear();
    // How many children each person's descendants list names over one, two
    // and three generations, counted upwards from the youngest generation
    // as DescentLines names them (a child counts once in each union that
    // names it; one hidden is named without going further), so that no
    // list is made.
    const std::size_t n = tree_.people.size();
    std::vector<std::size_t> below(n, 0), counted(n);
    for (int generation = kDescentGenerations; generation >= 1; --generation) {
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t count = 0;
            for (int fi : tree_.people[i].record.spouseFamilies)
                for (int c : tree_.families[fi].record.children)
                    count += 1 + (generation < kDescentGenerations && Published(c) ? below[c] : 0);
            counted[i] = count;
        }
        below.swap(counted);
    }
    for (std::size_t i = 0; i < n; ++i) {
        int person = static_cast<int>(i);
        // Only those whose page cannot name them all.
        if (!Published(person) || below[i] <= kDescendantsShown) continue;
        descendantPeople_.push_back(person);
        descendantParts_.push_back(SplitByCount(below[i], kEntriesPerPage, tree_.people[i].file));
        for (std::size_t k = 0; k < descendantParts_.back().size(); ++k)
            descendantPages_.emplace_back(descendantPeople_.size() - 1, k);
    }
}

std::size_t PageRenderer::DescendantsOf(int person) const {
    auto it = std::lower_bound(descendantPeople_.begin(), descendantPeople_.end(), person);
    return it != descendantPeople_.end() && *it == person ? static_cast<std::size_t>(it - descendantPeople_.begin())
                                                          : static_cast<std::size_t>(-1);
}

void PageRenderer::DescendantList(std::string& out, int person) const {
    std::vector<DescentLine> lines;
    std::size_t room = kDescendantsShown;
    DescentLines(lines, person, 1, room);
    if (lines.empty()) return;
    out += "<section>\n<h2>Descendance</h2>\n<div class=\"descendance\">\n";
    // Each generation's unions in a list, each union's children in a list
    // inside it, each child's own unions inside the child.
    std::size_t at = 0;
    auto unions = [&](auto& self, int generation) -> void {
        out += "<ul>\n";
        while (at < lines.size() && lines[at].isUnion && lines[at].generation == generation) {
            const DescentLine& u = lines[at++];
            const gedcom::Family& f = tree_.families[u.family].record;
            bool husband = f.husband == u.person;
            out += "<li>avec ";
            RelativeLink(out, husband ? f.wife : f.husband, husband ? f.wifeRef : f.husbandRef, "conjoint inconnu");
            out += "\n<ul>\n";
            while (at < lines.size() && !lines[at].isUnion && lines[at].generation == generation) {
                out += "<li>";
                PersonLink(out, lines[at++].person);
                if (at < lines.size() && lines[at].isUnion && lines[at].generation == generation + 1) {
                    out += "\n";
                    self(self, generation + 1);
                }
                out += "</li>\n";
            }
            out += "</ul>\n</li>\n";
        }
        out += "</ul>\n";
    };
    unions(unions, 1);
    out += "</div>\n";
    std::size_t own = DescendantsOf(person);
    if (own != static_cast<std::size_t>(-1)) {
        const std::vector<ListPart>& parts = descendantParts_[own];
        out += "<p>Les " + std::to_string(kDescendantsShown) + " premiers des " + std::to_string(parts.back().end) +
               " descendants sont nommés ici : <a href=\"../" + names_[app::Folder::kDescendance] + "/" +
               parts[0].file + "\">toute la descendance</a>.</p>\n";
    }
    out += "</section>\n";
}

const std::string& PageRenderer::DescendantPageFile(std::size_t page) const {
    auto [owner, part] = descendantPages_[page];
    return descendantParts_[owner][part].file;
}

void PageRenderer::DescendantPage(std::string& out, std::size_t page) const {
    auto [owner, partIndex] = descendantPages_[page];
    const int person = descendantPeople_[owner];
    const std::vector<ListPart>& parts = descendantParts_[owner];
    const ListPart& part = parts[partIndex];
    std::vector<DescentLine> lines;
    std::size_t room = static_cast<std::size_t>(-1);
    DescentLines(lines, person, 1, room);

    const std::string name = DisplayName(tree_.people[person].record);
    std::string title = "Descendance de " + name;
    if (part.number) title += " (" + std::to_string(part.number) + ")";
    Head(out, title);
    out += "<h1>";
    AppendEscaped(out, title);
    out += "</h1>\n<p>" + std::to_string(parts.back().end) +
           " descendants sur trois générations (1.2.3 : le troisième enfant du deuxième enfant). Page de ";
    PersonLink(out, person, false);
    out += ".</p>\n";
    PartLinks(out, parts, partIndex, nullptr);

    // Each line's d'Aboville number, from the parent's: the children of
    // all of a person's unions counted together.
    std::vector<std::string> numbers(lines.size());
    std::vector<int> childrenSoFar(kDescentGenerations + 1, 0);
    std::vector<std::string> parentNumber(kDescentGenerations + 1, "1");
    std::vector<int> parentOf(kDescentGenerations + 1, gedcom::kNone);
    std::size_t descendant = 0, first = lines.size(), last = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const DescentLine& l = lines[i];
        if (l.isUnion) {
            if (parentOf[l.generation] != l.person) {
                parentOf[l.generation] = l.person;
                childrenSoFar[l.generation] = 0;
            }
            numbers[i] = parentNumber[l.generation];
            continue;
        }
        numbers[i] = parentNumber[l.generation] + "." + std::to_string(++childrenSoFar[l.generation]);
        if (l.generation < kDescentGenerations) {
            parentNumber[l.generation + 1] = numbers[i];
            parentOf[l.generation + 1] = gedcom::kNone;
        }
        if (descendant == part.begin) first = i;
        if (descendant == part.end) last = std::min(last, i);
        ++descendant;
    }
    // Each union's line stands before its first child, in that child's
    // part; a part that begins among the children says whose they are again.
    if (first > 0 && lines[first - 1].isUnion) --first;
    if (last < lines.size() && lines[last - 1].isUnion) --last;
    auto unionLine = [&](std::size_t i, bool again) {
        const DescentLine& u = lines[i];
        const gedcom::Family& f = tree_.families[u.family].record;
        bool husband = f.husband == u.person;
        out += "<li class=\"avec g" + std::to_string(u.generation) + "\">";
        // Whose union it is, unless it stands right under that person.
        bool underOwner = i > 0 && !lines[i - 1].isUnion && lines[i - 1].person == u.person;
        if (u.generation > 1 && (again || !underOwner)) {
            out += "<span class=\"numero\">" + numbers[i] + "</span> ";
            PersonLink(out, u.person, false);
            out += " ";
        }
        out += "avec ";
        RelativeLink(out, husband ? f.wife : f.husband, husband ? f.wifeRef : f.husbandRef, "conjoint inconnu");
        if (again) out += " (suite)";
        out += "</li>\n";
    };
    out += "<ul class=\"descendants\">\n";
    if (!lines[first].isUnion) {
        std::size_t u = first;
        while (!lines[u].isUnion || lines[u].generation != lines[first].generation) --u;
        unionLine(u, true);
    }
    for (std::size_t i = first; i < last; ++i) {
        if (lines[i].isUnion) {
            unionLine(i, false);
            continue;
        }
        out += "<li class=\"g" + std::to_string(lines[i].generation) + "\"><span class=\"numero\">" + numbers[i] +
               "</span> ";
        PersonLink(out, lines[i].person);
        out += "</li>\n";
    }
    out += "</ul>\n";
    PartLinks(out, parts, partIndex, nullptr, true);
    Foot(out);
}

}  // namespace pagegen
