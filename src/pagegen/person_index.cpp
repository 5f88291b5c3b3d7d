// The index of every person that may be shown, cut into pages when it is
// long, and the search index: the same people, filed by the first letter
// of each word of their name, one small script per letter.
#include <algorithm>
#include <map>

#include "gedcom/unicode.h"
#include "pagegen/html.h"
#include "pagegen/pages.h"
#include "pagegen/public_text.h"

namespace pagegen {

namespace {

// A text as a JavaScript string literal.
void AppendJsString(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == '<' || c == '>') {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    out += '"';
}

bool WordByte(unsigned char c) { return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// The search files of a name: one letter (a to z, "0" for the rest) for
// each word, as the search script works it out from what is typed.
std::string SearchLetters(std::string_view name) {
    std::string letters;
    std::size_t i = 0;
    while (i < name.size()) {
        while (i < name.size() && !WordByte(static_cast<unsigned char>(name[i]))) ++i;
        std::size_t start = i;
        while (i < name.size() && WordByte(static_cast<unsigned char>(name[i]))) ++i;
        if (i == start) break;
        // The word's first character only, as the script folds it.
        std::size_t pos = start;
        gedcom::NextCodePoint(name, pos);
        std::string key = gedcom::OrderKey(name.substr(start, pos - start));
        char letter = !key.empty() && key[0] >= 'A' && key[0] <= 'Z' ? static_cast<char>(key[0] - 'A' + 'a') : '0';
        if (letters.find(letter) == std::string::npos) letters += letter;
    }
    return letters;
}

void PageRenderer::PrepareIndexes() {
    MakeSourcesPublic();
    PrepareSources();
    PreparePlaces();
    PrepareLists();
    indexOrder_.clear();
    for (std::size_t i = 0; i < tree_.people.size(); ++i)
        if (Published(static_cast<int>(i))) indexOrder_.push_back(static_cast<int>(i));
    std::sort(indexOrder_.begin(), indexOrder_.end(), [&](int a, int b) {
        const PersonInfo &x = info_[a], &y = info_[b];
        if (x.key != y.key || x.upper != y.upper || x.listName != y.listName)
            return LessByKeys(x.key, x.upper, x.listName, y.key, y.upper, y.listName);
        if (x.sortYear != y.sortYear) return x.sortYear < y.sortYear;
        return a < b;
    });
    indexParts_.clear();
    if (indexOrder_.size() <= kEntriesPerPage) return;
    std::vector<std::string> initials;
    initials.reserve(indexOrder_.size());
    for (int p : indexOrder_) initials.push_back(ListInitial(info_[p].key));
    FileNamer namer({"INDEX"});
    indexParts_ = SplitByInitial(initials, kEntriesPerPage, namer);
}

std::string PageRenderer::PersonIndexFile(std::size_t page) const {
    return page == 0 ? std::string("index.htm") : indexParts_[page - 1].file;
}

void PageRenderer::PersonIndex(std::string& out, std::size_t page) const {
    auto entries = [&](std::size_t begin, std::size_t end) {
        out += "<ul class=\"colonnes\">\n";
        for (std::size_t i = begin; i < end; ++i) {
            // By the name as the list files it: "DUPONT Jean".
            const PersonInfo& in = info_[indexOrder_[i]];
            out += "<li><a href=\"../" + names_.indiv + "/" + tree_.people[indexOrder_[i]].file + "\">";
            AppendEscaped(out, in.listName);
            out += "</a>";
            if (!in.years.empty()) out += " <span class=\"annees\">(" + in.years + ")</span>";
            out += "</li>\n";
        }
        out += "</ul>\n";
    };
    if (page > 0) {
        const ListPart& part = indexParts_[page - 1];
        std::string title = "Index des individus : " + PartTitle(part);
        Head(out, title);
        out += "<h1>" + title + "</h1>\n";
        PartLinks(out, indexParts_, page - 1, "index.htm");
        entries(part.begin, part.end);
        PartLinks(out, indexParts_, page - 1, "index.htm");
        Foot(out);
        return;
    }
    Head(out, "Index des individus");
    out += "<h1>Index des individus</h1>\n<p>";
    std::size_t shown = indexOrder_.size(), hidden = tree_.people.size() - shown;
    out += std::to_string(shown) + (shown > 1 ? " individus." : " individu.");
    if (hidden)
        out += " " + std::to_string(hidden) +
               (hidden > 1 ? " personnes vivantes ne sont pas listées." : " personne vivante n'est pas listée.");
    out += "</p>\n";
    if (!indexParts_.empty()) {
        PartTable(out, indexParts_, [&](std::size_t i) {
            std::string s;
            AppendEscaped(s, info_[indexOrder_[i]].listName);
            return s;
        });
        Foot(out);
        return;
    }
    // Short enough for one page: under letter headings.
    std::vector<std::pair<std::string, std::size_t>> letters;  // initial, first entry
    for (std::size_t i = 0; i < indexOrder_.size(); ++i) {
        std::string initial = ListInitial(info_[indexOrder_[i]].key);
        if (letters.empty() || letters.back().first != initial) letters.emplace_back(initial, i);
    }
    if (!letters.empty()) {
        out += "<p class=\"lettres\">";
        for (std::size_t l = 0; l < letters.size(); ++l) {
            out += "<a href=\"#lettre-" + std::to_string(l + 1) + "\">";
            AppendEscaped(out, letters[l].first);
            out += "</a> ";
        }
        out += "</p>\n";
    }
    for (std::size_t l = 0; l < letters.size(); ++l) {
        out += "<h2 id=\"lettre-" + std::to_string(l + 1) + "\">";
        AppendEscaped(out, letters[l].first);
        out += "</h2>\n";
        entries(letters[l].second, l + 1 < letters.size() ? letters[l + 1].second : indexOrder_.size());
    }
    Foot(out);
}

std::vector<std::pair<std::string, std::string>> PageRenderer::SearchIndex() const {
    std::map<char, std::string> files;
    for (int p : indexOrder_) {
        const gedcom::Person& person = tree_.people[p];
        std::string entry = "[";
        AppendJsString(entry, info_[p].listName);
        entry += ',';
        AppendJsString(entry, info_[p].years);
        entry += ',';
        // Every page's name ends with ".htm"; the script adds it again.
        AppendJsString(entry, std::string_view(person.file).substr(0, person.file.size() - 4));
        entry += "],\n";
        for (char letter : SearchLetters(info_[p].listName)) files[letter] += entry;
    }
    std::vector<std::pair<std::string, std::string>> out;
    // Every letter has its file, so that the script never asks for one
    // that is not there.
    for (char letter : std::string("0abcdefghijklmnopqrstuvwxyz")) {
        std::string content = "rechercheDonnees(\"";
        content += letter;
        content += "\",";
        AppendJsString(content, names_.indiv + "/");
        content += ",[\n";
        auto it = files.find(letter);
        if (it != files.end()) {
            it->second.resize(it->second.size() - 2);  // the last ",\n"
            content += it->second;
            content += '\n';
        }
        content += "]);\n";
        out.emplace_back(std::string(1, letter) + ".js", std::move(content));
    }
    return out;
}

bool PageRenderer::Published(int person) const { return !living_[person]; }

bool PageRenderer::FamilyPublished(const gedcom::Family& f) const { return !Private(f); }

void PageRenderer::MakeSourcesPublic() {
    auto cited = [](std::vector<gedcom::Citation>& citations) {
        for (gedcom::Citation& c : citations) {
            c.page = PublicText(c.page);
            c.text = PublicText(c.text);
        }
    };
    for (gedcom::Source& s : tree_.sources)
        for (std::string* t : {&s.title, &s.author, &s.publication, &s.abbreviation, &s.text, &s.repository}) *t = PublicText(*t);
    for (gedcom::Person& p : tree_.people) {
        for (gedcom::Media& m : p.media) m.title = PublicText(m.title);
        cited(p.citations);
        for (gedcom::Event& e : p.events) cited(e.citations);
        for (gedcom::Event& e : p.occupations) cited(e.citations);
    }
    for (gedcom::Family& f : tree_.families) {
        cited(f.citations);
        for (gedcom::Event& e : f.events) cited(e.citations);
    }
}

}  // namespace pagegen
