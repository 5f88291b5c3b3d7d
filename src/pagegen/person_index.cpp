// The index of every person that may be shown, cut into pages when it is
// long, and the search index: the same people, filed by the first two
// letters of each word of their name, one small script for each pair.
#include <algorithm>
#include <map>

#include "gedcom/unicode.h"
#include "pagegen/html.h"
#include "pagegen/pages.h"

namespace pagegen {

namespace {

bool WordByte(unsigned char c) {
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

namespace {

// A folded character of a search key: a to z and 0 to 9, "0" for the rest.
char KeyChar(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    if (c >= '0' && c <= '9') return c;
    return '0';
}

// The search files of a name: the first two letters of each of its words
// of two letters or more, folded as the search script folds what is typed
// (accents dropped, small letters, "0" for any other character); the
// script asks for the file of the first word typed.
std::vector<std::string> SearchKeys(std::string_view name) {
    std::vector<std::string> keys;
    std::size_t i = 0;
    while (i < name.size()) {
        while (i < name.size() && !WordByte(static_cast<unsigned char>(name[i]))) ++i;
        std::size_t start = i;
        while (i < name.size() && WordByte(static_cast<unsigned char>(name[i]))) ++i;
        if (i == start) break;
        // The word's first two characters, as its order key folds them
        // ("Émile" and "Emile" give "em", "Œdipe" gives "oe").
        std::string folded = gedcom::OrderKey(name.substr(start, i - start));
        if (folded.empty()) continue;
        std::size_t pos = 0;
        std::uint32_t first = gedcom::NextCodePoint(folded, pos);
        if (pos >= folded.size()) continue;  // one letter: never what a search starts with
        std::uint32_t second = gedcom::NextCodePoint(folded, pos);
        std::uint32_t third = pos < folded.size() ? gedcom::NextCodePoint(folded, pos) : 0;
        std::string key;
        key += KeyChar(first < 0x80 ? static_cast<char>(first) : '\0');
        key += KeyChar(second < 0x80 ? static_cast<char>(second) : '\0');
        // The third, for a file too crowded that is cut by it.
        key += KeyChar(third < 0x80 ? static_cast<char>(third) : '\0');
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    return keys;
}

}  // namespace

void PageRenderer::PrepareIndexes() {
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
            out += "<li><a href=\"../" + names_[app::Folder::kIndiv] + "/" + tree_.people[indexOrder_[i]].file + "\">";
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
        PartLinks(out, indexParts_, page - 1, "index.htm", true);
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
    std::map<std::string, std::string> files;
    for (int p : indexOrder_) {
        const PublicPerson& person = tree_.people[p];
        std::string entry = "[";
        AppendJsString(entry, info_[p].listName);
        entry += ',';
        AppendJsString(entry, info_[p].years);
        entry += ',';
        // Every page's name ends with ".htm"; the script adds it again.
        AppendJsString(entry, std::string_view(person.file).substr(0, person.file.size() - 4));
        // The person's number in the relationship finder's data.
        entry += ',' + std::to_string(p) + "],\n";
        std::vector<std::string> keys = SearchKeys(info_[p].listName);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            // A three-letter key whose two letters another word gave already.
            bool again = false;
            for (std::size_t j = 0; j < k; ++j) again = again || keys[j].compare(0, 2, keys[k], 0, 2) == 0;
            if (!again) files[keys[k].substr(0, 2)] += entry;
            files[keys[k]] += entry;
        }
    }
    // Only the files that hold someone: the script takes a file it cannot
    // load for one without anybody. A file of two letters too heavy for a
    // telephone is cut by the third letter: it then says so and holds no one.
    auto file = [&](const std::string& key, std::string& entries, bool cut) {
        std::string content = "rechercheDonnees(";
        AppendJsString(content, key);
        content += ',';
        AppendJsString(content, names_[app::Folder::kIndiv] + "/");
        if (cut) {
            content += ",[],1);\n";
        } else {
            content += ",[\n";
            entries.resize(entries.size() - 2);  // the last ",\n"
            content += entries;
            content += "\n]);\n";
        }
        return std::make_pair(key + ".js", std::move(content));
    };
    std::vector<std::pair<std::string, std::string>> out;
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it->first.size() != 2) continue;
        bool cut = it->second.size() > kSearchFileMost;
        out.push_back(file(it->first, it->second, cut));
        if (!cut) continue;
        for (auto three = std::next(it); three != files.end() && three->first.compare(0, 2, it->first) == 0; ++three)
            out.push_back(file(three->first, three->second, false));
    }
    return out;
}

}  // namespace pagegen
